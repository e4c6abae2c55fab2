// Debug lines end up in a log file that users attach to bug reports.
const KEY_LIKE = /\b(?:sk|pk|rk|ghp|gho|xox[abp])[-_][A-Za-z0-9_-]{8,}|\b[A-Za-z0-9_-]{32,}/g;

export function maskSecrets(text: string): string {
  return text.replace(KEY_LIKE, '***');
}
