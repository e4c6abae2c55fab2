import { BarChart3, Box, Database, FileCode2, FileText, NotebookPen, Table2 } from 'lucide-react';
import { useTranslation } from 'react-i18next';
import type { ArtifactRef } from './threadModel';

const ARTIFACT_ICON: Record<string, React.ReactNode> = {
  figure: <BarChart3 />,
  script: <FileCode2 />,
  report: <FileText />,
  table: <Table2 />,
  notebook: <NotebookPen />,
  model: <Box />,
  data: <Database />,
};

export function ArtifactCard({
  artifact,
  onOpen,
}: {
  artifact: ArtifactRef;
  onOpen?: (artifact: ArtifactRef) => void;
}) {
  const { t } = useTranslation('session');
  const title = artifact.presentation?.title ?? artifact.filename;
  const kind = artifact.artifact in ARTIFACT_ICON ? artifact.artifact : 'data';
  return (
    <button
      type="button"
      className="artifact-card"
      disabled={!onOpen}
      onClick={() => onOpen?.(artifact)}
    >
      <span className="artifact-card__icon">{ARTIFACT_ICON[kind]}</span>
      <span className="artifact-card__text">
        <span className="artifact-card__title">{title}</span>
        {artifact.path !== artifact.filename && (
          <span className="artifact-card__path">{artifact.path}</span>
        )}
        <span className="artifact-card__meta">
          {t(`artifact.kind.${kind}`)} {t('artifact.via', { tool: artifact.tool })}
        </span>
      </span>
      <span className="artifact-card__open">{t('artifact.open')}</span>
    </button>
  );
}
