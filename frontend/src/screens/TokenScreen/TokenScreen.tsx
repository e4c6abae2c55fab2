import '../SignInScreen/SignInScreen.css';
import { KeyRound } from 'lucide-react';
import { useState } from 'react';
import { useTranslation } from 'react-i18next';
import { gatewayOrigin, setGatewayToken } from '../../bridge/gateway';
import { Button } from '../../ui/Button/Button';
import { TextInput } from '../../ui/TextInput/TextInput';

/** In a browser, the gateway's access token stands where the desktop's sign-in would. */
export function TokenScreen({ onConnected }: { onConnected: () => void }) {
  const { t } = useTranslation('pages');
  const [token, setToken] = useState('');
  const [busy, setBusy] = useState(false);
  const [failed, setFailed] = useState(false);

  const connect = async () => {
    const trimmed = token.trim();
    if (!trimmed || busy) return;
    setBusy(true);
    setFailed(false);
    try {
      const answer = await fetch(gatewayOrigin() + '/v1/whoami', {
        headers: { Authorization: `Bearer ${trimmed}` },
      });
      if (!answer.ok) throw new Error(String(answer.status));
      setGatewayToken(trimmed);
      onConnected();
    } catch {
      setFailed(true);
    } finally {
      setBusy(false);
    }
  };

  return (
    <main className="sign-in">
      <form
        className="sign-in__card"
        aria-labelledby="token-title"
        onSubmit={(event) => {
          event.preventDefault();
          void connect();
        }}
      >
        <KeyRound className="sign-in__mark" aria-hidden />
        <h1 id="token-title">{t('token.title')}</h1>
        <p className="sign-in__text">{t('token.text')}</p>
        <TextInput
          label={t('token.field')}
          type="password"
          autoComplete="off"
          value={token}
          onChange={(event) => setToken(event.target.value)}
        />
        {failed && (
          <p className="sign-in__message" role="alert">
            {t('token.failed')}
          </p>
        )}
        <Button type="submit" variant="primary" disabled={busy || token.trim() === ''}>
          {t('token.connect')}
        </Button>
      </form>
    </main>
  );
}
