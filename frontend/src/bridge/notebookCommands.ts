// The back end's commands for notebook kernels and Python environments.
import { call, notDesktop, nothing } from './channel';
import { emptyList, nil, type Json, type List } from './commandFallbacks';
import { openExternal } from './fileCommands';
import { shellBridge } from './runMode';

export const kernelExecute = (
  code: string,
  language: string | null,
  notebook: string | null,
  root: string | null,
) => call<Json>('kernel_execute', { code, language: language ?? 'python', notebook, root }, nil());
export const kernelReset = (
  language: string | null,
  notebook: string | null,
  root: string | null,
) => call<void>('kernel_reset', { language, notebook, root }, nothing);
export const jupyterStatus = () => call<Json>('jupyter_status', {}, nil());
export const setupJupyter = () => call<Json>('setup_jupyter', {}, notDesktop);
export const startJupyter = () => call<Json>('start_jupyter', {}, notDesktop);
export const pythonInterpreter = () => call<Json>('python_interpreter', {}, nil());
export const setPythonPath = (path: string | null) =>
  call<Json>('set_python_path', { path }, notDesktop);
export const getMirrorSetting = () => call<Json>('get_mirror_setting', {}, nil());
/** Both mirrors are always sent; an empty text clears one. */
export const setMirrorSetting = (pypi: string | null, python: string | null) =>
  call<void>('set_mirror_setting', { pypi: pypi ?? '', python: python ?? '' }, nothing);
export const detectTools = () => call<List>('detect_tools', {}, emptyList());

/** The tree part is optional; the token rides in the address JupyterLab expects. */
export async function openInJupyterLab(path: string): Promise<boolean> {
  if (!shellBridge()) return false;
  const status = (await jupyterStatus()) as { installed?: unknown } | null;
  if (!status?.installed) return false;
  const started = (await startJupyter()) as { url?: unknown; token?: unknown } | null;
  if (typeof started?.url !== 'string' || typeof started.token !== 'string') return false;
  const trimmed = path.trim().replace(/^\/+/, '');
  const tree =
    trimmed === '' ? '' : '/tree/' + trimmed.split('/').map(encodeURIComponent).join('/');
  openExternal(`${started.url}/lab${tree}?token=${encodeURIComponent(started.token)}`);
  return true;
}
