import { useTranslation } from 'react-i18next';
import { usePaneDragStore } from '../../stores/paneDrag';
import './DragGhost.css';

/** Where the card sits from the pointer: beside and below it, so the drop target stays visible. */
export const GHOST_OFFSET = { x: 14, y: 12 };

/** The card that follows the pointer while a conversation or pane is dragged. */
export function DragGhost() {
  const { t } = useTranslation('nav');
  const active = usePaneDragStore((state) => state.active);
  if (!active) return null;
  const title = active.title.trim() || t('sessions.newSession');
  return (
    <div
      className="drag-ghost"
      data-drag-ghost
      style={{
        transform: `translate(${active.x + GHOST_OFFSET.x}px, ${active.y + GHOST_OFFSET.y}px)`,
      }}
    >
      <span className="drag-ghost__title">{title}</span>
      <span className="drag-ghost__sketch" aria-hidden>
        <span className="drag-ghost__line drag-ghost__line--user" />
        <span className="drag-ghost__line" />
        <span className="drag-ghost__line drag-ghost__line--short" />
        <span className="drag-ghost__line drag-ghost__line--tool" />
      </span>
    </div>
  );
}
