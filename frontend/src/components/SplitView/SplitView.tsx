import { Fragment, useState } from 'react';
import { type LayoutNode, type SplitNode } from '../../core/layoutTree';
import { dragDivider } from '../../core/screenView';
import { useResizeDrag } from '../../hooks/useResizeDrag';
import { useLayoutStore } from '../../stores/layout';
import { LayoutPane } from '../LayoutPane/LayoutPane';
import './SplitView.css';

/** `panes`: how many panes the screen shows, which sets their default zoom. */
export function SplitView({
  node,
  alone,
  panes,
}: {
  node: LayoutNode;
  alone: boolean;
  panes: number;
}) {
  if (node.kind === 'leaf') return <LayoutPane leaf={node} alone={alone} panes={panes} />;
  return <Split node={node} panes={panes} />;
}

function Split({ node, panes }: { node: SplitNode; panes: number }) {
  // Shares while a divider is dragged; the store gets them once, at the release.
  const [live, setLive] = useState<number[] | null>(null);
  const sizes = live ?? node.sizes;
  return (
    <div className={`split split--${node.dir}`} data-split-id={node.id}>
      {node.children.map((child, index) => (
        <Fragment key={child.id}>
          {index > 0 && (
            <Divider
              node={node}
              index={index}
              sizes={sizes}
              onLive={setLive}
              onEnd={() => setLive(null)}
            />
          )}
          <div className="split__cell" style={{ flexGrow: sizes[index] ?? 0 }}>
            <SplitView node={child} alone={false} panes={panes} />
          </div>
        </Fragment>
      ))}
    </div>
  );
}

function Divider({
  node,
  index,
  sizes,
  onLive,
  onEnd,
}: {
  node: SplitNode;
  index: number;
  sizes: number[];
  onLive: (sizes: number[]) => void;
  onEnd: () => void;
}) {
  const committed = node.sizes;
  const before = committed[index - 1] ?? 0;
  const withShare = (share: number) =>
    sizes.map((size, i) =>
      i === index - 1 ? share : i === index ? before + (committed[index] ?? 0) - share : size,
    );
  const { onPointerDown } = useResizeDrag({
    value: before,
    compute: (pointer) => {
      const element = document.querySelector<HTMLElement>(`[data-split-id="${node.id}"]`);
      if (!element) return before;
      const box = element.getBoundingClientRect();
      const row = node.dir === 'row';
      const position = row
        ? (pointer.x - box.left) / box.width
        : (pointer.y - box.top) / box.height;
      return dragDivider(committed, index, position)[index - 1] ?? before;
    },
    onLive: (share) => onLive(withShare(share)),
    onCommit: (share) => {
      onEnd();
      useLayoutStore.getState().setSplitSizes(node.id, withShare(share));
    },
  });
  return (
    <div
      className="split__divider"
      role="separator"
      aria-orientation={node.dir === 'row' ? 'vertical' : 'horizontal'}
      onPointerDown={onPointerDown}
    />
  );
}
