// The shapes of untyped command answers, and the fallbacks commands answer outside the desktop.
import { answer, type Outside } from './channel';

export type Json = unknown;
export type List = Json[];
export type Dict = Record<string, Json>;

export const nil = (): Outside<null> => answer(null);
export const emptyList = (): Outside<List> => answer([]);
export const emptyDict = (): Outside<Dict> => answer({});
