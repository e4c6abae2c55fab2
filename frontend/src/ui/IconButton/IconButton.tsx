import type { ButtonHTMLAttributes, ReactNode } from 'react';
import { Tooltip } from '../Tooltip/Tooltip';
import './IconButton.css';

export interface IconButtonProps extends ButtonHTMLAttributes<HTMLButtonElement> {
  /** Names the button for assistive technology and shows as its tooltip. */
  label: string;
  icon: ReactNode;
  size?: 'sm' | 'md';
  pressed?: boolean;
}

export function IconButton({
  label,
  icon,
  size = 'md',
  pressed,
  className,
  type = 'button',
  ...rest
}: IconButtonProps) {
  const classes = ['icon-button', `icon-button--${size}`, className].filter(Boolean);
  return (
    <Tooltip label={label}>
      <button
        type={type}
        aria-label={label}
        aria-pressed={pressed}
        className={classes.join(' ')}
        {...rest}
      >
        {icon}
      </button>
    </Tooltip>
  );
}
