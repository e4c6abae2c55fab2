// Whether the terminal may draw with WebGL. A window that paints on the processor still offers
// WebGL, emulated by the software driver, and the emulator's WebGL renderer is then shown late
// (seconds, once a full-screen program has run); its DOM renderer keeps up there.
import { shellBridge } from '../bridge/runMode';

let answer: boolean | undefined;

function offersGpuContext(): boolean {
  const canvas = document.createElement('canvas');
  // A browser that would only emulate the context refuses it under this flag.
  const gl = canvas.getContext('webgl2', { failIfMajorPerformanceCaveat: true });
  gl?.getExtension('WEBGL_lose_context')?.loseContext();
  return gl !== null;
}

/** Asked once per page: the answer holds as long as the window does. */
export function drawsOnGpu(): boolean {
  answer ??= !shellBridge()?.paintsOnProcessor && offersGpuContext();
  return answer;
}
