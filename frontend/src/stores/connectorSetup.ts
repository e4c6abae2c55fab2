// The long set-up tasks of the connectors and the browser control: kept here rather than in the
// settings page so that their progress survives leaving the page. The shell subscribes the store to
// the back end's progress lines once per page.
import { create } from 'zustand';
import { onSetupProgress } from '../bridge/commands';

export interface ConnectorSetupState {
  jupyterBusy: boolean;
  connectorId: string | null;
  /** The latest progress line of the set-up that runs. */
  line: string | null;
  browserBusy: boolean;
  /** Raised at the end of every set-up; the settings page reloads its data when it changes. */
  generation: number;
  /** Subscribes to the progress lines; answers the unsubscribe function. */
  listen: () => () => void;
}

export const useConnectorSetupStore = create<ConnectorSetupState>()((set) => ({
  jupyterBusy: false,
  connectorId: null,
  line: null,
  browserBusy: false,
  generation: 0,
  listen: () => onSetupProgress(({ line }) => set({ line })),
}));
