import { Check, Copy } from 'lucide-react';
import { useEffect, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { copyText } from '../../bridge/shell';
import { showErrorToast } from '../../stores/toasts';
import { IconButton } from '../../ui/IconButton/IconButton';

const COPIED_MS = 1500;

export function CopyButton({ text, label }: { text: string; label: string }) {
  const { t } = useTranslation('session');
  const [copied, setCopied] = useState(false);
  useEffect(() => {
    if (!copied) return;
    const timer = setTimeout(() => setCopied(false), COPIED_MS);
    return () => clearTimeout(timer);
  }, [copied]);
  return (
    <IconButton
      size="sm"
      label={label}
      icon={copied ? <Check /> : <Copy />}
      onClick={() =>
        void copyText(text).then(
          () => setCopied(true),
          () => showErrorToast(t('message.copyFailed')),
        )
      }
    />
  );
}
