import { useVirtualizer } from "@tanstack/react-virtual";
import { useMemo } from "react";
import type { DiffItem } from "../../api/types";
import { LAYOUT_FALLBACK, measureOrEstimate, observeRectOrFallback } from "../../widgets/virtualLayout";
import { DiffItemCard } from "./DiffItemCard";
import { GROUPED_LIMIT, groupItems } from "./diffModel";

/** The first guess of a card's height; each card is measured once drawn. */
export const ROW_ESTIMATE = 96;
export const OVERSCAN = 8;

/** The report's items grouped by object type under their headings. */
export function DiffGroups({ items }: { items: readonly DiffItem[] }) {
  const groups = useMemo(() => groupItems(items), [items]);
  return (
    <>
      {groups.map((group) => (
        <section key={group.objectType} className="diff-group" aria-label={group.heading}>
          <h3 className="diff-group__heading">{group.heading}</h3>
          {group.items.map(({ item, index }) => (
            <DiffItemCard key={index} item={item} />
          ))}
        </section>
      ))}
    </>
  );
}

/**
 * Every item in report order as a windowed list: only the cards in view and a few on each
 * side exist. Cards differ in height (detail lines, an open "SQL"), so each is measured.
 */
export function DiffVirtualList({ items, scroller }: { items: readonly DiffItem[]; scroller: HTMLElement | null }) {
  const virtualizer = useVirtualizer({
    count: items.length,
    getScrollElement: () => scroller,
    estimateSize: () => ROW_ESTIMATE,
    overscan: OVERSCAN,
    observeElementRect: observeRectOrFallback,
    initialRect: LAYOUT_FALLBACK,
    measureElement: measureOrEstimate,
  });
  return (
    <div className="diff-virtual" role="list" style={{ height: virtualizer.getTotalSize() }}>
      {virtualizer.getVirtualItems().map((row) => (
        <div
          key={row.key}
          role="listitem"
          className="diff-virtual__row"
          data-index={row.index}
          ref={virtualizer.measureElement}
          style={{ transform: `translateY(${row.start}px)` }}
        >
          <DiffItemCard item={items[row.index]!} />
        </div>
      ))}
    </div>
  );
}

export const IDENTICAL_TEXT = "Schemas are identical — no differences found.";
/** A capped report compared only what both snapshots kept: it cannot call the schemas identical. */
export const NONE_IN_CAPPED_TEXT = "No differences among the objects compared.";

/**
 * Groups up to the limit, the windowed list beyond, and under either what was compared (the
 * report's own line: it differs by engine), so that "identical" is not read as more than it is.
 * The scroller is the element itself, held in state by the caller, so that the list draws again
 * once it is there.
 */
export function DiffBody({
  items,
  scope,
  truncated,
  scroller,
}: {
  items: readonly DiffItem[];
  scope: string;
  truncated: boolean;
  scroller: HTMLElement | null;
}) {
  return (
    <>
      {items.length === 0 ? (
        <p className="diff-empty">{truncated ? NONE_IN_CAPPED_TEXT : IDENTICAL_TEXT}</p>
      ) : items.length > GROUPED_LIMIT ? (
        <DiffVirtualList items={items} scroller={scroller} />
      ) : (
        <DiffGroups items={items} />
      )}
      <p className="diff-scope">{scope}</p>
    </>
  );
}
