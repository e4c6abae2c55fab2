// The sections of the settings page, in the order the sidebar lists them. A section's view is
// looked up by key in the page, so a new section is one row here and one entry there.

export type SettingsSectionKey =
  | 'general'
  | 'appearance'
  | 'models'
  | 'memory'
  | 'runtime'
  | 'connectors'
  | 'browser'
  | 'computer'
  | 'compute'
  | 'remote'
  | 'privacy';

export interface SettingsSection {
  key: SettingsSectionKey;
  desktopOnly: boolean;
}

export const SETTINGS_SECTIONS: readonly SettingsSection[] = [
  { key: 'general', desktopOnly: false },
  { key: 'appearance', desktopOnly: false },
  { key: 'models', desktopOnly: false },
  { key: 'memory', desktopOnly: true },
  { key: 'runtime', desktopOnly: true },
  { key: 'connectors', desktopOnly: true },
  { key: 'browser', desktopOnly: true },
  { key: 'computer', desktopOnly: true },
  { key: 'compute', desktopOnly: true },
  { key: 'remote', desktopOnly: true },
  { key: 'privacy', desktopOnly: false },
];

/** The route's section; anything missing or unknown is the general one. */
export function settingsSection(key: string | undefined): SettingsSection {
  return SETTINGS_SECTIONS.find((section) => section.key === key) ?? SETTINGS_SECTIONS[0]!;
}
