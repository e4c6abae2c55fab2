import { FileText } from 'lucide-react';
import { useEffect, useMemo, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { resolveArtifact } from '../../bridge/commands';
import { pathMentions } from '../../core/markdownText';
import { Tooltip } from '../../ui/Tooltip/Tooltip';
import type { ArtifactRef } from './threadModel';

export function FileChips({
  text,
  onOpen,
}: {
  text: string;
  onOpen?: (artifact: ArtifactRef) => void;
}) {
  const { t } = useTranslation('session');
  const mentions = useMemo(() => pathMentions(text), [text]);
  const [resolved, setResolved] = useState<string[]>([]);
  const key = mentions.join('\n');
  useEffect(() => {
    if (!onOpen || mentions.length === 0) return;
    let live = true;
    void Promise.all(mentions.map((path) => resolveArtifact(path).catch(() => null))).then(
      (found) => {
        if (!live) return;
        const distinct = [...new Set(found.filter((path): path is string => !!path))];
        setResolved(distinct);
      },
    );
    return () => {
      live = false;
    };
    // The mentions change only with their joined text.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [key, onOpen]);
  if (!onOpen || resolved.length === 0) return null;
  return (
    <div className="file-chips">
      {resolved.map((path) => {
        const name = path.split('/').pop() ?? path;
        return (
          <Tooltip key={path} label={t('agentMessage.previewTitle', { path })}>
            <button
              type="button"
              className="file-chip"
              onClick={() => onOpen(artifactForPath(path))}
            >
              <FileText />
              {name}
            </button>
          </Tooltip>
        );
      })}
    </div>
  );
}

const CATEGORY_BY_EXTENSION: [RegExp, string][] = [
  [/\.(png|jpe?g|gif|webp|svg)$/i, 'figure'],
  [/\.(py|r|jl|sh|js|ts)$/i, 'script'],
  [/\.(md|tex|pdf|html?|docx|pptx)$/i, 'report'],
  [/\.(csv|tsv|xlsx)$/i, 'table'],
  [/\.ipynb$/i, 'notebook'],
  [/\.(pt|pkl|onnx|h5|joblib)$/i, 'model'],
];

function artifactForPath(path: string): ArtifactRef {
  const filename = path.split('/').pop() ?? path;
  const artifact = CATEGORY_BY_EXTENSION.find(([pattern]) => pattern.test(filename))?.[1] ?? 'data';
  return { kind: 'artifact', path, filename, artifact, tool: 'output' };
}
