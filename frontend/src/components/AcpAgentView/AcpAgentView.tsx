// A conversation with an outside ACP agent over its client and transport (acp/); no screen mounts it
// yet, and the agents' settings keep their list (acp/agents.ts) for it.
import { Bot, Check, CheckCheck, SendHorizontal, Wrench, X } from 'lucide-react';
import { useEffect, useState } from 'react';
import { useTranslation } from 'react-i18next';
import type { AgentStatus } from '../../agent/agentConnection';
import type { AcpAgentClient } from '../../acp/client';
import { foldEvent, type ThreadItem } from '../../acp/thread';
import { Button } from '../../ui/Button/Button';
import './AcpAgentView.css';

/** One conversation with an ACP agent: its messages, tool calls and permission questions. */
export function AcpAgentView({ client, sessionId }: { client: AcpAgentClient; sessionId: string }) {
  const { t } = useTranslation('session');
  const [items, setItems] = useState<ThreadItem[]>([]);
  const [status, setStatus] = useState<AgentStatus>(client.getStatus());
  const [busy, setBusy] = useState(false);
  const [draft, setDraft] = useState('');

  useEffect(() => {
    const stopEvents = client.onEvent((event) => {
      if (event.sessionId !== sessionId && event.sessionId !== '') return;
      if (event.type === 'session.idle') setBusy(false);
      setItems((current) => foldEvent(current, event));
    });
    const stopStatus = client.onStatus(setStatus);
    return () => {
      stopEvents();
      stopStatus();
    };
  }, [client, sessionId]);

  const send = () => {
    const text = draft.trim();
    if (!text || busy) return;
    setItems((current) => [...current, { kind: 'user', key: `user:${current.length}`, text }]);
    setDraft('');
    setBusy(true);
    void client.sendPrompt(sessionId, text);
  };

  return (
    <section className="acp-view" aria-label={client.name}>
      <header className="acp-view__header">
        <Bot className="acp-view__icon" />
        <span className="acp-view__name">{client.name}</span>
        <span className="acp-view__status" data-status={status}>
          {t(`acp.status.${status}`)}
        </span>
      </header>
      <div className="acp-view__thread">
        {items.length === 0 && <p className="acp-view__empty">{t('acp.empty')}</p>}
        {items.map((item) => (
          <Item
            key={item.key}
            item={item}
            onReply={(id, reply) => client.replyPermission(id, reply)}
          />
        ))}
      </div>
      <form
        className="acp-view__composer"
        onSubmit={(event) => {
          event.preventDefault();
          send();
        }}
      >
        <textarea
          className="acp-view__input"
          aria-label={t('acp.placeholder')}
          placeholder={t('acp.placeholder')}
          value={draft}
          rows={2}
          onChange={(event) => setDraft(event.target.value)}
          onKeyDown={(event) => {
            if (event.key === 'Enter' && !event.shiftKey) {
              event.preventDefault();
              send();
            }
          }}
        />
        <Button
          type="submit"
          variant="primary"
          icon={<SendHorizontal />}
          disabled={busy || status !== 'ready'}
        >
          {t('acp.send')}
        </Button>
      </form>
    </section>
  );
}

function Item({
  item,
  onReply,
}: {
  item: ThreadItem;
  onReply: (requestId: string, reply: string) => void;
}) {
  const { t } = useTranslation('session');
  switch (item.kind) {
    case 'user':
      return <p className="acp-view__user">{item.text}</p>;
    case 'text':
      return (
        <p className={`acp-view__text${item.reasoning ? ' acp-view__text--reasoning' : ''}`}>
          {item.text}
        </p>
      );
    case 'tool':
      return (
        <div className="acp-view__tool" data-status={item.status}>
          <Wrench />
          <span className="acp-view__tool-name">{item.title ?? item.tool}</span>
          {item.output && <code className="acp-view__tool-output">{item.output}</code>}
        </div>
      );
    case 'error':
      return (
        <p className="acp-view__error" role="alert">
          {item.text}
        </p>
      );
    case 'permission':
      return (
        <div className="acp-view__permission" role="group" aria-label={t('acp.permission.title')}>
          <p className="acp-view__permission-title">
            {t('acp.permission.asks', { action: item.action })}
          </p>
          {item.resources.map((resource) => (
            <code key={String(resource)} className="acp-view__resource">
              {String(resource)}
            </code>
          ))}
          {item.open ? (
            <div className="acp-view__permission-actions">
              <Button
                size="sm"
                variant="secondary"
                icon={<X />}
                onClick={() => onReply(item.requestId, 'reject')}
              >
                {t('acp.permission.reject')}
              </Button>
              <Button
                size="sm"
                variant="secondary"
                icon={<CheckCheck />}
                onClick={() => onReply(item.requestId, 'always')}
              >
                {t('acp.permission.always')}
              </Button>
              <Button
                size="sm"
                variant="primary"
                icon={<Check />}
                onClick={() => onReply(item.requestId, 'once')}
              >
                {t('acp.permission.once')}
              </Button>
            </div>
          ) : (
            <p className="acp-view__answered">{t('acp.permission.answered')}</p>
          )}
        </div>
      );
  }
}
