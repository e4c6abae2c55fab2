import { useState } from 'react';
import { useTranslation } from 'react-i18next';

import {
  isProteinLike,
  MAX_SMILES_STRUCTURES,
  moleculeFormat,
  startingStyle,
  type MoleculeStyle,
} from './molecule';
import { useMoleculeRender } from './useMoleculeRender';
import { useViewerGestures } from './useViewerGestures';
import '../MeshViewer/viewer3d.css';

/** A chemical structure drawn in 3D, turned with the pointer and zoomed with the wheel. */
export function MoleculeViewer({ filename, text }: { filename: string; text: string }) {
  const { t } = useTranslation('inspector');
  const format = moleculeFormat(filename);
  const proteinLike = isProteinLike(text);
  const fileKey = `${filename}\n${text}`;
  const [chosen, setChosen] = useState<{ key: string; style: MoleculeStyle } | null>(null);
  const style = chosen?.key === fileKey ? chosen.style : startingStyle(filename, text);
  const {
    area,
    viewer,
    status: shown,
  } = useMoleculeRender({ filename, text, format, style, proteinLike });
  const { dragging, pointer } = useViewerGestures(area, viewer);

  if (!format) return <p className="file-preview__notice">{t('molecule.notChemicalFile')}</p>;

  const styles: MoleculeStyle[] = proteinLike
    ? ['stick', 'sphere', 'cartoon']
    : ['stick', 'sphere'];

  return (
    <div className="viewer3d" data-variant="molecule">
      <div
        ref={area}
        className="viewer3d__area"
        data-dragging={dragging || undefined}
        {...pointer}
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
