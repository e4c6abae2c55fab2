// What the desktop end-to-end scripts share: a free loopback port and WebKitWebDriver requests.
import { createServer } from 'node:net';

export function freePort() {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
    server.on('error', reject);
  });
}

// One WebDriver request to the driver at `base`; its value, or an error naming the request.
export async function webdriverRequest(base, method, path, body) {
  const response = await fetch(base + path, {
    method,
    headers: { 'content-type': 'application/json' },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const answer = await response.json();
  if (!response.ok) throw new Error(`${method} ${path}: ${JSON.stringify(answer.value)}`);
  return answer.value;
}

// WebKit's driver takes its picture at the page's next paint. A page painted straight into its
// window (as where no GPU renders) paints only when something on it changes, and an idle one kept
// the request waiting for a minute: a dot in the corner, redrawn each frame in two shades too faint
// to see, keeps the page painting until the picture is taken.
const KEEP_PAINTING = `const dot = document.createElement('div');
dot.id = '__tamsuKeepPainting';
dot.style.cssText = 'position:fixed;right:0;bottom:0;width:1px;height:1px;pointer-events:none;z-index:2147483647';
document.documentElement.appendChild(dot);
let shade = false;
const redraw = () => {
  if (!dot.isConnected) return;
  shade = !shade;
  dot.style.background = shade ? 'rgba(0,0,0,0.01)' : 'rgba(0,0,0,0.02)';
  requestAnimationFrame(redraw);
};
requestAnimationFrame(redraw);`;

/** The PNG of the window of `session`, through `webdriver(method, path, body)`. */
export async function windowScreenshot(webdriver, session) {
  await webdriver('POST', `/session/${session}/execute/sync`, { script: KEEP_PAINTING, args: [] });
  try {
    return Buffer.from(await webdriver('GET', `/session/${session}/screenshot`), 'base64');
  } finally {
    await webdriver('POST', `/session/${session}/execute/sync`, {
      script: "document.getElementById('__tamsuKeepPainting')?.remove();",
      args: [],
    }).catch(() => {});
  }
}
