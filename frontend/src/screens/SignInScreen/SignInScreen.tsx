import './SignInScreen.css';
import { ExternalLink, LogIn } from 'lucide-react';
import { useEffect, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { errorText } from '../../bridge/channel';
import { openExternal, tamsuDevicePoll, tamsuDeviceStart } from '../../bridge/commands';
import {
  pollDeviceCode,
  readDeviceCode,
  unreachableReason,
  type DeviceCode,
} from '../../core/deviceSignIn';
import { useSignInStore } from '../../stores/signIn';
import { Button } from '../../ui/Button/Button';
import { BrandMark } from '../../components/BrandMark/BrandMark';
import { Spinner } from '../../ui/Spinner/Spinner';

const sleep = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));
const reason = (error: unknown) => unreachableReason(errorText(error));

/** Until the user has confirmed this computer in the browser, the application shows only this. */
export function SignInScreen() {
  const { t } = useTranslation('pages');
  const notice = useSignInStore((state) => state.notice);
  const [message, setMessage] = useState<string | null>(notice);
  const [code, setCode] = useState<DeviceCode | null>(null);
  const [starting, setStarting] = useState(false);
  // Each attempt has a number; a polling loop stops once its number is no longer the current one.
  const attempt = useRef(0);

  useEffect(
    () => () => {
      attempt.current++;
    },
    [],
  );

  const start = async () => {
    setMessage(null);
    const mine = ++attempt.current;
    const isCurrent = () => attempt.current === mine;
    setStarting(true);
    let started: DeviceCode | null;
    try {
      started = readDeviceCode(await tamsuDeviceStart());
      if (!started) throw new Error(t('signIn.badAnswer'));
    } catch (error) {
      if (isCurrent()) setMessage(t('signIn.unreachable', { message: reason(error) }));
      return;
    } finally {
      if (isCurrent()) setStarting(false);
    }
    if (!isCurrent()) return;
    setCode(started);
    openExternal(started.verification_uri_complete);
    const end = await pollDeviceCode(started, {
      poll: (deviceCode) => tamsuDevicePoll(deviceCode),
      sleep,
      now: () => Date.now(),
      isCurrent,
      onFailure: (error) => setMessage(t('signIn.unreachable', { message: reason(error) })),
    });
    if (end === 'stopped') return;
    if (end === 'granted') {
      await useSignInStore.getState().signedIn();
      return;
    }
    setCode(null);
    setMessage(t(end === 'expired' ? 'signIn.expired' : 'signIn.refused'));
  };

  return (
    <main className="sign-in">
      <section className="sign-in__card" aria-labelledby="sign-in-title">
        <BrandMark className="sign-in__mark" />
        <h1 id="sign-in-title">{t('signIn.title')}</h1>
        <p className="sign-in__text">{t('signIn.text')}</p>
        {code ? (
          <div className="sign-in__code-block">
            <p>{t('signIn.checkCode')}</p>
            <output className="sign-in__code" aria-label={t('signIn.codeLabel')}>
              {code.user_code}
            </output>
            {/* For a browser that did not open, or one on another device. */}
            <p>{t('signIn.address')}</p>
            <code className="sign-in__address">{code.verification_uri_complete}</code>
            <p className="sign-in__waiting" role="status">
              <Spinner />
              {t('signIn.waiting')}
            </p>
            <Button
              variant="ghost"
              icon={<ExternalLink />}
              onClick={() => openExternal(code.verification_uri_complete)}
            >
              {t('signIn.openAgain')}
            </Button>
          </div>
        ) : (
          <Button
            variant="primary"
            icon={<LogIn />}
            disabled={starting}
            onClick={() => void start()}
          >
            {t('signIn.button')}
          </Button>
        )}
        {message && (
          <p className="sign-in__message" role="alert">
            {message}
          </p>
        )}
      </section>
    </main>
  );
}
