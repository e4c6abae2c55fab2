import {
  VIEWER_HEIGHT,
  VIEWER_WIDTH,
  viewerLabel,
  viewerTitle,
  viewerUrl,
} from '../core/viewerLink';
import { i18n } from '../i18n';
import { errorText } from './channel';
import { createWebviewWindow } from './shell';

/**
 * Opens one file in a window of its own. Answers the error text for the caller's error notice, or
 * null once the window exists.
 */
export async function openViewerWindow(
  directory: string | null,
  path: string,
  title?: string | null,
): Promise<string | null> {
  if (!directory) return i18n.t('inspector:viewer.invalid');
  try {
    await createWebviewWindow({
      label: viewerLabel(crypto.randomUUID()),
      url: viewerUrl(directory, path),
      title: viewerTitle(title, path),
      width: VIEWER_WIDTH,
      height: VIEWER_HEIGHT,
      center: true,
    });
    return null;
  } catch (error) {
    return errorText(error);
  }
}
