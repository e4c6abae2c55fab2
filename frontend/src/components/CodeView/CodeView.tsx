import { useEffect, useMemo, useState } from 'react';
import { highlightCode, lineCount, splitIntoChunks } from './highlight';
import './CodeView.css';

export interface CodeViewProps {
  code: string;
  language?: string;
  startLine?: number;
  className?: string;
}

/** Lines drawn per step: a long file shows its top at once and the rest follows. */
const CHUNK_LINES = 2000;

/** One piece, coloured once when it is first drawn. */
function CodeChunk({ code, language }: { code: string; language: string | undefined }) {
  const html = useMemo(() => highlightCode(code, language), [code, language]);
  return <code className="hljs" dangerouslySetInnerHTML={{ __html: html }} />;
}

/** Read-only code with line numbers and syntax colours; needs no editor. */
export function CodeView({ code, language, startLine = 1, className }: CodeViewProps) {
  const chunks = useMemo(() => splitIntoChunks(code, CHUNK_LINES), [code]);
  const [drawn, setDrawn] = useState({ chunks, count: 1 });
  const shown = drawn.chunks === chunks ? drawn.count : 1;
  if (drawn.chunks !== chunks) setDrawn({ chunks, count: 1 });

  useEffect(() => {
    if (shown >= chunks.length) return;
    const timer = setTimeout(() => setDrawn({ chunks, count: shown + 1 }), 0);
    return () => clearTimeout(timer);
  }, [chunks, shown]);

  const numbers = useMemo(() => {
    const count = lineCount(code);
    const lines = new Array<number>(count);
    for (let i = 0; i < count; i += 1) lines[i] = startLine + i;
    return lines;
  }, [code, startLine]);
  const shownLines = Math.min(numbers.length, shown * CHUNK_LINES);

  return (
    <div className={['code-view', className].filter(Boolean).join(' ')} data-hscroll="">
      <pre className="code-view__gutter" aria-hidden="true">
        {numbers.slice(0, shownLines).join('\n')}
      </pre>
      <pre className="code-view__code">
        {chunks.slice(0, shown).map((chunk, index) => (
          <CodeChunk key={index} code={chunk} language={language} />
        ))}
      </pre>
    </div>
  );
}
