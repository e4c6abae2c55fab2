// The prompts that ask the agent to re-run recorded work and compare the outcome. They go to the
// model, so they stay in English whatever the interface language.

export interface PackageSet {
  count: number;
  hash: string;
}

export interface RecordedEnv {
  python?: string;
  platform?: string;
  app?: string;
  packages?: PackageSet;
  hardware?: RecordedHardware;
}

export interface RecordedHardware {
  cpu?: string;
  cores?: number;
  memGb?: number;
  gpu?: string[];
  accelerator?: string;
}

/** One recorded version of a file. */
export interface VersionRecord {
  version: number;
  ts: number;
  tool: string;
  model?: string;
  sessionId?: string;
  runId?: string;
  log?: string;
  content?: string;
  diff?: string;
  env?: RecordedEnv;
}

export interface RunFile {
  path: string;
  hash?: string;
  size?: number;
}

/** One program run as the runs index lists it. */
export interface RunRow {
  runId: string;
  ts: number;
  sessionId?: string;
  command: string;
  surface?: string;
  host?: string;
  jobId?: string;
  remoteHardware?: string;
  status: 'ok' | 'failed';
  wallMs?: number;
  code: RunFile[];
  inputs: RunFile[];
  outputs: RunFile[];
  logHash?: string;
  env?: RecordedEnv;
}

const TRUNCATED = '[truncated]';
const REMOTE_WHERE: Record<string, string> = {
  hpc: 'an HPC cluster',
  modal: 'Modal',
  ssh: 'a remote machine over SSH',
};
const LISTED_FILES = 6;

/** A fence that no backtick run inside the text can close early. */
export function fenceFor(content: string): string {
  let longest = 0;
  for (const run of content.match(/`+/g) ?? []) longest = Math.max(longest, run.length);
  return '`'.repeat(Math.max(3, longest + 1));
}

export function isTruncated(content: string): boolean {
  return content.endsWith(TRUNCATED);
}

export function reproduceVersionPrompt(path: string, record: VersionRecord): string {
  const content = record.content ?? '';
  const fence = fenceFor(content);
  let environment = '';
  if (record.env) {
    const env = record.env;
    environment = ' It was produced with';
    if (env.python) environment += ` Python ${env.python} on`;
    environment += ` ${env.platform ?? ''}.`;
    if (env.packages)
      environment += ` The environment had ${env.packages.count} installed Python packages, listed in \`.veyra/env/${env.packages.hash}.txt\` — if the regenerated result differs, install matching versions from that lockfile and re-run.`;
  }
  const truncation = isTruncated(content)
    ? ` NOTE: the recorded code below is truncated at the store's size cap — read the full record for \`${path}\` from \`.veyra/provenance.jsonl\` before re-running.`
    : '';
  return (
    `Reproduce \`${path}\` (provenance v${record.version}).` +
    environment +
    ` Re-run its recorded generating code below, then compare the regenerated file with the current \`${path}\` and report whether they match — and what changed if not.` +
    truncation +
    `\n${fence}\n${content}\n${fence}`
  );
}

/** The first six paths in backticks, and how many more there are. */
export function fileList(files: RunFile[]): string {
  const shown = files
    .slice(0, LISTED_FILES)
    .map((file) => `\`${file.path}\``)
    .join(', ');
  const more = files.length - LISTED_FILES;
  return more > 0 ? `${shown} (+${more} more)` : shown;
}

export const isRemoteSurface = (surface: string | undefined) =>
  !!surface && surface in REMOTE_WHERE;

export function reproducePrompt(run: RunRow): string {
  const env = run.env;
  const sentences: string[] = [];
  const where = [
    env?.python ? `Python ${env.python}` : '',
    env?.platform ?? '',
    env?.hardware?.gpu?.length ? env.hardware.gpu.join(', ') : (env?.hardware?.accelerator ?? ''),
    env?.hardware?.cpu ?? '',
  ].filter(Boolean);
  if (where.length) sentences.push(`It ran on ${where.join(' · ')}.`);
  if (env?.packages)
    sentences.push(
      `The environment had ${env.packages.count} installed Python packages, pinned in \`.veyra/env/${env.packages.hash}.txt\` — install matching versions from that lockfile if the result differs.`,
    );
  if (run.code.length)
    sentences.push(
      `The code version is pinned by hash: ${fileList(run.code)} — check it hasn't changed since.`,
    );
  if (run.inputs.length) sentences.push(`It read ${fileList(run.inputs)}, also pinned by hash.`);
  const remote = run.surface && REMOTE_WHERE[run.surface];
  if (remote)
    sentences.push(
      `This ran on ${remote}, so its outputs live off this machine and weren't captured locally.`,
    );
  let closing: string;
  if (run.outputs.length)
    closing = `re-run it, then compare the regenerated outputs (${fileList(run.outputs)}) against the recorded run and report whether they match — and what changed if not. The project-memory skill's \`--check ${run.runId}\` compares them with the recorded SHA-256.`;
  else if (remote)
    closing =
      're-submit it and report whether it reproduces, fetching the remote outputs to compare.';
  else
    closing =
      're-run it and report whether it reproduces (no output files were captured for this run).';
  const joined = sentences.length ? `${sentences.join(' ')} ` : '';
  return `Reproduce run \`${run.runId}\`, which executed:\n\n    ${run.command}\n\n${joined}Recreate that environment, ${closing}`;
}
