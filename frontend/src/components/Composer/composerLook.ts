// What the composer shows for its content: whether it can send, its placeholder, its frame mode
// and the accent of the chosen model.
import type { AgentMode } from '../../agent/threadHistory';
import type { useComposerModels } from './useComposerModels';

export interface ComposerLook {
  canSend: boolean;
  placeholder: string | undefined;
  frame: 'shell' | 'command' | 'plan' | undefined;
  modelAccent: string | undefined;
}

export function composerLook(
  content: {
    disabled: boolean;
    chip: string | null;
    shell: boolean;
    text: string;
    attachmentCount: number;
    referenceCount: number;
  },
  props: { placeholder?: string; agentMode?: AgentMode; showModelPicker?: boolean },
  offered: ReturnType<typeof useComposerModels>,
  t: (key: string) => string,
): ComposerLook {
  const { disabled, chip, shell, text } = content;
  const { models, model } = offered;
  const canSend =
    !disabled &&
    (chip !== null ||
      (shell
        ? text.slice(1).trim() !== ''
        : text.trim() !== '' || content.attachmentCount > 0 || content.referenceCount > 0));
  const placeholder =
    chip !== null
      ? t('composer.placeholder.arguments')
      : shell
        ? t('composer.placeholder.shell')
        : props.placeholder;
  const frame = shell
    ? 'shell'
    : chip !== null
      ? 'command'
      : props.agentMode === 'plan'
        ? 'plan'
        : undefined;
  const modelAccent =
    props.showModelPicker && models.length > 1 && model?.chosen ? model.color : undefined;
  return { canSend, placeholder, frame, modelAccent };
}
