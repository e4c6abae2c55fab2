import { useTranslation } from 'react-i18next';
import { isSubagent, toolPermission, type AgentEntry } from '../../core/agentCatalog';
import { Button } from '../../ui/Button/Button';
import { Dialog } from '../../ui/Dialog/Dialog';

const PERMISSION_TEXT_KEYS = {
  allow: 'agents.permission.allow',
  ask: 'agents.permission.ask',
  deny: 'agents.permission.deny',
} as const;

/** One agent's settings, what each of its tools may do, and its instructions. */
export function AgentDetails({
  agent,
  model,
  onClose,
}: {
  agent: AgentEntry;
  model: string | null;
  onClose: () => void;
}) {
  const { t } = useTranslation('pages');
  const actionText = (action: string | null) =>
    action && action in PERMISSION_TEXT_KEYS
      ? t(PERMISSION_TEXT_KEYS[action as keyof typeof PERMISSION_TEXT_KEYS])
      : (action ?? t('agents.permission.none'));
  const facts: [string, string | number | null][] = [
    [
      t('agents.details.role'),
      isSubagent(agent) ? t('agents.role.subagent') : t('agents.role.primary'),
    ],
    [t('agents.details.model'), model],
    [t('agents.details.reasoning'), agent.variant || null],
    [t('agents.details.temperature'), agent.temperature],
    [t('agents.details.topP'), agent.topP],
    [t('agents.details.steps'), agent.steps],
  ];

  return (
    <Dialog
      open
      onOpenChange={(open) => !open && onClose()}
      title={agent.name}
      description={agent.description || undefined}
      closeLabel={t('agents.details.close')}
      size="lg"
      actions={
        <Button variant="primary" onClick={onClose}>
          {t('agents.details.close')}
        </Button>
      }
    >
      {agent.native && <span className="agent-details__badge">{t('agents.details.builtIn')}</span>}
      <dl className="agent-details__facts">
        {facts
          .filter(([, value]) => value !== null)
          .map(([label, value]) => (
            <div key={label}>
              <dt>{label}</dt>
              <dd>{value}</dd>
            </div>
          ))}
      </dl>
      {agent.toolIds.length > 0 && (
        <section className="agent-details__section">
          <h3>{t('agents.details.tools')}</h3>
          <ul className="agent-details__tools">
            {agent.toolIds.map((toolId) => {
              const permission = toolPermission(agent.permission, toolId);
              return (
                <li key={toolId} className="agent-details__tool">
                  <div className="agent-details__tool-head">
                    <code>{toolId}</code>
                    <span className="agent-details__chip" data-action={permission.action ?? 'none'}>
                      {actionText(permission.action)}
                    </span>
                  </div>
                  {permission.conditions.map((condition) => (
                    <p key={condition.pattern} className="agent-details__condition">
                      {t('agents.details.condition', {
                        action: actionText(condition.action),
                        pattern: condition.pattern,
                      })}
                    </p>
                  ))}
                </li>
              );
            })}
          </ul>
        </section>
      )}
      {agent.prompt && (
        <section className="agent-details__section">
          <h3>{t('agents.details.instructions')}</h3>
          <pre className="agent-details__prompt">{agent.prompt}</pre>
        </section>
      )}
    </Dialog>
  );
}
