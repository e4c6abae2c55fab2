import { useState } from 'react';
import { useTranslation } from 'react-i18next';
import { chartColumns, type DelimitedTable } from './delimited';
import { TableChart } from './TableChart';
import './TableView.css';

/** The rows of a delimited file, scrolling sideways when they are wide. */
export function TableView({ table }: { table: DelimitedTable }) {
  const { t } = useTranslation('inspector');
  return (
    <div className="table-view">
      <div className="table-view__scroll" data-hscroll="">
        <table className="table-view__table">
          <thead>
            <tr>
              {table.columns.map((name, index) => (
                <th key={index}>{name}</th>
              ))}
            </tr>
          </thead>
          <tbody>
            {table.rows.map((row, rowIndex) => (
              <tr key={rowIndex}>
                {row.map((cell, index) => (
                  <td key={index}>{cell}</td>
                ))}
              </tr>
            ))}
          </tbody>
        </table>
      </div>
      {table.truncated && (
        <p className="table-view__note">
          {t('table.showingFirstRows', { count: table.rows.length })}
        </p>
      )}
    </div>
  );
}

/** A delimited file in the preview: the table, and a chart tab when a column holds numbers. */
export function DelimitedPreview({ table }: { table: DelimitedTable }) {
  const { t } = useTranslation('inspector');
  const [view, setView] = useState<'table' | 'chart'>('table');
  const chartable = chartColumns(table).some((column) => column.numeric);
  return (
    <div className="delimited-preview">
      {chartable && (
        <div className="delimited-preview__tabs" role="tablist">
          {(['table', 'chart'] as const).map((name) => (
            <button
              key={name}
              type="button"
              role="tab"
              aria-selected={view === name}
              className="delimited-preview__tab"
              onClick={() => setView(name)}
            >
              {t(`filePreview.tableView.${name}`)}
            </button>
          ))}
        </div>
      )}
      {chartable && view === 'chart' ? <TableChart table={table} /> : <TableView table={table} />}
    </div>
  );
}
