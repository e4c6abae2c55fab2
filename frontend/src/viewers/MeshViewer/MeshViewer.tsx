import { TriangleAlert } from 'lucide-react';
import { useEffect, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { extensionOf } from '../../core/fileKinds';
import { readModel, stageModel, UnsupportedFormat, type ModelStage } from './meshScene';
import './viewer3d.css';

type Status =
  | { phase: 'rendering' }
  | { phase: 'done'; triangles: number; empty: boolean }
  | { phase: 'failed'; message: string };

/** A 3D model in a lit studio scene, orbited with the pointer. */
export function MeshViewer({ filename, bytes }: { filename: string; bytes: Uint8Array }) {
  const { t, i18n } = useTranslation('inspector');
  const extension = extensionOf(filename);
  const area = useRef<HTMLDivElement>(null);
  const stage = useRef<ModelStage | null>(null);
  const [status, setStatus] = useState<{ bytes: Uint8Array; status: Status } | null>(null);
  const [wireframe, setWireframe] = useState(false);
  const wireframeNow = useRef(wireframe);
  useEffect(() => {
    wireframeNow.current = wireframe;
    stage.current?.setWireframe(wireframe);
  }, [wireframe]);

  useEffect(() => {
    const element = area.current;
    if (!element) return;
    let current = true;
    let shown: ModelStage | null = null;
    const report = (next: Status) => current && setStatus({ bytes, status: next });
    const observer = new ResizeObserver(() =>
      shown?.resize(element.clientWidth, element.clientHeight),
    );
    void (async () => {
      try {
        const model = await readModel(extension, bytes);
        if (!current) return;
        shown = stageModel(
          element,
          model,
          extension === 'stl' || extension === 'ply',
          wireframeNow.current,
        );
        stage.current = shown;
        const empty = shown.drawsNothing();
        shown.start();
        observer.observe(element);
        report({ phase: 'done', triangles: shown.triangles, empty });
      } catch (error) {
        const message =
          error instanceof UnsupportedFormat
            ? t('mesh.unsupportedFormat', { ext: error.extension })
            : error instanceof Error
              ? error.message
              : String(error);
        report({ phase: 'failed', message });
      }
    })();
    return () => {
      current = false;
      observer.disconnect();
      shown?.dispose();
      stage.current = null;
    };
  }, [bytes, extension, t]);

  const shown: Status = status?.bytes === bytes ? status.status : { phase: 'rendering' };
  const count = new Intl.NumberFormat(i18n.language).format(
    shown.phase === 'done' ? shown.triangles : 0,
  );
  return (
    <div className="viewer3d" data-variant="mesh">
      <div
        ref={area}
        className="viewer3d__area"
        role="img"
        aria-label={t('mesh.modelViewerAria', { filename })}
      />
      <div className="viewer3d__controls">
        <span className="viewer3d__badge">{t('mesh.badge3D')}</span>
        <button
          type="button"
          className="viewer3d__button"
          aria-pressed={wireframe}
          onClick={() => setWireframe((on) => !on)}
        >
          {wireframe ? t('mesh.mode.wireframe') : t('mesh.mode.shaded')}
        </button>
        <button
          type="button"
          className="viewer3d__button"
          onClick={() => stage.current?.resetView()}
        >
          {t('mesh.resetView')}
        </button>
      </div>
      {shown.phase === 'done' && shown.empty && (
        <div className="viewer3d__problem" role="alert">
          <TriangleAlert aria-hidden />
          <div>
            <strong>{t('mesh.fileProblem')}</strong>
            <p>{t('mesh.noGeometry')}</p>
          </div>
        </div>
      )}
      {shown.phase !== 'done' && (
        <p
          className="viewer3d__status"
          data-failed={shown.phase === 'failed' || undefined}
          role="status"
        >
          {shown.phase === 'failed' ? shown.message : t('mesh.rendering')}
        </p>
      )}
      {shown.phase === 'done' && (
        <p className="viewer3d__info">
          <span>{extension.toUpperCase()}</span>
          <span>{t('mesh.triangleCount', { count: shown.triangles, formatted: count })}</span>
        </p>
      )}
    </div>
  );
}
