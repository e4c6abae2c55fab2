import '../../components/CatalogScreen/CatalogScreen.css';
import './AgentsScreen.css';
import { Bot, Plus } from 'lucide-react';
import { useMemo, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { useNavigate } from 'react-router';
import { runMode } from '../../bridge/runMode';
import {
  agentEntries,
  agentModelText,
  isSubagent,
  STARTABLE_AGENTS,
  visibleAgents,
  type AgentEntry,
  type AgentScope,
} from '../../core/agentCatalog';
import { useCatalogWhenReady } from '../../hooks/useCatalogWhenReady';
import { useNarrowLayout } from '../../hooks/useNarrowLayout';
import { useSessionStore } from '../../stores/session';
import { newConversation } from '../../stores/shellActions';
import { Button } from '../../ui/Button/Button';
import { CatalogToolbar } from '../../components/CatalogScreen/CatalogToolbar';
import { AgentDetails } from './AgentDetails';

const SCOPES: AgentScope[] = ['all', 'primary', 'subagent'];
const startable = (name: string): name is (typeof STARTABLE_AGENTS)[number] =>
  (STARTABLE_AGENTS as readonly string[]).includes(name);

/** The agent's agents with their role and model; build and plan can start a conversation. */
export default function AgentsScreen() {
  const { t } = useTranslation('pages');
  const connected = useCatalogWhenReady();
  const records = useSessionStore((state) =>
    state.catalogAgents.length > 0 ? state.catalogAgents : state.agents,
  );
  const configured = useSessionStore((state) => state.agentModels);
  const canStart = useSessionStore(
    (state) =>
      state.status === 'ready' &&
      state.runtimeKind !== 'acp' &&
      !(runMode.browserMode && state.webReadOnly),
  );
  const narrow = useNarrowLayout();
  const navigate = useNavigate();
  const [query, setQuery] = useState('');
  const [scope, setScope] = useState<AgentScope>('all');
  const [opened, setOpened] = useState<AgentEntry | null>(null);

  const all = useMemo(() => agentEntries(records), [records]);
  const agents = useMemo(() => visibleAgents(all, scope, query), [all, scope, query]);

  const start = (mode: (typeof STARTABLE_AGENTS)[number]) => {
    const key = newConversation((path) => void navigate(path), narrow);
    useSessionStore.getState().setAgentMode(mode, key);
  };

  const emptyText = () => {
    if (query.trim()) return t('agents.noMatch', { query: query.trim() });
    return t('agents.emptyScope');
  };

  const list = () => {
    if (!connected) return <p className="catalog__empty">{t('agents.notConnected')}</p>;
    if (all.length === 0) return <p className="catalog__empty">{t('agents.noAgents')}</p>;
    return (
      <>
        <CatalogToolbar
          searchLabel={t('agents.search')}
          query={query}
          onQuery={setQuery}
          scopeLabel={t('agents.scopeLabel')}
          scope={scope}
          scopes={SCOPES.map((value) => ({ value, label: t(`agents.scope.${value}`) }))}
          onScope={setScope}
        />
        {agents.length === 0 ? (
          <p className="catalog__empty">{emptyText()}</p>
        ) : (
          <div className="catalog__table">
            {!narrow && (
              <div className="catalog__header" aria-hidden>
                <span>{t('agents.columns.name')}</span>
                <span>{t('agents.columns.role')}</span>
                <span>{t('agents.columns.model')}</span>
              </div>
            )}
            <ul className="catalog__rows" aria-label={t('agents.title')}>
              {agents.map((agent) => (
                <li key={agent.name} className="catalog__row">
                  <button
                    type="button"
                    className="catalog__name"
                    aria-label={t('agents.viewDetails', { name: agent.name })}
                    onClick={() => setOpened(agent)}
                  >
                    <span className="catalog__icon">
                      <Bot aria-hidden />
                    </span>
                    <span className="catalog__text">
                      <span className="catalog__title">{agent.name}</span>
                      {agent.description && (
                        <span className="catalog__detail">{agent.description}</span>
                      )}
                    </span>
                  </button>
                  {!narrow && (
                    <>
                      <span className="catalog__cell">
                        {isSubagent(agent) ? t('agents.role.subagent') : t('agents.role.primary')}
                      </span>
                      <span className="catalog__cell agents-screen__model">
                        {agentModelText(agent, configured) ?? t('agents.noModel')}
                      </span>
                    </>
                  )}
                  <span className="agents-screen__use">
                    {canStart && startable(agent.name) && (
                      <Button
                        size="sm"
                        aria-label={t('agents.useTitle', { name: agent.name })}
                        title={t('agents.useTitle', { name: agent.name })}
                        onClick={() => start(agent.name as (typeof STARTABLE_AGENTS)[number])}
                      >
                        {t('agents.use')}
                      </Button>
                    )}
                  </span>
                </li>
              ))}
            </ul>
            <p className="catalog__footer">{t('agents.count', { count: agents.length })}</p>
          </div>
        )}
      </>
    );
  };

  return (
    <main className="catalog agents-screen" data-narrow={narrow || undefined}>
      <header className="catalog__head">
        <div>
          <h1>{t('agents.heading')}</h1>
          <p className="catalog__subtitle">{t('agents.subtitle')}</p>
        </div>
        <div className="agents-screen__create">
          <Button icon={<Plus />} disabled aria-describedby="agents-create-later">
            {t('agents.create')}
            <span className="agents-screen__soon">{t('agents.comingSoon')}</span>
          </Button>
          <p id="agents-create-later" className="catalog__note">
            {t('agents.createLater')}
          </p>
        </div>
      </header>
      {list()}
      {opened && (
        <AgentDetails
          agent={opened}
          model={agentModelText(opened, configured)}
          onClose={() => setOpened(null)}
        />
      )}
    </main>
  );
}
