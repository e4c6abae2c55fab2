import './StatusBar.css';
import { useTranslation } from 'react-i18next';
import { AwakeItem } from './AwakeItem';
import { HostsItem } from './HostsItem';
import { PortsItem } from './PortsItem';
import { ResourcesItem } from './ResourcesItem';
import { UsageItem } from './UsageItem';

/** The strip at the bottom of the main window: what the agents cost and what the machine does. */
export function StatusBar() {
  const { t } = useTranslation('nav');
  return (
    <footer className="status-bar" aria-label={t('statusBar.label')}>
      <UsageItem />
      <div className="status-bar__items">
        <AwakeItem />
        <ResourcesItem />
        <PortsItem />
        <HostsItem />
      </div>
    </footer>
  );
}
