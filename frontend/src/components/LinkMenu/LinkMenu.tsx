// The small menu at the pointer for a clicked address or path: open, open with the system's
// application, copy.
import { isMac } from '../../bridge/keyboard';
import { useEffect, useLayoutEffect, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { absolutePath } from '../../bridge/commands';
import { copyText } from '../../bridge/shell';
import { useToastStore } from '../../stores/toasts';
import { openInApp, openWithSystem, useLinkMenuStore, type LinkTarget } from './links';
import './LinkMenu.css';
import { clamp } from '../../core/clamp';

const EDGE = 8;
const GAP = 4;
const WIDTH = 360;
const MOD = isMac() ? '⌘' : 'Ctrl';
const SHIFT = isMac() ? '⇧' : 'Shift';

/** Where the menu goes: at the pointer, inside the window, above the pointer when low. */
export function menuPosition(
  x: number,
  y: number,
  width: number,
  height: number,
  view: { width: number; height: number },
): { left: number; top: number } {
  const left = clamp(x, EDGE, view.width - width - EDGE);
  const below = y + GAP;
  const top = below + height > view.height - EDGE ? y - height - GAP : below;
  return { left, top: Math.max(EDGE, top) };
}

/** The absolute form of a path target, once the back end has answered. */
function useAbsolute(target: LinkTarget | null): string | null {
  const [absolute, setAbsolute] = useState<{ for: LinkTarget; text: string } | null>(null);
  useEffect(() => {
    if (target?.kind !== 'path') return;
    let live = true;
    absolutePath(target.path, target.root)
      .then(
        (found) => live && typeof found === 'string' && setAbsolute({ for: target, text: found }),
      )
      .catch(() => undefined);
    return () => {
      live = false;
    };
  }, [target]);
  return absolute && absolute.for === target ? absolute.text : null;
}

export function LinkMenu() {
  const { t } = useTranslation('session');
  const open = useLinkMenuStore((state) => state.open);
  const hide = useLinkMenuStore((state) => state.hide);
  const menu = useRef<HTMLDivElement>(null);
  const [place, setPlace] = useState<{ left: number; top: number } | null>(null);
  const absolute = useAbsolute(open?.target ?? null);

  useLayoutEffect(() => {
    const element = menu.current;
    if (!open || !element) {
      setPlace(null);
      return;
    }
    const box = element.getBoundingClientRect();
    setPlace(
      menuPosition(open.x, open.y, box.width, box.height, {
        width: window.innerWidth,
        height: window.innerHeight,
      }),
    );
  }, [open]);

  useEffect(() => {
    if (!open) return;
    const outside = (event: PointerEvent) => {
      if (!menu.current?.contains(event.target as Node)) hide();
    };
    const escape = (event: KeyboardEvent) => event.key === 'Escape' && hide();
    window.addEventListener('pointerdown', outside, true);
    window.addEventListener('keydown', escape);
    window.addEventListener('blur', hide);
    window.addEventListener('resize', hide);
    return () => {
      window.removeEventListener('pointerdown', outside, true);
      window.removeEventListener('keydown', escape);
      window.removeEventListener('blur', hide);
      window.removeEventListener('resize', hide);
    };
  }, [open, hide]);

  if (!open) return null;
  const { target } = open;
  const run = (action: () => void) => () => {
    hide();
    action();
  };
  const head = target.kind === 'url' ? target.url : (absolute ?? target.display);
  const copy = () => {
    hide();
    copyText(head).then(
      () => useToastStore.getState().success(t('linkMenu.copied')),
      () => undefined,
    );
  };
  const items: { label: string; hint?: string; action: () => void }[] =
    target.kind === 'url'
      ? [
          {
            label: t('linkMenu.openLink'),
            hint: `${MOD}+Click`,
            action: run(() => openWithSystem(target)),
          },
          { label: t('linkMenu.copyLink'), action: copy },
        ]
      : [
          ...(target.isDir
            ? []
            : [
                {
                  label: t('linkMenu.openFile'),
                  hint: `${MOD}+Click`,
                  action: run(() => openInApp(target)),
                },
              ]),
          {
            label: t('linkMenu.openWithDefault'),
            hint: target.isDir ? `${MOD}+Click` : `${SHIFT}+${MOD}+Click`,
            action: run(() => openWithSystem(target)),
          },
          { label: t('linkMenu.copyPath'), action: copy },
        ];
  return (
    <div
      ref={menu}
      className="link-menu"
      role="menu"
      style={{
        maxWidth: Math.min(WIDTH, window.innerWidth - 16),
        left: place?.left ?? open.x,
        top: place?.top ?? open.y,
        visibility: place ? 'visible' : 'hidden',
      }}
    >
      <div className="link-menu__head">{head}</div>
      {items.map((item) => (
        <button
          key={item.label}
          type="button"
          role="menuitem"
          className="link-menu__item"
          onClick={item.action}
        >
          <span>{item.label}</span>
          {item.hint && <kbd>{item.hint}</kbd>}
        </button>
      ))}
    </div>
  );
}
