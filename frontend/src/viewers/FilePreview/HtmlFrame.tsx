// A previewed page draws without its scripts until the user asks for them: no header or policy
// keeps a script from opening a peer connection (WebRTC), which carries what it likes to any
// address, so only scripts that never run are safe.
import { Play } from 'lucide-react';
import { useState } from 'react';
import { useTranslation } from 'react-i18next';
import { sealedPage } from '../../core/sealedPage';
import { Button } from '../../ui/Button/Button';

export function HtmlFrame({ url, text }: { url: string | null; text: string | null }) {
  const { t } = useTranslation('inspector');
  const source = url ?? text ?? '';
  // The page the user let run; another page starts without its scripts again.
  const [running, setRunning] = useState<string | null>(null);
  const scripts = running === source;
  const frame = url ? { src: url } : { srcDoc: sealedPage(text ?? '') };
  return (
    <div className="file-preview__html">
      {!scripts && (
        <div className="file-preview__scripts-off">
          <span>{t('filePreview.htmlScriptsOff')}</span>
          <Button
            size="sm"
            icon={<Play />}
            title={t('filePreview.htmlRunScriptsTitle')}
            onClick={() => setRunning(source)}
          >
            {t('filePreview.htmlRunScripts')}
          </Button>
        </div>
      )}
      <iframe
        key={scripts ? 'running' : 'still'}
        className="file-preview__frame file-preview__frame--html"
        title={t('filePreview.htmlPreviewTitle')}
        sandbox={scripts ? 'allow-scripts' : ''}
        {...frame}
      />
    </div>
  );
}
