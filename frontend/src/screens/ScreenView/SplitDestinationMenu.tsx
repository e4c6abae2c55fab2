// The split buttons of a conversation pane: where the new pane's session will work — this
// conversation's folder, a new dated folder or one the user picks — or a terminal in the folder.
import { FolderOpen, FolderPlus, FolderSymlink, SquareTerminal } from 'lucide-react';
import type { ReactNode } from 'react';
import { useTranslation } from 'react-i18next';
import { pickFolder } from '../../bridge/commands';
import { runMode } from '../../bridge/runMode';
import { lastComponent } from '../../core/layoutGroups';
import { datedName } from '../../stores/sessionFields';
import { Menu, MenuItem, MenuLabel, MenuSeparator } from '../../ui/Menu/Menu';
import { Tooltip } from '../../ui/Tooltip/Tooltip';
import './SplitDestinationMenu.css';

export interface SplitDestinationMenuProps {
  folder: string | null;
  /** Splits with a new conversation pane whose session is created in `folder` (null: a new one). */
  onSplit: (folder: string | null) => void;
  onTerminal?: () => void;
  icon: ReactNode;
  label: string;
}

export function SplitDestinationMenu({
  folder,
  onSplit,
  onTerminal,
  icon,
  label,
}: SplitDestinationMenuProps) {
  const { t } = useTranslation('session');
  if (!runMode.desktopApp || (!folder && !onTerminal))
    return (
      <Tooltip label={label}>
        <button
          type="button"
          className="pane-toggle"
          aria-label={label}
          onClick={() => onSplit(null)}
        >
          {icon}
        </button>
      </Tooltip>
    );
  const name = folder ? lastComponent(folder.replace(/[/\\]+$/, '')) : '';
  return (
    <Menu
      align="end"
      trigger={
        <button type="button" className="pane-toggle" aria-label={label} title={label}>
          {icon}
        </button>
      }
    >
      <div className="split-destination">
        {folder && (
          <>
            <MenuLabel>{t('splitMenu.heading')}</MenuLabel>
            <MenuItem icon={<FolderOpen />} onSelect={() => onSplit(folder)}>
              {t('splitMenu.continueIn', { name: name || t('splitMenu.workspace') })}
            </MenuItem>
            <MenuItem icon={<FolderPlus />} onSelect={() => onSplit(null)}>
              <span className="split-destination__choice">
                {t('splitMenu.newFolder')}
                <span className="split-destination__hint">{datedName(new Date())}</span>
              </span>
            </MenuItem>
            <MenuItem
              icon={<FolderSymlink />}
              onSelect={() =>
                void pickFolder().then(
                  (picked) => picked && onSplit(picked),
                  () => undefined,
                )
              }
            >
              {t('splitMenu.chooseFolder')}
            </MenuItem>
          </>
        )}
        {onTerminal && (
          <>
            {folder && <MenuSeparator />}
            <MenuItem icon={<SquareTerminal />} onSelect={onTerminal}>
              {t('splitMenu.terminalHere')}
            </MenuItem>
          </>
        )}
      </div>
    </Menu>
  );
}
