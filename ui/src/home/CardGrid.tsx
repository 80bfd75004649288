import { useMemo, useRef, type MouseEvent } from "react";
import type { Connection, Folder, Tag } from "../api/types";
import { viewStore } from "../stores/viewStore";
import { ConnectionCard } from "./ConnectionCard";
import { FolderCard } from "./FolderCard";
import type { ScrollerRef } from "./scrollerRef";
import type { FolderCounts } from "./homeGrid";
import { useVirtualGrid } from "./useVirtualGrid";

export interface CardGridProps {
  scroller: ScrollerRef;
  folderCards: readonly Folder[];
  connectionCards: readonly Connection[];
  counts: ReadonlyMap<string, FolderCounts>;
  tagsById: ReadonlyMap<string, Tag>;
  draggingId: string | null;
  dropTargetId: string | null;
  onEnterFolder: (folderId: string) => void;
  onToggleSelect: (id: string) => void;
  onToggleTag: (tagId: string) => void;
  onOpen: (connection: Connection) => void;
  onDragStart: (event: MouseEvent, connectionId: string) => void;
  onEdit: (connection: Connection) => void;
  onDelete: (connection: Connection) => void;
}

const NO_COUNTS: FolderCounts = { items: 0, subfolders: 0 };

/** Folder cards then connection cards; only the rows in view are drawn. */
export function CardGrid(props: CardGridProps) {
  const grid = useRef<HTMLDivElement>(null);
  const selectedIds = viewStore((state) => state.selectedItemIds);
  const selected = useMemo(() => new Set(selectedIds), [selectedIds]);
  const selectionActive = selectedIds.length > 0;
  const folderCount = props.folderCards.length;
  const total = folderCount + props.connectionCards.length;
  const layout = useVirtualGrid(props.scroller, grid, total);

  const first = layout.firstRow * layout.columns;
  const end = Math.min(total, layout.endRow * layout.columns);
  const cards = [];
  for (let index = first; index < end; index++) {
    if (index < folderCount) {
      const folder = props.folderCards[index]!;
      cards.push(
        <FolderCard
          key={`f:${folder.id}`}
          folder={folder}
          counts={props.counts.get(folder.id) ?? NO_COUNTS}
          tagsById={props.tagsById}
          selected={selected.has(folder.id)}
          selectionActive={selectionActive}
          dropTarget={props.dropTargetId === folder.id}
          onEnter={props.onEnterFolder}
          onToggleSelect={props.onToggleSelect}
        />,
      );
    } else {
      const connection = props.connectionCards[index - folderCount]!;
      cards.push(
        <ConnectionCard
          key={`c:${connection.id}`}
          connection={connection}
          tagsById={props.tagsById}
          selected={selected.has(connection.id)}
          selectionActive={selectionActive}
          dragging={props.draggingId === connection.id}
          onOpen={props.onOpen}
          onToggleSelect={props.onToggleSelect}
          onToggleTag={props.onToggleTag}
          onDragStart={props.onDragStart}
          onEdit={props.onEdit}
          onDelete={props.onDelete}
        />,
      );
    }
  }

  return (
    <div
      ref={grid}
      className="home-card-grid"
      style={{ height: layout.totalHeight }}
      data-total-cards={total}
      data-drawn-cards={cards.length}
    >
      <div
        className="home-card-grid__rows"
        style={{
          transform: `translateY(${layout.firstRow * (layout.rowHeight + layout.gap)}px)`,
          gridTemplateColumns: `repeat(${layout.columns}, minmax(0, 1fr))`,
          gridAutoRows: `${layout.rowHeight}px`,
          gap: `${layout.gap}px`,
        }}
      >
        {cards}
      </div>
    </div>
  );
}
