// One find bar over whatever a pane searches: the bar keeps the query and the keys, the engine
// finds the hits and shows them.
import { CaseSensitive, ChevronDown, ChevronUp, Regex, X } from 'lucide-react';
import { useLayoutEffect, useRef, useState, type ReactNode } from 'react';
import { useTranslation } from 'react-i18next';
import { counterOf } from '../../terminal/search';
import './FindBar.css';

export interface FindQuery {
  text: string;
  matchCase: boolean;
  regex: boolean;
}

export interface SearchEngine {
  /** The query changed: searched again as typed. */
  query: (query: FindQuery) => void;
  next: () => void;
  previous: () => void;
  count: number;
  /** The index of the current hit; -1 while there is none. */
  current: number;
  close: () => void;
  /** The bar took the focus. */
  claim?: () => void;
}

export interface FindBarProps {
  engine: SearchEngine;
  /** Names the field, after what it searches. */
  label: string;
}

const keepFocus = (event: React.MouseEvent) => event.preventDefault();

function BarButton(props: {
  label: string;
  icon: ReactNode;
  pressed?: boolean;
  onClick: () => void;
}) {
  return (
    <button
      type="button"
      className="find-bar__button"
      aria-label={props.label}
      title={props.label}
      aria-pressed={props.pressed}
      onMouseDown={keepFocus}
      onClick={props.onClick}
    >
      {props.icon}
    </button>
  );
}

export function FindBar({ engine, label }: FindBarProps) {
  const { t } = useTranslation('session');
  const [query, setQuery] = useState<FindQuery>({ text: '', matchCase: false, regex: false });
  const input = useRef<HTMLInputElement>(null);

  useLayoutEffect(() => input.current?.focus(), []);

  const change = (next: Partial<FindQuery>) => {
    const changed = { ...query, ...next };
    setQuery(changed);
    engine.query(changed);
  };

  const counter = counterOf(query.text, engine.current, engine.count);
  return (
    <div
      className="find-bar"
      role="search"
      data-find-skip
      onFocus={engine.claim}
      onKeyDown={(event) => {
        event.stopPropagation();
        if (event.key === 'Escape') {
          event.preventDefault();
          engine.close();
        } else if (event.key === 'Enter') {
          event.preventDefault();
          if (event.shiftKey) engine.previous();
          else engine.next();
        }
      }}
    >
      <input
        ref={input}
        className="find-bar__input"
        aria-label={label}
        placeholder={label}
        value={query.text}
        onChange={(event) => change({ text: event.target.value })}
      />
      <span className="find-bar__count" aria-live="polite">
        {counter.kind === 'at'
          ? `${counter.n}/${counter.of}`
          : counter.kind === 'empty'
            ? t('find.noResults')
            : ''}
      </span>
      <BarButton
        label={t('find.matchCase')}
        icon={<CaseSensitive />}
        pressed={query.matchCase}
        onClick={() => change({ matchCase: !query.matchCase })}
      />
      <BarButton
        label={t('find.regex')}
        icon={<Regex />}
        pressed={query.regex}
        onClick={() => change({ regex: !query.regex })}
      />
      <BarButton label={t('find.previous')} icon={<ChevronUp />} onClick={engine.previous} />
      <BarButton label={t('find.next')} icon={<ChevronDown />} onClick={engine.next} />
      <BarButton label={t('find.close')} icon={<X />} onClick={engine.close} />
    </div>
  );
}
