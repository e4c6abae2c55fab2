import { useEffect, useRef, useState, type PointerEvent as ReactPointerEvent } from 'react';
import { useTranslation } from 'react-i18next';

import {
  isProteinLike,
  isSmilesFile,
  MAX_SMILES_STRUCTURES,
  moleculeFormat,
  startingStyle,
  type MoleculeStyle,
} from './molecule';
import { convertSmiles } from './smilesOffThread';
import '../MeshViewer/viewer3d.css';

/** Degrees turned per pixel the pointer moves while dragging. */
const DEGREES_PER_PIXEL = 0.45;

type Viewer = import('3dmol').GLViewer;

export function hasWebGl(): boolean {
  const canvas = document.createElement('canvas');
  return !!(canvas.getContext('webgl2') ?? canvas.getContext('webgl'));
}

function applyStyle(viewer: Viewer, style: MoleculeStyle, proteinLike: boolean) {
  if (style === 'sphere') viewer.setStyle({}, { sphere: { scale: 0.36, colorscheme: 'Jmol' } });
  else if (style === 'cartoon' && proteinLike) {
    viewer.setStyle({}, { cartoon: { color: 'spectrum' } });
    viewer.addStyle({ hetflag: true }, { stick: { radius: 0.12, colorscheme: 'Jmol' } });
  } else
    viewer.setStyle(
      {},
      {
        stick: { radius: 0.18, colorscheme: 'Jmol' },
        sphere: { scale: 0.26, colorscheme: 'Jmol' },
      },
    );
}

type Status =
  | { phase: 'rendering' }
  | { phase: 'done'; atoms: number; notShown: number }
  | { phase: 'failed'; message: string };

