// A reviewing agent reports its findings as a fenced JSON block inside its text; the thread shows
// them as a findings card and the rest of the text as usual.
import { asList, asObject, asText } from '../core/jsonShape';

export type FindingLevel = 'ok' | 'warn' | 'error';
export type FindingCheck = 'citation' | 'number' | 'figure' | 'domain' | 'integrity';

export interface Finding {
  level: FindingLevel;
  title: string;
  evidence?: string;
  check?: FindingCheck;
  tag?: string;
}

export interface ReviewerBlock {
  kind: 'reviewer';
  findings: Finding[];
  note?: string;
}

const FENCE = /```review[^\S\n]*\n([\s\S]*?)\n```[^\S\n]*(?=\n|$)/;
const LEVELS: FindingLevel[] = ['ok', 'warn', 'error'];
const CHECKS: FindingCheck[] = ['citation', 'number', 'figure', 'domain', 'integrity'];

function finding(raw: unknown): Finding | undefined {
  const entry = asObject(raw);
  const title = asText(entry?.title);
  if (!entry || title === undefined) return undefined;
  const level = LEVELS.find((known) => known === entry.level) ?? 'warn';
  const evidence = asText(entry.evidence);
  const check = CHECKS.find((known) => known === entry.check);
  const tag = asText(entry.tag);
  return {
    level,
    title,
    ...(evidence !== undefined ? { evidence } : {}),
    ...(check !== undefined ? { check } : {}),
    ...(tag !== undefined ? { tag } : {}),
  };
}

/** The text without its review fence, and the review; a fence that does not parse stays text. */
export function splitReview(text: string): { text: string; review?: ReviewerBlock } {
  const fence = FENCE.exec(text);
  if (!fence) return { text };
  let parsed: unknown;
  try {
    parsed = JSON.parse(fence[1]!);
  } catch {
    return { text };
  }
  const body = asObject(parsed);
  const findings = (asList(body?.findings) ?? []).flatMap((raw): Finding[] => {
    const kept = finding(raw);
    return kept ? [kept] : [];
  });
  const note = asText(body?.note);
  if (findings.length === 0 && note === undefined) return { text };
  const rest = (text.slice(0, fence.index) + text.slice(fence.index + fence[0].length)).trim();
  return {
    text: rest,
    review: { kind: 'reviewer', findings, ...(note !== undefined ? { note } : {}) },
  };
}
