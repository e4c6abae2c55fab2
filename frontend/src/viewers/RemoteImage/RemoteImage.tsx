import { ImageOff, Loader2 } from 'lucide-react';
import { useEffect, useState, type MouseEvent } from 'react';
import { useTranslation } from 'react-i18next';
import { errorText } from '../../bridge/channel';
import { fetchWebImage } from '../../bridge/webImageCommands';
import { webImageUrl } from '../../core/webImage';
import './RemoteImage.css';

type Shown =
  | { state: 'waiting' }
  | { state: 'loading' }
  | { state: 'shown'; url: string }
  | { state: 'failed'; reason: string };

function blobUrl(contentType: string, base64: string): string {
  const text = atob(base64);
  const bytes = new Uint8Array(text.length);
  for (let index = 0; index < text.length; index += 1) bytes[index] = text.charCodeAt(index);
  return URL.createObjectURL(new Blob([bytes], { type: contentType }));
}

/**
 * An image from the web, shown as a placeholder naming its host until the user clicks it: loading
 * it would tell that host whatever its address carries. The back end fetches it and the page shows
 * the bytes, since the page's own policy admits no web image.
 */
export function RemoteImage({ src, alt, host }: { src: string; alt: string; host: string }) {
  const { t } = useTranslation('common');
  const [shown, setShown] = useState<{ from: string; value: Shown }>({
    from: src,
    value: { state: 'waiting' },
  });
  const current = shown.from === src ? shown.value : ({ state: 'waiting' } as const);
  const objectUrl = current.state === 'shown' ? current.url : null;
  useEffect(
    () => () => {
      if (objectUrl !== null) URL.revokeObjectURL(objectUrl);
    },
    [objectUrl],
  );
  if (current.state === 'shown') return <img src={current.url} alt={alt} loading="lazy" />;
  const load = (event: MouseEvent) => {
    // The image may sit inside a link; the click is the user's consent to load, not to follow it.
    event.preventDefault();
    event.stopPropagation();
    if (current.state === 'loading') return;
    const address = webImageUrl(src);
    if (address === null) {
      setShown({ from: src, value: { state: 'failed', reason: src } });
      return;
    }
    setShown({ from: src, value: { state: 'loading' } });
    void fetchWebImage(address)
      .then(
        ({ contentType, base64 }) =>
          ({ state: 'shown', url: blobUrl(contentType, base64) }) as const,
      )
      .catch((error: unknown) => ({ state: 'failed', reason: errorText(error) }) as const)
      .then((value) => setShown((last) => (last.from === src ? { from: src, value } : last)));
  };
  const label =
    current.state === 'loading'
      ? t('remoteImageLoading', { host })
      : current.state === 'failed'
        ? t('remoteImageFailed', { host, reason: current.reason })
        : t('remoteImage', { host });
  return (
    <button
      type="button"
      className="remote-image"
      title={src}
      onClick={load}
      aria-busy={current.state === 'loading'}
    >
      {current.state === 'loading' ? (
        <Loader2 size={14} className="spin" aria-hidden />
      ) : (
        <ImageOff size={14} aria-hidden />
      )}
      <span>{label}</span>
      {alt !== '' && <span className="remote-image__alt">{alt}</span>}
    </button>
  );
}
