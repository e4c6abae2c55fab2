// The composer's menus of the agent's mode (build or plan) and of how its actions are approved.
import { ClipboardList, Hammer, ShieldCheck, Zap } from 'lucide-react';
import { useTranslation } from 'react-i18next';
import type { AgentMode } from '../../agent/threadHistory';
import { Menu, MenuItem } from '../../ui/Menu/Menu';

export function AgentModeMenu(props: {
  agentMode: AgentMode;
  onAgentModeChange?: (mode: AgentMode) => void;
}) {
  const { t } = useTranslation('session');
  return (
    <Menu
      trigger={
        <button
          type="button"
          className="composer__mode"
          data-tour="composer-mode"
          data-plan={props.agentMode === 'plan' || undefined}
        >
          {props.agentMode === 'plan' ? <ClipboardList /> : <Hammer />}
          <span className="composer__mode-label">
            {t(`composer.agent.${props.agentMode}.label`)}
          </span>
        </button>
      }
    >
      <div className="composer__menu-title">{t('composer.agent.menuTitle')}</div>
      {(['build', 'plan'] as const).map((mode) => (
        <MenuItem
          key={mode}
          icon={mode === 'plan' ? <ClipboardList /> : <Hammer />}
          onSelect={() => mode !== props.agentMode && props.onAgentModeChange?.(mode)}
        >
          <span className="composer__menu-entry">
            <span>{t(`composer.agent.${mode}.label`)}</span>
            <span className="composer__menu-detail">{t(`composer.agent.${mode}.description`)}</span>
          </span>
        </MenuItem>
      ))}
    </Menu>
  );
}

export function ApprovalModeMenu(props: {
  approvalMode: 'approve' | 'full';
  onApprovalModeChange?: (mode: 'approve' | 'full') => void;
}) {
  const { t } = useTranslation('session');
  return (
    <Menu
      trigger={
        <button
          type="button"
          className="composer__mode"
          data-tour="composer-approval"
          data-full={props.approvalMode === 'full' || undefined}
        >
          {props.approvalMode === 'full' ? <Zap /> : <ShieldCheck />}
          <span className="composer__mode-label">
            {props.approvalMode === 'full'
              ? t('composer.approval.full.label')
              : t('composer.approval.approve.label')}
          </span>
        </button>
      }
    >
      <div className="composer__menu-title">{t('composer.approval.menuTitle')}</div>
      {(['approve', 'full'] as const).map((mode) => (
        <MenuItem
          key={mode}
          icon={mode === 'full' ? <Zap /> : <ShieldCheck />}
          onSelect={() => mode !== props.approvalMode && props.onApprovalModeChange?.(mode)}
        >
          <span className="composer__menu-entry">
            <span>{t(`composer.approval.${mode}.label`)}</span>
            <span className="composer__menu-detail">
              {t(`composer.approval.${mode}.description`)}
            </span>
          </span>
        </MenuItem>
      ))}
    </Menu>
  );
}
