import { ImageOff } from 'lucide-react';
import { useState, type MouseEvent } from 'react';
import { useTranslation } from 'react-i18next';
import './RemoteImage.css';

/**
 * An image from the web, shown as a placeholder naming its host until the user clicks it: loading
 * it would tell that host whatever its address carries.
 */
export function RemoteImage({ src, alt, host }: { src: string; alt: string; host: string }) {
  const { t } = useTranslation('common');
  const [loadedFor, setLoadedFor] = useState<string | null>(null);
  if (loadedFor === src) return <img src={src} alt={alt} loading="lazy" />;
  const load = (event: MouseEvent) => {
    // The image may sit inside a link; the click is the user's consent to load, not to follow it.
    event.preventDefault();
    event.stopPropagation();
    setLoadedFor(src);
  };
  return (
    <button type="button" className="remote-image" title={src} onClick={load}>
      <ImageOff size={14} aria-hidden />
      <span>{t('remoteImage', { host })}</span>
      {alt !== '' && <span className="remote-image__alt">{alt}</span>}
    </button>
  );
}
