// Provenance and run records arrive as JSON from the back end or the gateway; these readers keep
// the fields of the right type and drop the rest, so a malformed row never breaks a screen.
import type {
  RecordedEnv,
  RecordedHardware,
  RunFile,
  RunRow,
  VersionRecord,
} from './reproducePrompts';
import { isObject } from './jsonShape';

type Obj = Record<string, unknown>;

const text = (value: unknown) => (typeof value === 'string' && value !== '' ? value : undefined);
const whole = (value: unknown) =>
  typeof value === 'number' && Number.isFinite(value) ? value : undefined;

function defined<T extends Obj>(fields: T): T {
  for (const key of Object.keys(fields)) if (fields[key] === undefined) delete fields[key];
  return fields;
}

function readHardware(value: unknown): RecordedHardware | undefined {
  if (!isObject(value)) return undefined;
  const gpu = Array.isArray(value.gpu)
    ? value.gpu.filter((name): name is string => typeof name === 'string')
    : undefined;
  return defined({
    cpu: text(value.cpu),
    cores: whole(value.cores),
    memGb: whole(value.memGb),
    gpu,
    accelerator: text(value.accelerator),
  });
}

export function readEnv(value: unknown): RecordedEnv | undefined {
  if (!isObject(value)) return undefined;
  const packages =
    isObject(value.packages) && whole(value.packages.count) !== undefined
      ? { count: whole(value.packages.count)!, hash: text(value.packages.hash) ?? '' }
      : undefined;
  return defined({
    python: text(value.python),
    platform: text(value.platform),
    app: text(value.app),
    packages,
    hardware: readHardware(value.hardware),
  });
}

export function readVersionRecords(list: unknown): VersionRecord[] {
  if (!Array.isArray(list)) return [];
  return list.filter(isObject).map((row) =>
    defined({
      version: whole(row.version) ?? 0,
      ts: whole(row.ts) ?? 0,
      tool: text(row.tool) ?? '',
      model: text(row.model),
      sessionId: text(row.sessionId),
      runId: text(row.runId),
      log: text(row.log),
      content: typeof row.content === 'string' ? row.content : undefined,
      diff: text(row.diff),
      env: readEnv(row.env),
    }),
  );
}

function readFiles(value: unknown): RunFile[] {
  if (!Array.isArray(value)) return [];
  return value
    .filter(isObject)
    .filter((file) => text(file.path))
    .map((file) =>
      defined({ path: file.path as string, hash: text(file.hash), size: whole(file.size) }),
    );
}

export function readRunRow(row: unknown): RunRow | null {
  if (!isObject(row) || !text(row.runId)) return null;
  return defined({
    runId: row.runId as string,
    ts: whole(row.ts) ?? 0,
    sessionId: text(row.sessionId),
    command: typeof row.command === 'string' ? row.command : '',
    surface: text(row.surface),
    host: text(row.host),
    jobId: text(row.jobId),
    remoteHardware: text(row.remoteHardware),
    status: row.status === 'failed' ? ('failed' as const) : ('ok' as const),
    wallMs: whole(row.wallMs),
    code: readFiles(row.code),
    inputs: readFiles(row.inputs),
    outputs: readFiles(row.outputs),
    logHash: text(row.logHash),
    env: readEnv(row.env),
  });
}

export function readRunRows(list: unknown): RunRow[] {
  if (!Array.isArray(list)) return [];
  return list.map(readRunRow).filter((row): row is RunRow => row !== null);
}
