// The large-file probe's report as the preview shows it: which lines, in which order.
import { objectOrEmpty } from '../../core/jsonShape';

export interface LargeFileReport {
  error?: string;
  format?: string;
  size?: string;
  gzipped?: boolean;
  approx_rows?: number;
  num_rows?: number;
  approx_reads?: number;
  approx_sequences?: number;
  approx_variants?: number;
  n_columns?: number;
  read_length?: { min?: number; max?: number; mean?: number };
  samples?: string[];
  hint?: string;
  columns?: { name?: string; dtype?: string }[];
  datasets?: { path?: string; shape?: number[]; dtype?: string }[];
  sample_ids?: string[];
  note?: string;
}

export type ReportField =
  | { key: 'format' | 'size' | 'samples'; value: string; gzipped?: boolean }
  | {
      key: 'approxRows' | 'rows' | 'approxReads' | 'approxSequences' | 'approxVariants' | 'columns';
      value: number;
    }
  | { key: 'readLength'; min: number; max: number; mean: number };

const isNumber = (value: unknown): value is number =>
  typeof value === 'number' && Number.isFinite(value);
const isText = (value: unknown): value is string => typeof value === 'string';

/** The probe's JSON; anything but an object reads as an empty report. Fields are checked where shown. */
export function parseReport(raw: unknown): LargeFileReport {
  return objectOrEmpty(raw);
}

/** The two-column list's rows, in their fixed order. */
export function reportFields(report: LargeFileReport): ReportField[] {
  const fields: ReportField[] = [];
  if (isText(report.format)) fields.push({ key: 'format', value: report.format });
  if (isText(report.size))
    fields.push({ key: 'size', value: report.size, gzipped: report.gzipped === true });
  const numbers: [
    'approxRows' | 'rows' | 'approxReads' | 'approxSequences' | 'approxVariants' | 'columns',
    unknown,
  ][] = [
    ['approxRows', report.approx_rows],
    ['rows', report.num_rows],
    ['approxReads', report.approx_reads],
    ['approxSequences', report.approx_sequences],
    ['approxVariants', report.approx_variants],
    ['columns', report.n_columns],
  ];
  for (const [key, value] of numbers) if (isNumber(value)) fields.push({ key, value });
  const length = report.read_length;
  if (length && isNumber(length.min) && isNumber(length.max) && isNumber(length.mean))
    fields.push({ key: 'readLength', min: length.min, max: length.max, mean: length.mean });
  if (Array.isArray(report.samples))
    fields.push({ key: 'samples', value: report.samples.filter(isText).join(', ') });
  return fields;
}

export function datasetLine(dataset: { path?: string; shape?: number[]; dtype?: string }): string {
  const shape = Array.isArray(dataset.shape) ? dataset.shape.filter(isNumber).join('×') : '';
  return `${dataset.path ?? ''} [${shape}] ${dataset.dtype ?? ''}`;
}
