import { useEffect, useRef, useState } from 'react';
import { errorText } from '../../bridge/channel';
import { queryArtifacts } from '../../bridge/commands';
import { rowsOf, type ArtifactRow } from './savedResults';

export const SEARCH_DELAY_MS = 220;
const PAGE = 50;

/** The saved-results query as typed, its pages of rows, and its failure with a retry. */
export function useArtifactSearch(scopeText: string) {
  const [query, setQuery] = useState('');
  const [rows, setRows] = useState<ArtifactRow[]>([]);
  const [total, setTotal] = useState(0);
  const [searching, setSearching] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [attempt, setAttempt] = useState(0);
  const asked = useRef({ query: '', scope: '' });

  useEffect(() => {
    const search = query.trim();
    asked.current = { query: search, scope: scopeText };
    if (search === '') return;
    const timer = setTimeout(() => {
      setSearching(true);
      queryArtifacts({ search, offset: 0, limit: PAGE, scope: scopeText || null })
        .then((page) => {
          if (asked.current.query !== search || asked.current.scope !== scopeText) return;
          const answer = rowsOf(page);
          setRows(answer.rows);
          setTotal(answer.total);
        })
        .catch((failure: unknown) => setError(errorText(failure)))
        .finally(() => setSearching(false));
    }, SEARCH_DELAY_MS);
    return () => clearTimeout(timer);
  }, [query, scopeText, attempt]);

  const type = (text: string) => {
    setQuery(text);
    setSearching(text.trim() !== '');
    setRows([]);
    setTotal(0);
    setError(null);
  };

  const more = () => {
    const search = query.trim();
    queryArtifacts({ search, offset: rows.length, limit: PAGE, scope: scopeText || null })
      .then((page) => {
        if (asked.current.query !== search || asked.current.scope !== scopeText) return;
        setRows((shown) => [...shown, ...rowsOf(page).rows]);
      })
      .catch((failure: unknown) => setError(errorText(failure)));
  };

  const retry = () => {
    setError(null);
    setAttempt((last) => last + 1);
  };

  return { query, rows, total, searching, error, setError, type, more, retry };
}
