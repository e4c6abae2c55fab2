import { Search } from 'lucide-react';
import './CatalogScreen.css';

/** The search field and the scope switch above a catalogue list. */
export function CatalogToolbar<Scope extends string>({
  searchLabel,
  query,
  onQuery,
  scopeLabel,
  scope,
  scopes,
  onScope,
}: {
  searchLabel: string;
  query: string;
  onQuery: (query: string) => void;
  scopeLabel: string;
  scope: Scope;
  scopes: { value: Scope; label: string }[];
  onScope: (scope: Scope) => void;
}) {
  return (
    <div className="catalog__toolbar">
      <label className="catalog__search">
        <Search aria-hidden />
        <input
          type="search"
          placeholder={searchLabel}
          aria-label={searchLabel}
          value={query}
          onChange={(event) => onQuery(event.target.value)}
        />
      </label>
      <div className="catalog__scopes" role="radiogroup" aria-label={scopeLabel}>
        {scopes.map((option) => (
          <button
            key={option.value}
            type="button"
            role="radio"
            aria-checked={option.value === scope}
            onClick={() => onScope(option.value)}
          >
            {option.label}
          </button>
        ))}
      </div>
    </div>
  );
}
