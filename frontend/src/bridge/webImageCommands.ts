// A web image the user asked to see, fetched by the back end: our page itself never asks the web.
import { call, notDesktop } from './channel';
import { gatewayGet } from './gateway';
import { runMode } from './runMode';

export interface FetchedWebImage {
  contentType: string;
  base64: string;
}

export function fetchWebImage(url: string): Promise<FetchedWebImage> {
  if (runMode.browserMode)
    return gatewayGet(`/v1/web-image?url=${encodeURIComponent(url)}`) as Promise<FetchedWebImage>;
  return call<FetchedWebImage>('fetch_web_image', { url }, notDesktop);
}
