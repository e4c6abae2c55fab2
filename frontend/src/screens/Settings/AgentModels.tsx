import { useEffect, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import type { Provider } from '../../core/agentRecords';
import { errorText } from '../../bridge/channel';
import {
  getAgentModels,
  getAgentVariants,
  setAgentModel,
  setAgentVariant,
} from '../../bridge/commands';
import {
  availableModelEntries,
  modelOffers,
  offeredVariants,
  variantLabel,
  variantsToClear,
  type ModelEntry,
} from '../../core/modelChoices';
import { useSessionStore } from '../../stores/session';
import { showErrorToast } from '../../stores/toasts';
import { Spinner } from '../../ui/Spinner/Spinner';
import { isObject } from '../../core/jsonShape';

const WORKBENCH_AGENTS = ['title', 'summary', 'compaction'] as const;

type Texts = Record<string, string>;

function textMap(value: unknown): Texts {
  if (!isObject(value)) return {};
  return Object.fromEntries(
    Object.entries(value).filter(
      (entry): entry is [string, string] => typeof entry[1] === 'string',
    ),
  );
}

function without(texts: Texts, key: string): Texts {
  const next = { ...texts };
  delete next[key];
  return next;
}

interface AgentRow {
  name: string;
  description: string;
}

function catalogueAgents(agents: unknown[]): AgentRow[] {
  return agents.flatMap((agent) => {
    if (!isObject(agent)) return [];
    const { name, description } = agent as { name?: unknown; description?: unknown };
    return typeof name === 'string'
      ? [{ name, description: typeof description === 'string' ? description : '' }]
      : [];
  });
}

/** The model and reasoning effort each agent runs on, unless a conversation picks its own. */
export function AgentModels({ providers }: { providers: Provider[] }) {
  const { t } = useTranslation('settings');
  const agents = useSessionStore((state) => state.agents);
  const defaultModel = useSessionStore((state) => state.defaultModel);
  const [models, setModels] = useState<Texts | null>(null);
  const [variants, setVariants] = useState<Texts | null>(null);
  const [changing, setChanging] = useState<string | null>(null);
  const entries = availableModelEntries(providers);

  useEffect(() => {
    void Promise.all([getAgentModels(), getAgentVariants()])
      .then(([readModels, readVariants]) => {
        setModels(textMap(readModels));
        setVariants(textMap(readVariants));
      })
      .catch((error: unknown) => showErrorToast(errorText(error)));
  }, []);

  // Efforts the agent's model no longer offers are dropped once both readings are in.
  const cleared = useRef(new Set<string>());
  useEffect(() => {
    if (!models || !variants || entries.length === 0) return;
    for (const agent of variantsToClear(variants, models, defaultModel, entries)) {
      if (cleared.current.has(agent)) continue;
      cleared.current.add(agent);
      void setAgentVariant(agent, '')
        .then(() => setVariants((known) => known && without(known, agent)))
        .catch(() => undefined);
    }
    // Entries are rebuilt every render from the providers.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [models, variants, providers, defaultModel]);

  if (entries.length === 0)
    return <p className="settings-muted">{t('models.perAgent.noModels')}</p>;
  if (!models || !variants) return <Spinner />;

  const change = async (agent: string, work: () => Promise<void>) => {
    setChanging(agent);
    try {
      await useSessionStore.getState().reloadRuntimeConfig(work);
    } catch (error) {
      showErrorToast(`${t('models.perAgent.failed')}: ${errorText(error)}`);
    } finally {
      setChanging(null);
    }
  };
  const chooseModel = (agent: string, key: string) =>
    change(agent, async () => {
      await setAgentModel(agent, key);
      setModels((known) => ({ ...known, [agent]: key }));
      const variant = variants[agent];
      if (variant && !modelOffers(key || defaultModel, variant, entries)) {
        await setAgentVariant(agent, '');
        setVariants((known) => known && without(known, agent));
      }
    });
  const chooseVariant = (agent: string, variant: string) =>
    change(agent, async () => {
      await setAgentVariant(agent, variant);
      setVariants((known) => ({ ...known, [agent]: variant }));
    });

  const listed = catalogueAgents(agents);
  const workbench = WORKBENCH_AGENTS.filter((name) => !listed.some((agent) => agent.name === name));
  const row = (agent: string, description: string) => (
    <AgentRowView
      key={agent}
      agent={agent}
      description={description}
      configured={models[agent] ?? ''}
      variant={variants[agent] ?? ''}
      offered={offeredVariants(agent, models, defaultModel, entries) ?? []}
      entries={entries}
      disabled={changing !== null}
      busy={changing === agent}
      onModel={(key) => void chooseModel(agent, key)}
      onVariant={(value) => void chooseVariant(agent, value)}
    />
  );
  return (
    <div className="agent-models">
      <h3 className="agent-models__group">{t('models.perAgent.talkTitle')}</h3>
      <p className="settings-block__hint">{t('models.perAgent.talkHint')}</p>
      {listed.map((agent) => row(agent.name, agent.description))}
      {workbench.length > 0 && (
        <>
          <h3 className="agent-models__group">{t('models.perAgent.workbenchTitle')}</h3>
          <p className="settings-block__hint">{t('models.perAgent.workbenchHint')}</p>
          {workbench.map((name) => row(name, t(`models.perAgent.workbench.${name}`)))}
        </>
      )}
    </div>
  );
}

function AgentRowView({
  agent,
  description,
  configured,
  variant,
  offered,
  entries,
  disabled,
  busy,
  onModel,
  onVariant,
}: {
  agent: string;
  description: string;
  configured: string;
  variant: string;
  offered: string[];
  entries: ModelEntry[];
  disabled: boolean;
  busy: boolean;
  onModel: (key: string) => void;
  onVariant: (variant: string) => void;
}) {
  const { t } = useTranslation('settings');
  const groups = [...new Set(entries.map((entry) => entry.providerId))].map((id) =>
    entries.filter((entry) => entry.providerId === id),
  );
  const lost = configured !== '' && !entries.some((entry) => entry.key === configured);
  return (
    <div className="settings-row">
      <div className="settings-row__text">
        <div className="settings-row__title">{agent}</div>
        {description && <div className="settings-row__hint">{description}</div>}
      </div>
      <div className="settings-row__control">
        {busy && <Spinner />}
        <select
          className="settings-select"
          aria-label={t('models.perAgent.modelFor', { agent })}
          value={configured}
          disabled={disabled}
          onChange={(event) => onModel(event.target.value)}
        >
          <option value="">{t('models.perAgent.followDefault')}</option>
          {lost && (
            <option value={configured}>
              {t('models.perAgent.noLongerServed', { model: configured })}
            </option>
          )}
          {groups.map((group) => (
            <optgroup key={group[0]!.providerId} label={group[0]!.providerName}>
              {group.map((entry) => (
                <option key={entry.key} value={entry.key}>
                  {entry.modelName}
                </option>
              ))}
            </optgroup>
          ))}
        </select>
        {offered.length > 0 && (
          <select
            className="settings-select"
            aria-label={t('models.perAgent.effortFor', { agent })}
            value={offered.includes(variant) ? variant : ''}
            disabled={disabled}
            onChange={(event) => onVariant(event.target.value)}
          >
            <option value="">{t('models.perAgent.defaultEffort')}</option>
            {offered.map((value) => (
              <option key={value} value={value}>
                {variantLabel(value)}
              </option>
            ))}
          </select>
        )}
      </div>
    </div>
  );
}
