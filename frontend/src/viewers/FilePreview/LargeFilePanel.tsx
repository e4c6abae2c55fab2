import { FileWarning, ExternalLink, ScanSearch } from 'lucide-react';
import { useState } from 'react';
import { useTranslation } from 'react-i18next';
import { errorText } from '../../bridge/channel';
import { probeLargeFile } from '../../bridge/commands';
import { Button } from '../../ui/Button/Button';
import { datasetLine, parseReport, reportFields, type LargeFileReport } from './largeFileReport';

export function LargeFilePanel({
  filename,
  path,
  root,
  onOpenExternally,
}: {
  filename: string;
  path: string;
  root: string | null;
  onOpenExternally: () => void;
}) {
  const { t, i18n } = useTranslation('inspector');
  const [report, setReport] = useState<LargeFileReport | null>(null);
  const [probing, setProbing] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const number = (value: number) => new Intl.NumberFormat(i18n.language).format(value);

  const probe = async () => {
    setProbing(true);
    setError(null);
    try {
      setReport(parseReport(await probeLargeFile(path, root)));
    } catch (thrown) {
      setError(errorText(thrown));
    } finally {
      setProbing(false);
    }
  };

  return (
    <div className="large-file">
      <div className="large-file__intro">
        <FileWarning className="large-file__icon" aria-hidden="true" />
        <h3>{t('filePreview.tooLarge', { filename })}</h3>
        <p>{t('filePreview.tooLargeBody')}</p>
        <div className="large-file__actions">
          <Button
            variant="primary"
            size="sm"
            icon={<ScanSearch />}
            disabled={probing}
            onClick={() => void probe()}
          >
            {t('filePreview.inspectWithoutLoading')}
          </Button>
          <Button size="sm" icon={<ExternalLink />} onClick={onOpenExternally}>
            {t('filePreview.openExternally')}
          </Button>
        </div>
      </div>
      {probing && (
        <div
          className="file-preview__spinner"
          role="status"
          aria-label={t('filePreview.loading', { filename })}
        />
      )}
      {error && <p className="file-preview__error">{error}</p>}
      {report && (
        <div className="large-file__report">
          {typeof report.error === 'string' ? (
            <p className="file-preview__error">{report.error}</p>
          ) : (
            <>
              {typeof report.hint === 'string' && <p>{report.hint}</p>}
              <dl className="large-file__fields">
                {reportFields(report).map((field) => (
                  <div key={field.key}>
                    <dt>{t(`filePreview.pointer.${field.key}`)}</dt>
                    <dd>
                      {field.key === 'readLength'
                        ? t('filePreview.pointer.readLengthValue', {
                            min: number(field.min),
                            max: number(field.max),
                            mean: number(field.mean),
                          })
                        : typeof field.value === 'number'
                          ? number(field.value)
                          : field.key === 'size' && field.gzipped
                            ? `${field.value} ${t('filePreview.pointer.gzipped')}`
                            : field.value}
                    </dd>
                  </div>
                ))}
              </dl>
              {Array.isArray(report.columns) && report.columns.length > 0 && (
                <section>
                  <h4>{t('filePreview.pointer.schema')}</h4>
                  <ul className="large-file__chips">
                    {report.columns.slice(0, 40).map((column, index) => (
                      <li key={index}>
                        {String(column.name)} <span>{String(column.dtype)}</span>
                      </li>
                    ))}
                  </ul>
                </section>
              )}
              {Array.isArray(report.datasets) && report.datasets.length > 0 && (
                <section>
                  <h4>{t('filePreview.pointer.datasets')}</h4>
                  <ul className="large-file__list">
                    {report.datasets.slice(0, 20).map((dataset, index) => (
                      <li key={index}>{datasetLine(dataset)}</li>
                    ))}
                  </ul>
                </section>
              )}
              {Array.isArray(report.sample_ids) && report.sample_ids.length > 0 && (
                <section>
                  <h4>{t('filePreview.pointer.sampleIds')}</h4>
                  <p className="large-file__mono">
                    {report.sample_ids.slice(0, 5).map(String).join(', ')}
                  </p>
                </section>
              )}
              {typeof report.note === 'string' && <p className="large-file__note">{report.note}</p>}
            </>
          )}
        </div>
      )}
    </div>
  );
}
