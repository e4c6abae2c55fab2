import './SshSignInDialog.css';
import { Eye, EyeOff } from 'lucide-react';
import { useEffect, useId, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { useSshStore } from '../../stores/ssh';
import { Button } from '../../ui/Button/Button';
import { Dialog } from '../../ui/Dialog/Dialog';
import { IconButton } from '../../ui/IconButton/IconButton';
import { Spinner } from '../../ui/Spinner/Spinner';

/** Asks for the password or one-time code an ssh connection waits for. */
export function SshSignInDialog() {
  const { t } = useTranslation('settings');
  const host = useSshStore((state) => state.dialogHost);
  const session = useSshStore((state) => (host ? state.sessions[host] : undefined));
  const submitting = useSshStore((state) => state.submitting);
  const [secret, setSecret] = useState('');

  const failed = session?.status === 'failed';
  const prompt = failed ? null : (session?.prompt ?? null);

  // A new prompt starts from an empty field.
  const [promptShown, setPromptShown] = useState(prompt);
  if (promptShown !== prompt) {
    setPromptShown(prompt);
    setSecret('');
  }

  if (!host) return null;
  const canContinue = !!prompt && !submitting && secret !== '';
  const send = () => {
    if (!canContinue) return;
    void useSshStore.getState().answer(secret);
    setSecret('');
  };
  const close = () => (failed ? useSshStore.getState().dismiss() : useSshStore.getState().cancel());

  return (
    <Dialog
      open
      onOpenChange={(open) => !open && close()}
      title={t('ssh.title', { host })}
      description={t('ssh.hint')}
      closeLabel={failed ? t('ssh.close') : t('ssh.cancel')}
      actions={
        <>
          <Button variant="ghost" onClick={close}>
            {failed ? t('ssh.close') : t('ssh.cancel')}
          </Button>
          {!failed && (
            <Button variant="primary" disabled={!canContinue} onClick={send}>
              {t('ssh.continue')}
            </Button>
          )}
        </>
      }
    >
      {session?.notice && <pre className="ssh-dialog__notice">{session.notice}</pre>}
      {failed ? (
        <p className="ssh-dialog__error" role="alert">
          {session.error || t('ssh.failed')}
        </p>
      ) : !prompt ? (
        <p className="ssh-dialog__connecting">
          <Spinner size={14} />
          {t('ssh.connecting')}
        </p>
      ) : (
        <SecretField
          key={`${host}\n${prompt}`}
          prompt={prompt}
          value={secret}
          disabled={submitting}
          onChange={setSecret}
          onEnter={send}
        />
      )}
      <p className="ssh-dialog__privacy">{t('ssh.privacy')}</p>
    </Dialog>
  );
}

/** The field of one prompt: hidden characters unless shown, focused when the prompt comes. */
function SecretField({
  prompt,
  value,
  disabled,
  onChange,
  onEnter,
}: {
  prompt: string;
  value: string;
  disabled: boolean;
  onChange: (value: string) => void;
  onEnter: () => void;
}) {
  const { t } = useTranslation('settings');
  const [visible, setVisible] = useState(false);
  const field = useRef<HTMLInputElement>(null);
  const fieldId = useId();
  useEffect(() => field.current?.focus(), []);
  return (
    <div className="text-input ssh-dialog__field">
      <label htmlFor={fieldId}>{prompt}</label>
      <div className="ssh-dialog__secret">
        <input
          ref={field}
          id={fieldId}
          type={visible ? 'text' : 'password'}
          value={value}
          autoComplete="off"
          spellCheck={false}
          autoCapitalize="off"
          autoCorrect="off"
          disabled={disabled}
          onChange={(event) => onChange(event.target.value)}
          onKeyDown={(event) => {
            if (event.key !== 'Enter') return;
            event.preventDefault();
            onEnter();
          }}
        />
        <IconButton
          size="sm"
          label={visible ? t('ssh.hide') : t('ssh.show')}
          icon={visible ? <EyeOff /> : <Eye />}
          pressed={visible}
          onClick={() => setVisible(!visible)}
        />
      </div>
    </div>
  );
}
