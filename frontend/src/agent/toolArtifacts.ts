// The file references that the agent's tool calls produce for the conversation and the inspector.
import { artifactOfToolCall, type ToolEvent } from './recordingRules';
import { asObject, asText } from '../core/jsonShape';
import { artifactCategory, codeLanguage, extensionOf, type ArtifactRef } from '../core/fileKinds';

type ToolCall = Pick<ToolEvent, 'tool' | 'status' | 'input'> & Partial<Pick<ToolEvent, 'callId'>>;

export function artifactFromToolCall(call: ToolCall): ArtifactRef | undefined {
  const found = artifactOfToolCall(call as ToolEvent);
  if (!found) return undefined;
  const notebook = call.tool.toLowerCase().includes('jupyter');
  const language = codeLanguage(found.fileName);
  return {
    kind: 'artifact',
    path: found.path,
    filename: found.fileName,
    artifact: notebook ? 'notebook' : artifactCategory(extensionOf(found.fileName)),
    tool: call.tool,
    ...(found.content !== undefined ? { content: found.content } : {}),
    ...(language !== undefined ? { language } : {}),
  };
}

export interface PresentedArtifact {
  ref: ArtifactRef;
  mode: 'inline' | 'panel';
  placement?: 'bottom' | 'right';
  target: 'current-screen' | 'new-screen' | 'new-session';
}

const nonBlank = (value: unknown) => {
  const text = asText(value);
  return text !== undefined && text.trim() !== '' ? text : undefined;
};

/** The agent asked to show a file, inline in its turn or in a panel. */
export function presentationFromToolCall(call: ToolCall): PresentedArtifact | undefined {
  if (call.tool !== 'present_artifact' || call.status !== 'success') return undefined;
  const input = asObject(call.input) ?? {};
  const path = nonBlank(input.path);
  const mode = input.display;
  if (path === undefined || (mode !== 'inline' && mode !== 'panel')) return undefined;
  const filename = path.split(/[/\\]/).pop() ?? '';
  const title = nonBlank(input.title);
  const language = codeLanguage(filename);
  const placement = input.placement;
  const target = input.target;
  return {
    ref: {
      kind: 'artifact',
      path,
      filename,
      artifact: artifactCategory(extensionOf(filename)),
      tool: 'present_artifact',
      ...(language !== undefined ? { language } : {}),
      presentation: {
        mode,
        requestId: call.callId ?? '',
        ...(title !== undefined ? { title } : {}),
      },
    },
    mode,
    ...(placement === 'bottom' || placement === 'right' ? { placement } : {}),
    target: target === 'new-screen' || target === 'new-session' ? target : 'current-screen',
  };
}
