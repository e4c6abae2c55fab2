// What a conversation pane derives from its thread and the stores: the notebooks the agent works
// on, whether it handed work to sub-agents, and which side panel shows.
import type { ArtifactRef, ViewBlock } from '../Conversation/threadModel';
import type { SidePanel } from '../../stores/sessionFields';

/** The distinct notebook files the thread's artifacts name, in order of first appearance. */
export function notebooksOf(blocks: readonly ViewBlock[]): ArtifactRef[] {
  const seen = new Set<string>();
  const found: ArtifactRef[] = [];
  for (const block of blocks) {
    if (block.kind !== 'artifact' || !block.filename.toLowerCase().endsWith('.ipynb')) continue;
    if (seen.has(block.path)) continue;
    seen.add(block.path);
    found.push({ ...block, kind: 'artifact' });
  }
  return found;
}

/** A notebook that a Jupyter tool made, which the pane opens by itself once. */
export function jupyterNotebook(blocks: readonly ViewBlock[], opened: ReadonlySet<string>) {
  return notebooksOf(blocks).find(
    (notebook) => /jupyter/i.test(notebook.tool) && !opened.has(notebook.path),
  );
}

export const hasSubagents = (blocks: readonly ViewBlock[]) =>
  blocks.some(
    (block) =>
      block.kind === 'tool-call' && (block.tool === 'task' || block.childSessionId !== undefined),
  );

export type ShownPanel = 'artifact' | 'files' | 'runs' | 'agents' | 'trajectory' | null;

/** At most one panel shows: a file first, then the files, runs, sub-agents and trajectory. */
export function shownPanel(panel: SidePanel | undefined): ShownPanel {
  if (!panel) return null;
  if (panel.artifact) return 'artifact';
  if (panel.showFiles) return 'files';
  if (panel.showRuns) return 'runs';
  if (panel.showAgents) return 'agents';
  if (panel.showTrajectory) return 'trajectory';
  return null;
}

/** What the agent is asked to run when the user evaluates a notebook cell from the side panel. */
export const evaluatePrompt = (code: string) =>
  `Evaluate in the notebook kernel:\n\`\`\`python\n${code}\n\`\`\``;
