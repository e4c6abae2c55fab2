import { usePaneDragStore } from '../../stores/paneDrag';
import './DragGhost.css';

/** The card that follows the pointer while a conversation or pane is dragged. */
export function DragGhost() {
  const active = usePaneDragStore((state) => state.active);
  if (!active) return null;
  return (
    <div
      className="drag-ghost"
      style={{ transform: `translate(${active.x + 14}px, ${active.y + 10}px)` }}
    >
      {active.title}
    </div>
  );
}
