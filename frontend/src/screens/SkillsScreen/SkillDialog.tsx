import { useEffect, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { errorText } from '../../bridge/channel';
import { readSkillMarkdown, saveSkillMarkdown } from '../../bridge/commands';
import type { SkillEntry } from '../../core/skillCatalog';
import { useSessionStore } from '../../stores/session';
import { Button } from '../../ui/Button/Button';
import { Dialog } from '../../ui/Dialog/Dialog';
import { Tooltip } from '../../ui/Tooltip/Tooltip';

type Loaded =
  | { state: 'loading' }
  | { state: 'failed'; error: string }
  | { state: 'loaded'; original: string; editable: boolean };

/** A skill's file: read it, and edit and save it where the file may be written. */
export function SkillDialog({ skill, onClose }: { skill: SkillEntry; onClose: () => void }) {
  const { t } = useTranslation('pages');
  const [loaded, setLoaded] = useState<Loaded>({ state: 'loading' });
  const [text, setText] = useState('');
  const [saving, setSaving] = useState(false);
  const [saveError, setSaveError] = useState<string | null>(null);

  useEffect(() => {
    let current = true;
    readSkillMarkdown(skill.location).then(
      (answer) => {
        if (!current) return;
        setLoaded({ state: 'loaded', original: answer.content, editable: answer.editable });
        setText(answer.content);
      },
      (error: unknown) => {
        if (current) setLoaded({ state: 'failed', error: errorText(error) });
      },
    );
    return () => {
      current = false;
    };
  }, [skill.location]);

  const close = () => {
    if (!saving) onClose();
  };

  const save = async () => {
    setSaving(true);
    setSaveError(null);
    try {
      await saveSkillMarkdown(skill.location, text);
    } catch (error) {
      setSaveError(errorText(error));
      setSaving(false);
      return;
    }
    // The agent reads skills when it starts: it picks up the edit only after a reconnect.
    const session = useSessionStore.getState();
    await session.connectRetry();
    await session.loadCatalog();
    setSaving(false);
    onClose();
  };

  const editable = loaded.state === 'loaded' && loaded.editable;
  const actions = (
    <>
      <Button variant="ghost" disabled={saving} onClick={close}>
        {t('skills.dialog.cancel')}
      </Button>
      {editable && (
        <Button
          variant="primary"
          disabled={saving || text === loaded.original}
          onClick={() => void save()}
        >
          {saving ? t('skills.dialog.saving') : t('skills.dialog.save')}
        </Button>
      )}
    </>
  );

  return (
    <Dialog
      open
      onOpenChange={(open) => !open && close()}
      title={skill.name}
      closeLabel={t('skills.dialog.close')}
      size="lg"
      actions={actions}
    >
      <div className="skill-dialog__meta">
        <Tooltip label={skill.location}>
          <code className="skill-dialog__location" tabIndex={-1}>
            {skill.location}
          </code>
        </Tooltip>
        {loaded.state === 'loaded' && !loaded.editable && (
          <span className="skill-dialog__badge">{t('skills.dialog.readOnly')}</span>
        )}
      </div>
      {loaded.state === 'loading' && (
        <p className="skill-dialog__status">{t('skills.dialog.loading')}</p>
      )}
      {loaded.state === 'failed' && <p className="skill-dialog__error">{loaded.error}</p>}
      {loaded.state === 'loaded' && (
        <textarea
          className="skill-dialog__text"
          aria-label={t('skills.dialog.contents')}
          value={text}
          readOnly={!loaded.editable || saving}
          spellCheck={false}
          onChange={(event) => setText(event.target.value)}
        />
      )}
      {saveError && <p className="skill-dialog__error">{saveError}</p>}
    </Dialog>
  );
}
