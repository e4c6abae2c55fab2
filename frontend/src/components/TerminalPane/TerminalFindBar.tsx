import { useEffect, useState } from 'react';
import { useTranslation } from 'react-i18next';
import type { LiveTerminal } from '../../terminal/emulator';
import { isNoMatchFailure, searchable } from '../../terminal/search';
import { FindBar, type FindQuery, type SearchEngine } from '../FindBar/FindBar';

/** The search engine of a terminal's buffer: the emulator's search helper and its highlights. */
function useTerminalSearch(live: LiveTerminal, onClose: () => void): SearchEngine {
  const [search, setSearch] = useState<FindQuery>({ text: '', matchCase: false, regex: false });
  const [result, setResult] = useState({ index: -1, count: 0 });

  useEffect(() => {
    const subscription = live.search.onDidChangeResults(({ resultIndex, resultCount }) =>
      setResult({ index: resultIndex, count: resultCount }),
    );
    return () => {
      subscription.dispose();
      live.search.clearDecorations();
    };
  }, [live]);

  const run = (direction: 'next' | 'previous', incremental: boolean, query = search) => {
    if (!searchable(query.text)) {
      live.search.clearDecorations();
      setResult({ index: -1, count: 0 });
      return;
    }
    const options = live.searchOptions({
      caseSensitive: query.matchCase,
      regex: query.regex,
      incremental,
    });
    try {
      if (direction === 'next') live.search.findNext(query.text, options);
      else live.search.findPrevious(query.text, options);
    } catch (error) {
      if (!isNoMatchFailure(error)) throw error;
      setResult({ index: -1, count: 0 });
    }
  };

  return {
    // Searching is incremental: every change of the query or a toggle searches again.
    query: (next) => {
      setSearch(next);
      run('next', true, next);
    },
    next: () => run('next', false),
    previous: () => run('previous', false),
    count: result.count,
    current: result.index,
    close: onClose,
  };
}

export function TerminalFindBar({ live, onClose }: { live: LiveTerminal; onClose: () => void }) {
  const { t } = useTranslation('session');
  const engine = useTerminalSearch(live, onClose);
  return <FindBar engine={engine} label={t('terminal.find.field')} />;
}
