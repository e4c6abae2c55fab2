// Whether an answer cites papers that the turn's literature search never returned: a guard
// against identifiers the model made up.
import type { Placed } from './threadModel';
import { isObject } from '../../core/jsonShape';

const SEARCH_TOOL = 'paper-search_call_tool';
const ID_KEYS = new Set(['paper_id', 'pmid', 'arxiv_id', 'doi']);

function normalise(id: string): string {
  return id.toLowerCase().replace(/[.,;]+$/, '');
}

function withoutVersion(id: string): string {
  return id.replace(/v\d+$/i, '');
}

/** The identifier values that a search result holds under its id keys, at any depth. */
function idsInJson(value: unknown, into: Set<string>): void {
  if (Array.isArray(value)) {
    for (const item of value) idsInJson(item, into);
    return;
  }
  if (!isObject(value)) return;
  for (const [key, inner] of Object.entries(value)) {
    if (ID_KEYS.has(key.toLowerCase()) && (typeof inner === 'string' || typeof inner === 'number'))
      into.add(normalise(String(inner)));
    else idsInJson(inner, into);
  }
}

function idsInOutput(output: string, into: Set<string>): void {
  try {
    idsInJson(JSON.parse(output), into);
  } catch {
    // Some servers wrap the JSON in prose: take the values of the id keys where they appear.
    const pattern = /"(paper_id|pmid|arxiv_id|doi)"\s*:\s*(?:"([^"]*)"|(\d+))/gi;
    for (const match of output.matchAll(pattern)) into.add(normalise(match[2] ?? match[3] ?? ''));
  }
}

const CITED: RegExp[] = [
  /\bPMID\s*[:#]?\s*(\d{7,9})\b/gi,
  /\barXiv(?:\s*(?:ID|identifier))?\s*[:#]?\s*(\d{4}\.\d{4,5}(?:v\d+)?)/gi,
  /\bDOI\s*[:#]?\s*(10\.\d{4,9}\/[^\s)\]]+)/gi,
  /arxiv\.org\/(?:abs|pdf)\/(\d{4}\.\d{4,5}(?:v\d+)?)/gi,
  /pubmed\.ncbi\.nlm\.nih\.gov\/(\d{7,9})/gi,
  /doi\.org\/(10\.\d{4,9}\/[^\s)\]]+)/gi,
];

/** The paper identifiers a text cites, normalised for comparison (arXiv ids without version). */
export function citedIds(text: string): string[] {
  const plain = text.replace(/[*`]/g, '');
  const found: string[] = [];
  for (const pattern of CITED)
    for (const match of plain.matchAll(pattern)) {
      let id = normalise(match[1]!);
      if (/^\d{4}\.\d{4,5}(v\d+)?$/.test(id)) id = withoutVersion(id);
      if (!found.includes(id)) found.push(id);
    }
  return found;
}

/** The cited ids missing from the turn's literature results; empty when there is nothing to check. */
export function uncheckedCitations(items: readonly Placed[]): string[] {
  let mark = -1;
  items.forEach(({ block }, index) => {
    if (block.kind === 'tool-call' && block.tool === SEARCH_TOOL) mark = index;
  });
  if (mark < 0) return [];
  const known = new Set<string>();
  for (const { block } of items)
    if (
      block.kind === 'tool-call' &&
      block.tool === SEARCH_TOOL &&
      block.status === 'success' &&
      block.output
    )
      idsInOutput(block.output, known);
  for (const id of [...known]) known.add(withoutVersion(id));
  const answer = items
    .slice(mark + 1)
    .flatMap(({ block }) => (block.kind === 'agent' ? [block.markdown] : []))
    .join('\n');
  return citedIds(answer).filter((id) => !known.has(id));
}

/** A turn is finished when its answer was completed or closed by a "done" line. */
export function turnFinished(answer: readonly Placed[]): boolean {
  return answer.some(
    ({ block }) =>
      (block.kind === 'agent' && block.completed !== undefined) ||
      (block.kind === 'status-line' && block.tone === 'done'),
  );
}
