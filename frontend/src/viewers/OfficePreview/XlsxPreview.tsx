import { useEffect, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { OfficeFrame, messageOf, type RenderState } from './OfficeFrame';
import { officePage } from './officeSurface';
import { drawSheet } from './sheetDrawing';
import { readWorkbook } from './workbookOffThread';
import type { SheetPreview } from './workbookSheets';

const STYLE = `
.page { padding: 12px; background: #ffffff; width: max-content; min-width: 100%; }
table { border-collapse: collapse; table-layout: fixed; font-size: 12.5px; color: #1a1814; }
td {
  border: 1px solid #ece7e0;
  padding: 3px 8px;
  white-space: nowrap;
  overflow: hidden;
  text-overflow: ellipsis;
}
`;

/** A workbook's sheets as tables, one at a time, with a tab per sheet. */
export function XlsxPreview({ bytes, scrollKey }: { bytes: Uint8Array; scrollKey: string }) {
  const { t } = useTranslation('inspector');
  const host = useRef<HTMLDivElement>(null);
  const [sheets, setSheets] = useState<{ bytes: Uint8Array; list: SheetPreview[] } | null>(null);
  const [failure, setFailure] = useState<{ bytes: Uint8Array; message: string } | null>(null);
  const [chosen, setChosen] = useState(0);
  const [drawnSheet, setDrawnSheet] = useState<SheetPreview | null>(null);
  useEffect(() => {
    let current = true;
    const reading = readWorkbook(bytes);
    reading.sheets.then(
      (list) => current && setSheets({ bytes, list }),
      (error: unknown) => current && setFailure({ bytes, message: messageOf(error) }),
    );
    return () => {
      current = false;
      reading.cancel();
    };
  }, [bytes]);

  const list = sheets?.bytes === bytes ? sheets.list : null;
  const index = list && chosen < list.length ? chosen : 0;
  const sheet = list?.[index];
  useEffect(() => {
    const element = host.current;
    if (!element || !sheet) return;
    const page = officePage(element, STYLE);
    // The table was built from escaped text and checked colours only.
    const stop = drawSheet(page, sheet.html, () => setDrawnSheet(sheet));
    return () => {
      stop();
      page.replaceChildren();
    };
  }, [sheet]);

  let state: RenderState = { phase: 'rendering' };
  if (failure?.bytes === bytes)
    state = { phase: 'failed', message: t('office.xlsxReadError', { message: failure.message }) };
  else if (list?.length === 0) state = { phase: 'failed', message: t('office.noSheets') };
  else if (sheet && drawnSheet === sheet) state = { phase: 'done' };
  return (
    <OfficeFrame
      host={host}
      state={state}
      scrollKey={scrollKey}
      header={
        list &&
        list.length > 1 && (
          <div className="office-preview__tabs" role="tablist">
            {list.map((entry, position) => (
              <button
                key={position}
                type="button"
                role="tab"
                aria-selected={position === index}
                className="office-preview__tab"
                onClick={() => setChosen(position)}
              >
                {entry.name}
              </button>
            ))}
          </div>
        )
      }
      footer={
        sheet && (
          <p className="office-preview__footer">
            {sheet.truncated && t('office.truncatedPrefix')}
            {t('office.embeddedChartsNote')}
          </p>
        )
      }
    />
  );
}
