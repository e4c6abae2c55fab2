// The composer's model picker: pins a model to the conversation and, on the desktop, sets the
// default model with the star of an entry.
import * as DropdownMenu from '@radix-ui/react-dropdown-menu';
import { Check, ChevronDown, Loader2, Star } from 'lucide-react';
import { useTranslation } from 'react-i18next';
import { runMode } from '../../bridge/runMode';
import { useSessionStore } from '../../stores/session';
import type { ModelOption } from './modelChoices';

export interface ModelPickerProps {
  offered: readonly ModelOption[];
  current: ModelOption | undefined;
  /** The conversation key the choice is pinned to. */
  conversationKey: string | undefined;
}

export function ModelPicker({ offered, current, conversationKey }: ModelPickerProps) {
  const { t } = useTranslation('session');
  const defaultModel = useSessionStore((state) => state.defaultModel);
  const changing = useSessionStore((state) => state.modelSwitching);
  const anyRunning = useSessionStore((state) => Object.keys(state.runningSessions).length > 0);
  const desktop = runMode.desktopApp;

  // A failed change is kept in the store's modelSwitchError; the picker just stays as it was.
  const setDefault = (model: string) =>
    void useSessionStore
      .getState()
      .setDefaultModel(model)
      .catch(() => undefined);

  const choose = (model: string) => {
    const store = useSessionStore.getState();
    if (conversationKey) store.setSessionModel(conversationKey, model);
    if ((!desktop || !conversationKey) && model !== store.defaultModel) setDefault(model);
  };

  return (
    <DropdownMenu.Root>
      <DropdownMenu.Trigger asChild>
        <button
          type="button"
          className="composer__model"
          aria-label={t('composer.model.aria')}
          disabled={changing || (!desktop && anyRunning)}
          data-tier={current?.tier}
          style={current?.color ? ({ '--model-color': current.color } as React.CSSProperties) : {}}
        >
          {changing ? (
            <Loader2 className="spin" />
          ) : (
            current?.color && <span className="composer__model-swatch" />
          )}
          <span className="composer__model-name">{current?.name ?? ''}</span>
          <ChevronDown />
        </button>
      </DropdownMenu.Trigger>
      <DropdownMenu.Portal>
        <DropdownMenu.Content
          className="menu composer__model-menu"
          align="end"
          side="top"
          sideOffset={6}
          collisionPadding={8}
        >
          {offered.map((option) => {
            const isDefault = option.key === defaultModel;
            return (
              <DropdownMenu.Item
                key={option.key}
                className="menu__item composer__model-entry"
                data-tier={option.tier}
                data-default={isDefault || undefined}
                style={
                  option.color ? ({ '--model-color': option.color } as React.CSSProperties) : {}
                }
                onSelect={() => choose(option.key)}
              >
                <span className="menu__icon">
                  {option.key === current?.key ? (
                    <Check />
                  ) : (
                    option.color && <span className="composer__model-swatch" />
                  )}
                </span>
                <span className="menu__text">{option.name}</span>
                {desktop && (
                  <button
                    type="button"
                    className="composer__model-star"
                    aria-label={t('composer.model.setDefault', { model: option.name })}
                    title={t('composer.model.setDefault', { model: option.name })}
                    aria-pressed={isDefault}
                    disabled={changing || anyRunning}
                    onPointerDown={(event) => event.stopPropagation()}
                    onClick={(event) => {
                      event.stopPropagation();
                      event.preventDefault();
                      if (!isDefault) setDefault(option.key);
                    }}
                  >
                    <Star />
                  </button>
                )}
              </DropdownMenu.Item>
            );
          })}
        </DropdownMenu.Content>
      </DropdownMenu.Portal>
    </DropdownMenu.Root>
  );
}
