// The list of suggestions above the composer's input, and the note while files are being found.
import { useTranslation } from 'react-i18next';
import type { ListItem } from './useComposerSuggestions';

export function ComposerSuggestionList({
  items,
  scanning,
  selected,
}: {
  items: ListItem[] | null;
  scanning: boolean;
  selected: number;
}) {
  const { t } = useTranslation('session');
  return (
    <div className="composer__list" role="listbox">
      {scanning && <div className="composer__list-note">{t('composer.reference.scanning')}</div>}
      {items?.map((item, index) => (
        <div
          key={item.key}
          role="option"
          aria-selected={index === selected}
          className="composer__option"
          onMouseDown={(event) => {
            event.preventDefault();
            item.pick();
          }}
        >
          <span className="composer__option-label">{item.label}</span>
          {item.detail && <span className="composer__option-detail">{item.detail}</span>}
          {item.badge && <span className="composer__badge">{item.badge}</span>}
        </div>
      ))}
    </div>
  );
}
