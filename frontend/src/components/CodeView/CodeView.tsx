import { useMemo } from 'react';
import { highlightCode, lineCount } from './highlight';
import './CodeView.css';

export interface CodeViewProps {
  code: string;
  language?: string;
  startLine?: number;
  className?: string;
}

/** Read-only code with line numbers and syntax colours; needs no editor. */
export function CodeView({ code, language, startLine = 1, className }: CodeViewProps) {
  const html = useMemo(() => highlightCode(code, language), [code, language]);
  const numbers = useMemo(() => {
    const count = lineCount(code);
    const lines = new Array<number>(count);
    for (let i = 0; i < count; i += 1) lines[i] = startLine + i;
    return lines.join('\n');
  }, [code, startLine]);
  return (
    <div className={['code-view', className].filter(Boolean).join(' ')} data-hscroll="">
      <pre className="code-view__gutter" aria-hidden="true">
        {numbers}
      </pre>
      <pre className="code-view__code">
        <code className="hljs" dangerouslySetInnerHTML={{ __html: html }} />
      </pre>
    </div>
  );
}
