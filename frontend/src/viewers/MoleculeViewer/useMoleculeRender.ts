import { useEffect, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { isSmilesFile, type moleculeFormat, type MoleculeStyle } from './molecule';
import { convertSmiles } from './smilesOffThread';

export type Viewer = import('3dmol').GLViewer;

export type MoleculeStatus =
  | { phase: 'rendering' }
  | { phase: 'done'; atoms: number; notShown: number }
  | { phase: 'failed'; message: string };

/**
 * Where the library can draw. It takes an offscreen WebGL 2 context whenever OffscreenCanvas
 * exists, which some engines offer without WebGL behind it; a one-cell grid makes it draw on its
 * own canvas in the page instead.
 */
function drawingSurface(): 'offscreen' | 'page' | null {
  try {
    if (typeof OffscreenCanvas !== 'undefined' && new OffscreenCanvas(1, 1).getContext('webgl2'))
      return 'offscreen';
  } catch {
    // An engine that refuses the context by throwing has none to give.
  }
  const canvas = document.createElement('canvas');
  return canvas.getContext('webgl2') || canvas.getContext('webgl') ? 'page' : null;
}

const ON_THE_PAGE = { rows: 1, cols: 1, row: 0, col: 0 };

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

/** Draws the structure into its area once per file, text and style, and says how that went. */
export function useMoleculeRender(drawn: {
  filename: string;
  text: string;
  format: ReturnType<typeof moleculeFormat>;
  style: MoleculeStyle;
  proteinLike: boolean;
}) {
  const { t } = useTranslation('inspector');
  const { filename, text, format, style, proteinLike } = drawn;
  const area = useRef<HTMLDivElement>(null);
  const viewer = useRef<Viewer | null>(null);
  const [status, setStatus] = useState<{ key: string; status: MoleculeStatus } | null>(null);
  const renderKey = `${filename}\n${text}\n${style}`;

  useEffect(() => {
    const element = area.current;
    if (!element || !format) return;
    let current = true;
    let frame = 0;
    let observer: ResizeObserver | null = null;
    let cancelConversion = () => {};
    const report = (next: MoleculeStatus) => current && setStatus({ key: renderKey, status: next });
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
        const surface = drawingSurface();
        if (!surface) return report({ phase: 'failed', message: t('molecule.webglUnavailable') });
        const $3Dmol = await import('3dmol');
        if (!current) return;
        const created = $3Dmol.createViewer(element, {
          backgroundColor: 'white',
          nomouse: true,
          ...(surface === 'page' ? ON_THE_PAGE : {}),
        });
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

  const shown: MoleculeStatus = status?.key === renderKey ? status.status : { phase: 'rendering' };
  return { area, viewer, status: shown };
}
