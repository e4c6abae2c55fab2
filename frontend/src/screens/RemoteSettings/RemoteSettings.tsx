import { CliShimBlock } from './CliShimBlock';
import { RemoteAccessBlock } from './RemoteAccessBlock';
import './RemoteSettings.css';

/** The settings section "Remote Access": the gateway and the terminal command. */
export function RemoteSettings() {
  return (
    <div className="settings-section">
      <RemoteAccessBlock />
      <CliShimBlock />
    </div>
  );
}

export default RemoteSettings;
