import { Check } from 'lucide-react';
import { memo, useEffect, useMemo, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { Tooltip } from '../../ui/Tooltip/Tooltip';
import { codeColour, readCoding, segmentsBySource, type CodingDoc, type Segment } from './coding';
import { errorMessage, ViewerFailure, ViewerFrame } from './ViewerParts';

export interface CodingViewerProps {
  filename: string;
  text: string;
}

export default function CodingViewer({ filename, text }: CodingViewerProps) {
  const { t } = useTranslation('inspector');
  const [isolated, setIsolated] = useState<string | null>(null);
  const [hovered, setHovered] = useState<Segment | null>(null);
  const read = useMemo(() => {
    try {
      return { doc: readCoding(text) };
    } catch (error) {
      return { error: errorMessage(error) ?? t('qcode.unknownFormat') };
    }
  }, [text, t]);
  if ('error' in read) return <ViewerFailure text={t('qcode.readError', { error: read.error })} />;
  const { doc } = read;

  const footer = hovered
    ? `“${hovered.text}” → ${hovered.codes.join(', ')}`
    : t('qcode.hoverDefaultHint');
  return (
    <ViewerFrame
      title={filename}
      label={filename}
      meta={`${t('qcode.sourceCount', { count: doc.sources.length })} · ${t('qcode.codeCount', { count: doc.codes.length })}`}
      controls={
        <Tooltip label={t('qcode.exactSpansTitle')}>
          <span className="coding-viewer__badge">
            <Check aria-hidden="true" />
            {t('qcode.exactSpansBadge')}
          </span>
        </Tooltip>
      }
      footer={footer}
    >
      <div className="coding-viewer">
        <nav className="coding-viewer__codebook" aria-label={t('qcode.codebookHeading')}>
          <h3>{t('qcode.codebookHeading')}</h3>
          {doc.codes.map((code) => (
            <button
              key={code.name}
              type="button"
              className="coding-viewer__code"
              aria-pressed={isolated === code.name}
              title={code.description}
              onClick={() => setIsolated(isolated === code.name ? null : code.name)}
            >
              <span
                className="coding-viewer__swatch"
                style={{ background: codeColour(doc, code.name) }}
              />
              <span className="coding-viewer__code-name">{code.name}</span>
              <span className="coding-viewer__count">{doc.countByCode.get(code.name) ?? 0}</span>
            </button>
          ))}
          {isolated !== null && (
            <button
              type="button"
              className="coding-viewer__clear"
              onClick={() => setIsolated(null)}
            >
              {t('qcode.clearFilter')}
            </button>
          )}
        </nav>
        <div className="coding-viewer__sources">
          {doc.warnings.length > 0 && (
            <div className="coding-viewer__warnings" role="note">
              <p>{t('qcode.warningsCount', { count: doc.warnings.length })}</p>
              <ul>
                {doc.warnings.slice(0, 5).map((warning, i) => (
                  <li key={i}>{warning}</li>
                ))}
              </ul>
            </div>
          )}
          <CodedSources doc={doc} isolated={isolated} onHover={setHovered} />
        </div>
      </div>
    </ViewerFrame>
  );
}

/**
 * Segments drawn per step: a long transcript is drawn over several tasks, so input is answered.
 * Each step is a part of its own, so drawing the next leaves those already drawn as they are.
 */
const SEGMENTS_PER_STEP = 500;

/** Each source with its segments cut into steps, in order. */
function stepsBySource(doc: CodingDoc, segments: Map<string, Segment[]>) {
  return doc.sources.map((source) => {
    const all = segments.get(source.id) ?? [];
    const steps: Segment[][] = [];
    for (let at = 0; at < all.length; at += SEGMENTS_PER_STEP)
      steps.push(all.slice(at, at + SEGMENTS_PER_STEP));
    return { source, steps };
  });
}

/** Each source with its share of the first `count` steps. */
function firstSteps(bySource: ReturnType<typeof stepsBySource>, count: number) {
  let left = count;
  return bySource.map(({ source, steps }) => {
    const drawn = steps.slice(0, Math.max(0, left));
    left -= steps.length;
    return { source, drawn };
  });
}

/**
 * The sources' highlighted text. Segments are cut once per file, and hovering, which only changes
 * the footer, leaves this part as it is: a large transcript is not drawn again on a pointer move.
 */
const CodedSources = memo(function CodedSources({
  doc,
  isolated,
  onHover,
}: {
  doc: CodingDoc;
  isolated: string | null;
  onHover: (segment: Segment | null) => void;
}) {
  const bySource = useMemo(() => stepsBySource(doc, segmentsBySource(doc)), [doc]);
  const total = bySource.reduce((sum, { steps }) => sum + steps.length, 0);
  const [shown, setShown] = useState(1);
  useEffect(() => {
    if (shown >= total) return;
    const next = setTimeout(() => setShown(shown + 1));
    return () => clearTimeout(next);
  }, [shown, total]);
  const shownBySource = useMemo(() => firstSteps(bySource, shown), [bySource, shown]);
  return (
    <>
      {shownBySource.map(({ source, drawn }) => (
        <article key={source.id} className="coding-viewer__source">
          <h3>{source.title ?? source.id}</h3>
          <p className="coding-viewer__text">
            {drawn.map((step) => (
              <CodedStep
                key={step[0]!.start}
                doc={doc}
                segments={step}
                isolated={isolated}
                onHover={onHover}
              />
            ))}
          </p>
        </article>
      ))}
    </>
  );
});

const CodedStep = memo(function CodedStep({
  doc,
  segments,
  isolated,
  onHover,
}: {
  doc: CodingDoc;
  segments: Segment[];
  isolated: string | null;
  onHover: (segment: Segment | null) => void;
}) {
  return segments.map((segment) => {
    if (segment.codes.length === 0) return <span key={segment.start}>{segment.text}</span>;
    const has = isolated !== null && segment.codes.includes(isolated);
    const colour = codeColour(doc, has ? isolated : segment.codes[0]!);
    return (
      <mark
        key={segment.start}
        className="coding-viewer__span"
        // Faded spans keep their text readable: only the highlight fades.
        data-faded={isolated !== null && !has ? '' : undefined}
        style={{
          background: `color-mix(in srgb, ${colour} ${isolated !== null && !has ? 20 : 90}%, transparent)`,
        }}
        onPointerEnter={() => onHover(segment)}
        onPointerLeave={() => onHover(null)}
      >
        {segment.text}
      </mark>
    );
  });
});
