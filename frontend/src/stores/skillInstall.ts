// Installing a skill: a pasted skill file goes straight into the user's profile; anything else (a
// link, a description) becomes a conversation in a fresh folder whose agent writes the skill, which
// is then moved into the profile once the agent's turn ends.
import { DRAFT_KEY, datedName, type StoreAccess } from './sessionFields';
import type { TurnClient } from './conversationTypes';

export const NOT_CONNECTED_FOR_SKILLS = 'Connect the runtime first to install skills.';
export const NO_INSTALL_FOLDER = 'Runtime did not reconnect after creating the install folder.';

export type SkillInstallResult =
  { kind: 'installed'; name: string } | { kind: 'session'; id: string };

/** The `name:` of a skill file's front matter, or null when the text is not a skill file. */
export function skillFileName(text: string): string | null {
  const lines = text
    .replace(/^\uFEFF/, '')
    .trimStart()
    .split(/\r?\n/);
  if (lines[0]?.trimEnd() !== '---') return null;
  const end = lines.findIndex((line, at) => at > 0 && line.trimEnd() === '---');
  if (end < 0) return null;
  for (const line of lines.slice(1, end)) {
    const match = /^name:\s*(.*)$/.exec(line);
    const name = match?.[1]
      ?.trim()
      .replace(/^(["'])(.*)\1$/, '$2')
      .trim();
    if (name) return name;
  }
  return null;
}

export interface SkillInstallTexts {
  sessionTitle: string;
  echo: (input: string) => string;
  agentPrompt: (input: string) => string;
  installed: (name: string) => string;
  adoptionFailed: (detail: string) => string;
}

export interface SkillInstallDeps extends StoreAccess {
  desktop: boolean;
  client: () => TurnClient | null;
  backend: {
    installSkillMarkdown: (text: string) => Promise<unknown>;
    workspaceSkillNames: () => Promise<string[]>;
    adoptWorkspaceSkills: (known: string[]) => Promise<string[]>;
  };
  connectRetry: () => Promise<boolean>;
  loadCatalog: () => Promise<void>;
  reloadRuntimeConfig: (change: () => Promise<void>) => Promise<void>;
  switchWorkspace: (target: { dated: string; key: string }) => Promise<void>;
  aimDraft: (key: string, folder: string | null) => void;
  refreshSessions: () => Promise<void>;
  openInNewScreen: (sessionId: string) => void;
  sendEchoed: (echo: string, text: string, sessionId: string) => Promise<string | null>;
  showSuccess: (text: string) => void;
  showError: (text: string) => void;
  log: (line: string) => void;
  errorText: (error: unknown) => string;
  now: () => Date;
  texts: SkillInstallTexts;
}

export function createSkillInstall(deps: SkillInstallDeps) {
  const { get, set } = deps;
  /** The conversation installing a skill, and the skills its folder held before. */
  let adoption: { sessionId: string; known: string[] } | null = null;

  async function installFile(text: string, name: string): Promise<SkillInstallResult | null> {
    try {
      const answer = await deps.backend.installSkillMarkdown(text);
      await deps.connectRetry();
      await deps.loadCatalog();
      const installed = typeof answer === 'string' && answer.trim() !== '' ? answer : name;
      deps.showSuccess(deps.texts.installed(installed));
      return { kind: 'installed', name: installed };
    } catch (error) {
      set({ error: deps.errorText(error) });
      return null;
    }
  }

  async function installSkill(text: string): Promise<SkillInstallResult | null> {
    const name = skillFileName(text);
    if (deps.desktop && name !== null) return installFile(text, name);
    if (!deps.client()) {
      set({ error: NOT_CONNECTED_FOR_SKILLS });
      return null;
    }
    try {
      let known: string[] = [];
      if (deps.desktop) {
        await deps.switchWorkspace({ dated: datedName(deps.now()), key: DRAFT_KEY });
        deps.aimDraft(DRAFT_KEY, null);
        if (get().status !== 'ready') throw new Error(NO_INSTALL_FOLDER);
        known = await deps.backend.workspaceSkillNames().catch(() => []);
      }
      const client = deps.client();
      if (!client) throw new Error(NOT_CONNECTED_FOR_SKILLS);
      const id = await client.createSession(deps.texts.sessionTitle);
      if (deps.desktop) adoption = { sessionId: id, known };
      await deps.refreshSessions();
      deps.openInNewScreen(id);
      const input = text.trim();
      await deps.sendEchoed(deps.texts.echo(input), deps.texts.agentPrompt(input), id);
      return { kind: 'session', id };
    } catch (error) {
      adoption = null;
      set({ error: deps.errorText(error) });
      return null;
    }
  }

  /** At the end of the installing conversation's turn, move what its agent wrote into the profile. */
  async function adoptAfterTurn(sessionId: string): Promise<void> {
    const pending = adoption;
    if (!pending || pending.sessionId !== sessionId) return;
    let adopted: string[] = [];
    try {
      await deps.reloadRuntimeConfig(async () => {
        adopted = await deps.backend.adoptWorkspaceSkills(pending.known);
      });
    } catch (error) {
      const detail = deps.errorText(error);
      deps.log(`skill adoption failed: ${detail}`);
      deps.showError(deps.texts.adoptionFailed(detail));
      return;
    }
    // The agent may need another turn to write the skill; the next idle tries again.
    if (adopted.length === 0) return;
    if (adoption === pending) adoption = null;
    deps.showSuccess(deps.texts.installed(adopted.join(', ')));
  }

  return { installSkill, adoptAfterTurn };
}
