// The rules by which each interface preference is read from storage and written back: reads
// tolerate anything and fall back to the default; writes round and clamp.
import { clamp } from './clamp';

export type Theme = 'light' | 'dark' | 'system';
export type ResolvedTheme = 'light' | 'dark';

export const ZOOM_MIN = 0.5;
export const ZOOM_MAX = 3;
export const ZOOM_STEP = 0.1;
export const FIRST_NAME_LIMIT = 40;

export interface PixelRange {
  min: number;
  max: number;
  fallback: number;
}

export const CONTENT_FONT_SIZE: PixelRange = { min: 12, max: 20, fallback: 15 };
export const SIDEBAR_WIDTH: PixelRange = { min: 184, max: 340, fallback: 232 };
export const INSPECTOR_WIDTH: PixelRange = { min: 360, max: 960, fallback: 560 };

/** "warm" was a theme of its own once; it draws with the light values now. */
export function normalizeTheme(value: string | null): Theme | null {
  if (value === 'dark' || value === 'system') return value;
  if (value === 'light' || value === 'warm') return 'light';
  return null;
}

export interface ThemeSources {
  stored: string | null;
  legacy: string | null;
  prefersDark: boolean;
}

/** The start theme, and the value to write back when the stored one was an old spelling. */
export function readTheme({ stored, legacy, prefersDark }: ThemeSources): {
  theme: Theme;
  writeBack: Theme | null;
} {
  const current = normalizeTheme(stored);
  if (current) return { theme: current, writeBack: current !== stored ? current : null };
  const old = normalizeTheme(legacy);
  if (old) return { theme: old, writeBack: null };
  return { theme: prefersDark ? 'dark' : 'light', writeBack: null };
}

export function resolveTheme(theme: Theme, prefersDark: boolean): ResolvedTheme {
  if (theme === 'system') return prefersDark ? 'dark' : 'light';
  return theme;
}

export const toggledTheme = (theme: Theme): Theme => (theme === 'light' ? 'dark' : 'light');

/** Two decimals keep repeated 0.1 steps on the grid 0.5, 0.6, ..., 3.0. */
export function clampZoom(value: number): number {
  if (!Number.isFinite(value)) return 1;
  return clamp(Math.round(value * 100) / 100, ZOOM_MIN, ZOOM_MAX);
}

export function readZoom(stored: string | null): number {
  const value = stored === null || stored.trim() === '' ? NaN : Number(stored);
  if (!Number.isFinite(value) || value <= 0) return 1;
  return clampZoom(value);
}

export const zoomedBy = (zoom: number, steps: number) => clampZoom(zoom + steps * ZOOM_STEP);

export function readContentFontSize(stored: string | null): number {
  const value = stored === null || stored.trim() === '' ? NaN : Number(stored);
  const { min, max, fallback } = CONTENT_FONT_SIZE;
  return Number.isInteger(value) && value >= min && value <= max ? value : fallback;
}

export function clampPixels(value: number, range: PixelRange): number {
  if (!Number.isFinite(value)) return range.fallback;
  return clamp(Math.round(value), range.min, range.max);
}

/** Stored widths are clamped but not rounded: only writes round. */
export function readPixels(stored: string | null, range: PixelRange): number {
  const value = stored === null || stored.trim() === '' ? NaN : Number(stored);
  if (!Number.isFinite(value) || value === 0) return range.fallback;
  return clamp(value, range.min, range.max);
}

export const readFlag = (stored: string | null) => stored === '1';
export const flagText = (value: boolean) => (value ? '1' : '0');

/** Cut by characters, not UTF-16 units, so a name never ends in half a character. */
export function limitFirstName(name: string): string {
  return Array.from(name).slice(0, FIRST_NAME_LIMIT).join('');
}

/** The name as greetings show it: one blank between words, at most the limit. */
export function displayFirstName(name: string): string {
  return limitFirstName(name.trim().replace(/\s+/g, ' ')).trim();
}
