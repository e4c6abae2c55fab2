import { useState } from 'react';
import { useTranslation } from 'react-i18next';
import { openExternal, removeConfigEntry } from '../../bridge/commands';
import { typedMcpServer, type McpServerType } from '../../core/mcpServers';
import { SCIENCE_CONNECTORS, type ScienceConnector } from '../../core/scienceConnectors';
import { useConnectorSetupStore } from '../../stores/connectorSetup';
import { useSessionStore } from '../../stores/session';
import { showErrorToast, showSuccessToast } from '../../stores/toasts';
import { Button } from '../../ui/Button/Button';
import { Spinner } from '../../ui/Spinner/Spinner';
import { SettingsBlock, SettingsRow } from './SettingsBlocks';
import { StatusDot } from './StatusDot';
import { useAgentServers } from './useAgentServers';
import { useConfigChange } from './useConfigChange';

export default function ConnectorsSection() {
  const { t } = useTranslation('settings');
  const { ready, servers, jupyterInstalled, reload } = useAgentServers();
  const { busy, change } = useConfigChange();
  const jupyterBusy = useConnectorSetupStore((state) => state.jupyterBusy);
  const connectorId = useConnectorSetupStore((state) => state.connectorId);
  const line = useConnectorSetupStore((state) => state.line);

  if (!ready)
    return (
      <div className="settings-section">
        <SettingsBlock title={t('mcp.title')} hint={t('mcp.hint')}>
          <p className="settings-muted">{t('mcp.connect')}</p>
        </SettingsBlock>
      </div>
    );

  const configured = new Set(servers.map((server) => server.name));
  const offered = SCIENCE_CONNECTORS.filter((connector) => !configured.has(connector.id));
  const remove = (name: string) =>
    change(t('mcp.removeFailed'), async () => {
      await removeConfigEntry('mcp', name);
      await useSessionStore.getState().connectRetry();
      reload();
      showSuccessToast(t('mcp.removed', { name }));
    });

  return (
    <div className="settings-section">
      <SettingsBlock title={t('mcp.title')} hint={t('mcp.hint')}>
        {offered.map((connector) => (
          <CatalogueRow key={connector.id} connector={connector} pageBusy={busy} />
        ))}
        {!configured.has('jupyter') && (
          <SettingsRow title={t('mcp.jupyter.title')} hint={t('mcp.jupyter.hint')}>
            <Button
              size="sm"
              disabled={jupyterBusy || busy}
              onClick={() => void useConnectorSetupStore.getState().enableJupyter()}
            >
              {jupyterBusy && <Spinner />}
              {jupyterBusy
                ? t('mcp.settingUp')
                : jupyterInstalled
                  ? t('mcp.enable')
                  : t('mcp.jupyter.setUp')}
            </Button>
          </SettingsRow>
        )}
        {(jupyterBusy || connectorId) && (
          <p className="settings-progress" role="status">
            <Spinner />
            <span>{line ?? t('mcp.startingDownload')}</span>
          </p>
        )}
        {servers.map((server) => (
          <SettingsRow
            key={server.name}
            title={
              <span className="settings-inline">
                <StatusDot tone={server.tone} />
                {server.name}
              </span>
            }
            hint={
              <>
                <span>{`${server.type} · ${server.status}`}</span>
                {server.target && (
                  <span className="settings-path settings-block-line">{server.target}</span>
                )}
              </>
            }
          >
            <Button
              size="sm"
              variant="ghost"
              disabled={busy}
              aria-label={t('mcp.removeNamed', { name: server.name })}
              onClick={() => void remove(server.name)}
            >
              {t('mcp.remove')}
            </Button>
          </SettingsRow>
        ))}
        <AddServerForm busy={busy} change={change} reload={reload} />
      </SettingsBlock>
    </div>
  );
}

