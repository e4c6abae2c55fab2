import { ComputeBlock } from './ComputeBlock';
import { ModalBlock } from './ModalBlock';
import './RemoteSettings.css';

/** The settings section "Compute": remote machines and the Modal cloud. */
export function ComputeSettings() {
  return (
    <div className="settings-section">
      <ComputeBlock />
      <ModalBlock />
    </div>
  );
}

export default ComputeSettings;