/** A chemical structure drawn in 3D, turned with the pointer and zoomed with the wheel. */
export function MoleculeViewer({ filename, text }: { filename: string; text: string }) {
  const { t } = useTranslation('inspector');
  const format = moleculeFormat(filename);
  const proteinLike = isProteinLike(text);
  const fileKey = `${filename}\n${text}`;
  const [chosen, setChosen] = useState<{ key: string; style: MoleculeStyle } | null>(null);
  const style = chosen?.key === fileKey ? chosen.style : startingStyle(filename, text);
  const [status, setStatus] = useState<{ key: string; status: Status } | null>(null);
  const area = useRef<HTMLDivElement>(null);
  const viewer = useRef<Viewer | null>(null);
  const drag = useRef<{ pointer: number; x: number; y: number } | null>(null);
  const [dragging, setDragging] = useState(false);
  const renderKey = `${fileKey}\n${style}`;

  useEffect(() => {
    const element = area.current;
    if (!element || !format) return;
    let current = true;
    let frame = 0;
    let observer: ResizeObserver | null = null;
    let cancelConversion = () => {};
    const report = (next: Status) => current && setStatus({ key: renderKey, status: next });
    element.replaceChildren();
    void (async () => {
      try {
        let data = text;
        let notShown = 0;
        if (isSmilesFile(filename)) {
          const conversion = convertSmiles(text);
          cancelConversion = conversion.cancel;
          const converted = await conversion.records;
          if (converted === null)
            return report({ phase: 'failed', message: t('molecule.noStructuresFound') });
          data = converted.sdf;
          notShown = converted.notShown;
        }
        if (!current) return;
        if (!hasWebGl())
          return report({ phase: 'failed', message: t('molecule.webglUnavailable') });
        const $3Dmol = await import('3dmol');
        if (!current) return;
        const created = $3Dmol.createViewer(element, { backgroundColor: 'white', nomouse: true });
        viewer.current = created;
        created.setBackgroundColor(0xffffff, 0);
        created.addModel(data, format);
        applyStyle(created, style, proteinLike);
        created.zoomTo();
        created.render();
        report({ phase: 'done', atoms: created.selectedAtoms({}).length, notShown });
        frame = requestAnimationFrame(() => {
          created.resize();
          created.render();
        });
        observer = new ResizeObserver(() => {
          created.resize();
          created.render();
        });
        observer.observe(element);
      } catch (error) {
        report({
          phase: 'failed',
          message: error instanceof Error ? error.message : String(error),
        });
      }
    })();
    return () => {
      current = false;
      cancelConversion();
      cancelAnimationFrame(frame);
      observer?.disconnect();
      viewer.current?.clear();
      viewer.current = null;
      element.replaceChildren();
    };
    // The render key stands for the file, its text and the style.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [renderKey]);

  useEffect(() => {
    const element = area.current;
    if (!element) return;
    const onWheel = (event: WheelEvent) => {
      const shown = viewer.current;
      if (!shown) return;
      event.preventDefault();
      shown.zoom(event.deltaY > 0 ? 0.9 : 1.1);
      shown.render();
    };
    element.addEventListener('wheel', onWheel, { passive: false });
    return () => element.removeEventListener('wheel', onWheel);
  }, []);

  if (!format) return <p className="file-preview__notice">{t('molecule.notChemicalFile')}</p>;

  const shown: Status = status?.key === renderKey ? status.status : { phase: 'rendering' };
  const styles: MoleculeStyle[] = proteinLike
    ? ['stick', 'sphere', 'cartoon']
    : ['stick', 'sphere'];

  const onPointerDown = (event: ReactPointerEvent<HTMLDivElement>) => {
    if (event.button !== 0) return;
    event.currentTarget.setPointerCapture(event.pointerId);
    drag.current = { pointer: event.pointerId, x: event.clientX, y: event.clientY };
    setDragging(true);
  };
  const onPointerMove = (event: ReactPointerEvent<HTMLDivElement>) => {
    const start = drag.current;
    const shownViewer = viewer.current;
    if (!start || start.pointer !== event.pointerId || !shownViewer) return;
    const dx = event.clientX - start.x;
    const dy = event.clientY - start.y;
    drag.current = { ...start, x: event.clientX, y: event.clientY };
    if (Math.abs(dx) > 0.1) shownViewer.rotate(dx * DEGREES_PER_PIXEL, 'y');
    if (Math.abs(dy) > 0.1) shownViewer.rotate(dy * DEGREES_PER_PIXEL, 'x');
    shownViewer.render();
  };
  const endDrag = () => {
    drag.current = null;
    setDragging(false);
  };

  return (
    <div className="viewer3d" data-variant="molecule">
      <div
        ref={area}
        className="viewer3d__area"
        data-dragging={dragging || undefined}
        onPointerDown={onPointerDown}
        onPointerMove={onPointerMove}
        onPointerUp={endDrag}
        onPointerCancel={endDrag}
      />
      <div className="viewer3d__controls">
        <span className="viewer3d__badge">{t('molecule.badge3D')}</span>
        {styles.map((name) => (
          <button
            key={name}
            type="button"
            className="viewer3d__button"
            aria-pressed={style === name}
            onClick={() => setChosen({ key: fileKey, style: name })}
          >
            {t(`molecule.style.${name}`)}
          </button>
        ))}
        <button
          type="button"
          className="viewer3d__button"
          onClick={() => {
            viewer.current?.zoomTo();
            viewer.current?.render();
          }}
        >
          {t('molecule.resetView')}
        </button>
      </div>
      {shown.phase !== 'done' && (
        <p
          className="viewer3d__status"
          data-failed={shown.phase === 'failed' || undefined}
          role="status"
        >
          {shown.phase === 'failed' ? shown.message : t('molecule.renderingStructure')}
        </p>
      )}
      {shown.phase === 'done' && (
        <p className="viewer3d__info">
          <span>{format.toUpperCase()}</span>
          <span>{t('molecule.atomCount', { count: shown.atoms })}</span>
          {shown.notShown > 0 && (
            <span>
              {t('molecule.structuresNotShown', {
                count: shown.notShown,
                shown: MAX_SMILES_STRUCTURES,
              })}
            </span>
          )}
        </p>
      )}
    </div>
  );
}
