import { useTranslation } from 'react-i18next';
import { MARKDOWN_DEPTH_LIMIT } from '../../core/nestingDepth';
import './AsWritten.css';

/** A text too deeply nested to lay out: its own lines, under a line that says why. */
export function AsWritten({
  text,
  limit = MARKDOWN_DEPTH_LIMIT,
}: {
  text: string;
  limit?: number;
}) {
  const { t } = useTranslation('common');
  return (
    <div className="as-written" data-as-written="">
      <p className="as-written__why" role="note">
        {t('tooDeep', { limit })}
      </p>
      <pre className="as-written__text">{text}</pre>
    </div>
  );
}
