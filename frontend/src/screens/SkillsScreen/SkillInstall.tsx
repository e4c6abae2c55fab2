import { Plus } from 'lucide-react';
import { useState } from 'react';
import { useTranslation } from 'react-i18next';
import { useNavigate } from 'react-router';
import { useSessionStore } from '../../stores/session';
import { Button } from '../../ui/Button/Button';
import { Tooltip } from '../../ui/Tooltip/Tooltip';

/** Installs a skill from a pasted skill file, or asks the agent to make one from a link or text. */
export function SkillInstall({ connected }: { connected: boolean }) {
  const { t } = useTranslation('pages');
  const navigate = useNavigate();
  const [open, setOpen] = useState(false);
  const [text, setText] = useState('');
  const [running, setRunning] = useState(false);

  if (!open) {
    const button = (
      <Button variant="primary" icon={<Plus />} disabled={!connected} onClick={() => setOpen(true)}>
        {t('skills.install.open')}
      </Button>
    );
    return (
      <div className="catalog__actions">
        {connected ? (
          button
        ) : (
          <Tooltip label={t('skills.install.notConnected')}>
            {/* A disabled button gets no pointer events, so its wrapper carries the tooltip. */}
            <span tabIndex={0}>{button}</span>
          </Tooltip>
        )}
      </div>
    );
  }

  const install = async () => {
    setRunning(true);
    try {
      const result = await useSessionStore.getState().installSkill(text.trim());
      if (!result) return;
      setText('');
      setOpen(false);
      if (result.kind === 'session') void navigate(`/live/${result.id}`);
    } finally {
      setRunning(false);
    }
  };

  return (
    <div className="skill-install">
      <textarea
        rows={3}
        value={text}
        placeholder={t('skills.install.placeholder')}
        aria-label={t('skills.install.placeholder')}
        autoFocus
        onChange={(event) => setText(event.target.value)}
      />
      <div className="skill-install__buttons">
        <Button variant="ghost" onClick={() => setOpen(false)}>
          {t('skills.install.cancel')}
        </Button>
        <Button
          variant="primary"
          disabled={!connected || running || text.trim() === ''}
          onClick={() => void install()}
        >
          {running ? t('skills.install.starting') : t('skills.install.submit')}
        </Button>
      </div>
      <p className="skill-install__hint">{t('skills.install.hint')}</p>
    </div>
  );
}