function CatalogueRow({ connector, pageBusy }: { connector: ScienceConnector; pageBusy: boolean }) {
  const { t } = useTranslation('settings');
  const connectorId = useConnectorSetupStore((state) => state.connectorId);
  const [key, setKey] = useState('');
  const needsKey = connector.type === 'local' && !!connector.key;
  const keyMissing = needsKey && !key.trim();
  const settingUp = connectorId === connector.id;
  const names = `mcp.catalogue.${connector.id}`;
  const source =
    connector.type === 'local' && connector.hasInstallNote
      ? `${connector.source} · ${t(`${names}.installNote`)}`
      : connector.source;
  const enable = () => {
    const typed = key;
    setKey('');
    void useConnectorSetupStore.getState().enableConnector(connector, typed);
  };
  return (
    <div className="settings-row settings-connector" data-connector={connector.id}>
      <div className="settings-row__text">
        <div className="settings-row__title settings-inline">
          {t(`${names}.label`)}
          <span className="settings-chip">{t(`${names}.discipline`)}</span>
          <span className="settings-chip">
            {connector.type === 'remote' ? t('mcp.official') : t('mcp.openSource')}
          </span>
        </div>
        <div className="settings-row__hint">{t(`${names}.description`)}</div>
        <div className="settings-row__hint settings-source">{source}</div>
        {connector.type === 'local' && connector.key && (
          <div className="settings-key">
            <input
              type="password"
              className="settings-input settings-mono"
              aria-label={connector.key.env}
              autoComplete="off"
              placeholder={`${connector.key.env} ${connector.key.required ? t('mcp.keyRequired') : t('mcp.keyFree')}`}
              value={key}
              onChange={(event) => setKey(event.target.value)}
            />
            <a
              href={connector.key.url}
              onClick={(event) => {
                event.preventDefault();
                openExternal(connector.key!.url);
              }}
            >
              {connector.key.required ? t('mcp.learnMore') : t('mcp.getKey')}
            </a>
          </div>
        )}
      </div>
      <div className="settings-row__control">
        <Button
          size="sm"
          disabled={!!connectorId || pageBusy || keyMissing}
          title={keyMissing ? t('mcp.keyFirst') : undefined}
          aria-label={t('mcp.enableNamed', { label: t(`${names}.label`) })}
          onClick={enable}
        >
          {settingUp && <Spinner />}
          {settingUp ? t('mcp.settingUp') : t('mcp.enable')}
        </Button>
      </div>
    </div>
  );
}

function AddServerForm({
  busy,
  change,
  reload,
}: {
  busy: boolean;
  change: ReturnType<typeof useConfigChange>['change'];
  reload: () => void;
}) {
  const { t } = useTranslation('settings');
  const [name, setName] = useState('');
  const [type, setType] = useState<McpServerType>('local');
  const [value, setValue] = useState('');
  const add = () => {
    const server = typedMcpServer(name, type, value);
    if (!server) {
      showErrorToast(t('mcp.add.required'));
      return;
    }
    void change(t('mcp.add.failed'), async () => {
      const client = useSessionStore.getState().agentClient();
      if (!client) throw new Error('the agent runtime is not connected');
      await client.addMcpServer(server.name, server.config);
      reload();
      showSuccessToast(t('mcp.add.added', { name: server.name }));
      setName('');
      setValue('');
    });
  };
  return (
    <form
      className="settings-subrow settings-add-server"
      onSubmit={(event) => {
        event.preventDefault();
        add();
      }}
    >
      <input
        className="settings-input"
        aria-label={t('mcp.add.name')}
        placeholder={t('mcp.add.name')}
        value={name}
        onChange={(event) => setName(event.target.value)}
      />
      <select
        className="settings-select"
        aria-label={t('mcp.add.type')}
        value={type}
        onChange={(event) => setType(event.target.value as McpServerType)}
      >
        <option value="local">local</option>
        <option value="remote">remote</option>
      </select>
      <input
        className="settings-input settings-mono settings-grow"
        aria-label={type === 'local' ? t('mcp.add.command') : t('mcp.add.url')}
        placeholder={type === 'local' ? t('mcp.add.command') : 'https://mcp.example.org/mcp'}
        value={value}
        spellCheck={false}
        onChange={(event) => setValue(event.target.value)}
      />
      <Button size="sm" type="submit" disabled={busy}>
        {t('mcp.add.submit')}
      </Button>
    </form>
  );
}
