import { Copy } from 'lucide-react';
import { IconButton } from '../../ui/IconButton/IconButton';
import { copyToClipboard } from './copy';

export function CopyButton({ value, label }: { value: string; label: string }) {
  return (
    <IconButton
      size="sm"
      label={label}
      icon={<Copy />}
      onClick={() => void copyToClipboard(value)}
    />
  );
}
