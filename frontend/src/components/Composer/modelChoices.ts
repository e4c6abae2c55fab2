// Which models the composer's picker offers, in which order, and how a hosted model is marked.
import type { Provider } from '../../core/agentRecords';
import type { ModelAppearance } from '../../core/modelChoices';
import { HOSTED_PROVIDER } from '../../stores/catalog';

export type ModelTier = 'xsmall' | 'small' | 'medium' | 'large' | 'xlarge' | 'other';

export interface ModelOption {
  /** "provider/model", as the store pins and sends it. */
  key: string;
  name: string;
  /** Only for the hosted models, on the desktop. */
  tier?: ModelTier;
  /** The colour chosen in Settings, or the hosted model's tier colour. */
  color?: string;
  /** A colour the user chose, which the composer frame takes as its accent. */
  chosen?: boolean;
}

const TIER_COLORS: Record<ModelTier, string> = {
  xsmall: '#80f0a8',
  small: '#4dec85',
  medium: '#1fb958',
  large: '#1fc1a6',
  xlarge: '#1fc1e0',
  other: '#1fc1e0',
};

export function hostedTier(name: string): ModelTier {
  const lower = name.trim().toLowerCase();
  if (lower === 'flash' || lower === 'xsmall') return 'xsmall';
  if (lower === 'small' || lower === 'medium' || lower === 'large') return lower;
  if (lower === 'max' || lower === 'xlarge') return 'xlarge';
  return 'other';
}

/**
 * The models of every provider: on the desktop in the stored order (models the order does not
 * name keep their own order after it) and marked with tier and colour, elsewhere by name.
 */
export function offeredModels(
  providers: readonly Provider[],
  desktop: boolean,
  appearance: ModelAppearance,
): ModelOption[] {
  const all: ModelOption[] = providers.flatMap((provider) =>
    provider.models.map((model) => {
      const option: ModelOption = {
        key: `${provider.id}/${model.id}`,
        name: model.name || model.id,
      };
      if (!desktop) return option;
      const chosen = appearance.colors[option.key];
      if (provider.id === HOSTED_PROVIDER) {
        option.tier = hostedTier(option.name);
        option.color = chosen ?? TIER_COLORS[option.tier];
      } else if (chosen) option.color = chosen;
      if (chosen) option.chosen = true;
      return option;
    }),
  );
  if (!desktop) return all.sort((a, b) => a.name.localeCompare(b.name));
  const rank = new Map(appearance.order.map((key, index) => [key, index]));
  return all
    .map((option, index) => ({ option, index }))
    .sort(
      (a, b) =>
        (rank.get(a.option.key) ?? Infinity) - (rank.get(b.option.key) ?? Infinity) ||
        a.index - b.index,
    )
    .map(({ option }) => option);
}

/** The conversation's pinned model when it is offered, else the default model. */
export function currentModel(
  offered: readonly ModelOption[],
  pinned: string | undefined,
  defaultModel: string | null,
): ModelOption | undefined {
  return (
    offered.find((option) => option.key === pinned) ??
    offered.find((option) => option.key === defaultModel)
  );
}

/** Text on a background of this colour: white on dark colours, dark on light ones. */
export function inkOn(color: string): 'white' | 'dark' {
  const channel = (at: number) => parseInt(color.slice(at, at + 2), 16);
  const luminance = 0.2126 * channel(1) + 0.7152 * channel(3) + 0.0722 * channel(5);
  return luminance < 128 ? 'white' : 'dark';
}
