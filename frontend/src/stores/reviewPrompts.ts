// What the reviewer agent is asked: a first review of a checkpoint, or a re-check of open findings.
import type { Finding } from '../agent/reviewParser';

export const REVIEW_PROMPT =
  'Review the work just completed in this workspace and report findings. Follow your output contract exactly: a short summary, then one `review` fenced block as the last thing in the message.';
export const RECHECK_PROMPT =
  'Re-check the findings an earlier review left open, against the workspace as it is now. Read the files again; do not rely on the earlier review or on what the conversation says was fixed. Report every finding below once, with the same title: level `ok` when it is resolved, with what you observed that resolves it, or its original level when it is still open, with the current evidence. Add no new findings. Follow your output contract exactly: a short summary, then one `review` fenced block as the last thing in the message.';

export function reviewPrompt(paths: readonly string[]): string {
  if (paths.length === 0) return REVIEW_PROMPT;
  return [
    REVIEW_PROMPT,
    '',
    'Checkpoint files reported by the completed turn:',
    ...paths.map((path) => `- ${path}`),
    'Review this checkpoint only. Do not treat an absent Git HEAD or baseline as a finding by itself.',
  ].join('\n');
}

export function recheckPrompt(findings: readonly Finding[]): string {
  const lines = findings.map(
    (finding) =>
      `- [${finding.level}] ${finding.title}` +
      (finding.evidence ? ` (evidence: ${finding.evidence})` : ''),
  );
  return [RECHECK_PROMPT, '', 'Findings to re-check:', ...lines].join('\n');
}
