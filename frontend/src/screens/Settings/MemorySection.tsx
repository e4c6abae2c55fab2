import { Check } from 'lucide-react';
import { useEffect, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { errorText } from '../../bridge/channel';
import { getMemoryEnabled, readMemory, setMemoryEnabled, writeMemory } from '../../bridge/commands';
import { samePath } from '../../core/normalizedPath';
import { withImportMarker, withoutImportMarker } from '../../core/importMarker';
import { useSessionStore } from '../../stores/session';
import { showErrorToast } from '../../stores/toasts';
import { Button } from '../../ui/Button/Button';
import { Spinner } from '../../ui/Spinner/Spinner';
import { SettingsBlock, SettingsRow } from './SettingsBlocks';

const SAVED_MARK_MS = 2000;

export default function MemorySection() {
  const { t } = useTranslation('settings');
  const [enabled, setEnabled] = useState<boolean | null>(null);
  const [switching, setSwitching] = useState(false);
  const workspace = useSessionStore((state) => state.workspace);
  const project = useSessionStore((state) =>
    workspace ? state.projects.find((entry) => samePath(entry.path, workspace)) : undefined,
  );

  useEffect(() => {
    let current = true;
    void getMemoryEnabled()
      .then((value) => current && setEnabled(value))
      .catch((error: unknown) => showErrorToast(errorText(error)));
    return () => {
      current = false;
    };
  }, []);

  const toggle = async (next: boolean) => {
    setSwitching(true);
    try {
      await setMemoryEnabled(next);
      setEnabled(next);
      await useSessionStore.getState().connectRetry();
    } catch (error) {
      showErrorToast(errorText(error));
    } finally {
      setSwitching(false);
    }
  };

  const off = enabled === false;
  return (
    <div className="settings-section">
      <SettingsBlock title={t('memory.title')} hint={t('memory.hint')}>
        <SettingsRow
          title={
            <label className="settings-check">
              <input
                type="checkbox"
                checked={enabled ?? false}
                disabled={enabled === null || switching}
                onChange={(event) => void toggle(event.target.checked)}
              />
              {t('memory.apply')}
            </label>
          }
          hint={t('memory.applyHint')}
        >
          {switching && <Spinner />}
        </SettingsRow>
      </SettingsBlock>
      <SettingsBlock title={t('memory.global.title')} hint={t('memory.global.hint')}>
        <MemoryFile scope="global" directory={null} off={off} />
      </SettingsBlock>
      {project ? (
        <SettingsBlock
          title={t('memory.project.titleNamed', { name: project.name })}
          hint={t('memory.project.hint')}
        >
          <MemoryFile key={project.path} scope="project" directory={project.path} off={off} />
        </SettingsBlock>
      ) : (
        <SettingsBlock title={t('memory.project.title')} hint={t('memory.project.each')}>
          <p className="settings-muted">{t('memory.project.open')}</p>
        </SettingsBlock>
      )}
    </div>
  );
}

function MemoryFile({
  scope,
  directory,
  off,
}: {
  scope: 'global' | 'project';
  directory: string | null;
  off: boolean;
}) {
  const { t } = useTranslation('settings');
  const [saved, setSaved] = useState<string | null>(null);
  // The file's text as stored, import marker included.
  const [stored, setStored] = useState('');
  const [text, setText] = useState('');
  const [justSaved, setJustSaved] = useState(false);

  useEffect(() => {
    let current = true;
    void readMemory(scope, directory)
      .then((content) => {
        if (!current) return;
        setStored(content);
        setSaved(withoutImportMarker(content));
        setText(withoutImportMarker(content));
      })
      .catch((error: unknown) => showErrorToast(errorText(error)));
    return () => {
      current = false;
    };
  }, [scope, directory]);

  useEffect(() => {
    if (!justSaved) return;
    const timer = setTimeout(() => setJustSaved(false), SAVED_MARK_MS);
    return () => clearTimeout(timer);
  }, [justSaved]);

  const save = async () => {
    try {
      const kept = withImportMarker(text, stored);
      await writeMemory(scope, directory, kept);
      setStored(kept);
      setSaved(text);
      setJustSaved(true);
    } catch (error) {
      showErrorToast(errorText(error));
    }
  };

  return (
    <div className="settings-memory" data-off={off || undefined}>
      <textarea
        className="settings-textarea settings-mono"
        rows={8}
        value={text}
        aria-label={t(`memory.${scope}.title`)}
        placeholder={t('memory.placeholder')}
        disabled={saved === null}
        onChange={(event) => setText(event.target.value)}
      />
      {off && <p className="settings-muted">{t('memory.offNote')}</p>}
      <div className="settings-actions">
        {justSaved && (
          <span className="settings-saved">
            <Check size={14} aria-hidden />
            {t('memory.saved')}
          </span>
        )}
        <Button size="sm" disabled={saved === null || text === saved} onClick={() => void save()}>
          {t('memory.save')}
        </Button>
      </div>
    </div>
  );
}
