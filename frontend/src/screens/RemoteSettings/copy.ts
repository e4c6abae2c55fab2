import { showErrorToast, showSuccessToast } from '../../stores/toasts';
import { i18n } from '../../i18n';

function copyThroughTextArea(text: string): boolean {
  const area = document.createElement('textarea');
  area.value = text;
  area.setAttribute('readonly', '');
  area.style.position = 'fixed';
  area.style.opacity = '0';
  document.body.append(area);
  area.select();
  try {
    return document.execCommand('copy');
  } catch {
    return false;
  } finally {
    area.remove();
  }
}

/** The page's clipboard, else the browser's copy command; the user hears which way it went. */
export async function copyToClipboard(text: string): Promise<void> {
  let copied = false;
  try {
    await navigator.clipboard.writeText(text);
    copied = true;
  } catch {
    copied = copyThroughTextArea(text);
  }
  if (copied) showSuccessToast(i18n.t('settings:remote.copied'));
  else showErrorToast(i18n.t('settings:remote.copyFailed'));
}
