import { useVirtualizer } from "@tanstack/react-virtual";
import { useLayoutEffect, useMemo, useRef, useState, type KeyboardEvent } from "react";
import { flushSync } from "react-dom";
import { LAYOUT_FALLBACK, measureOrEstimate, observeRectOrFallback } from "../widgets/virtualLayout";
import type { Capabilities } from "../workspace/capabilities";
import { explorerStore, tableKey, visibleTables } from "../workspace/explorerStore";
import type { MenuDialog } from "./tableMenuEntries";
import { TableRow } from "./TableRow";
import { nestPartitions } from "./tableTree";
import { workspaceStore } from "../stores/workspaceStore";

export interface TableListProps {
  connectionId: string;
  capabilities: Capabilities;
  showDialog: (dialog: MenuDialog) => void;
}

/** The first guess of a row's height (a collapsed row); each row is measured once drawn. */
export const ROW_ESTIMATE = 30;
const OVERSCAN = 12;

/** Opens a row's menu from the keyboard and puts the focus on its first entry. */
function openRowMenu(row: HTMLElement) {
  const trigger = row.querySelector<HTMLButtonElement>(".viewer-row__menu");
  if (!trigger) return;
  if (trigger.getAttribute("aria-expanded") !== "true") flushSync(() => trigger.click());
  row.querySelector<HTMLElement>('[role="menuitem"]')?.focus();
}

const itemOf = (list: HTMLElement | null, index: number) =>
  list?.querySelector<HTMLElement>(`.viewer-row[data-index="${index}"] .viewer-tables__item`) ?? null;

/**
 * The tables of the schema as one stop for Tab: the arrows move between rows
 * (Home and End to the ends), Enter opens the table, ArrowRight and ArrowLeft
 * show and hide its columns, and the menu key or Shift+F10 opens its menu.
 * Windowed: only the rows in view and a few on each side exist, so a schema of
 * any size draws, and filters, in the same time.
 */
export function TableList({ connectionId, capabilities, showDialog }: TableListProps) {
  const tables = workspaceStore((state) => state.tables);
  const currentSchema = workspaceStore((state) => state.currentSchema);
  const loading = workspaceStore((state) => state.schemaTreeLoading);
  const filter = explorerStore((state) => state.filterText);
  const lines = useMemo(() => nestPartitions(visibleTables(tables, currentSchema, filter)), [tables, currentSchema, filter]);
  const shown = useMemo(() => lines.map((line) => line.table), [lines]);
  const keys = useMemo(() => shown.map((table) => tableKey(table.schema, table.name)), [shown]);
  const [active, setActive] = useState<string | null>(null);
  // The row that Tab reaches: the one used last while it is still listed, else the first.
  const tabbable = active !== null && keys.includes(active) ? active : keys[0];
  const [scroller, setScroller] = useState<HTMLDivElement | null>(null);
  const list = useRef<HTMLUListElement>(null);
  // A row the keys moved to that was not drawn yet: focused once it is.
  const focusNext = useRef<number | null>(null);

  const virtualizer = useVirtualizer({
    count: shown.length,
    getScrollElement: () => scroller,
    estimateSize: () => ROW_ESTIMATE,
    overscan: OVERSCAN,
    getItemKey: (index) => keys[index]!,
    observeElementRect: observeRectOrFallback,
    initialRect: LAYOUT_FALLBACK,
    measureElement: measureOrEstimate,
  });
  const drawn = virtualizer.getVirtualItems();

  useLayoutEffect(() => {
    if (focusNext.current === null) return;
    const item = itemOf(list.current, focusNext.current);
    if (!item) return;
    focusNext.current = null;
    item.focus();
  });

  const onKeyDown = (event: KeyboardEvent<HTMLUListElement>) => {
    const target = event.target as HTMLElement;
    if (!target.matches(".viewer-tables__item")) return;
    const row = target.closest<HTMLElement>(".viewer-row")!;
    const index = Number(row.dataset.index);
    const to = (next: number) => {
      event.preventDefault();
      const at = Math.max(0, Math.min(shown.length - 1, next));
      const item = itemOf(list.current, at);
      if (item) return item.focus();
      focusNext.current = at;
      virtualizer.scrollToIndex(at);
    };
    const table = shown[index];
    if (event.key === "ArrowDown") to(index + 1);
    else if (event.key === "ArrowUp") to(index - 1);
    else if (event.key === "Home") to(0);
    else if (event.key === "End") to(shown.length - 1);
    else if ((event.key === "ArrowRight" || event.key === "ArrowLeft") && table) {
      event.preventDefault();
      const open = explorerStore.getState().expanded.has(tableKey(table.schema, table.name));
      if (open !== (event.key === "ArrowRight")) {
        explorerStore.getState().toggleExpanded(table.schema, table.name);
      }
    } else if (event.key === "ContextMenu" || (event.key === "F10" && event.shiftKey)) {
      event.preventDefault();
      openRowMenu(row);
    }
  };
  if (shown.length === 0) {
    return (
      <div className="viewer-explorer__loading" role="status">
        {loading ? "Loading…" : "No tables"}
      </div>
    );
  }
  return (
    <div className="viewer-tables" ref={setScroller}>
      <ul
        ref={list}
        className="viewer-tables__rows"
        aria-label="Tables"
        onKeyDown={onKeyDown}
        style={{ height: virtualizer.getTotalSize() }}
      >
        {drawn.map((item) => {
          const key = keys[item.index]!;
          return (
            <TableRow
              key={key}
              index={item.index}
              start={item.start}
              measure={virtualizer.measureElement}
              connectionId={connectionId}
              table={shown[item.index]!}
              depth={lines[item.index]!.depth}
              capabilities={capabilities}
              showDialog={showDialog}
              tabbable={key === tabbable}
              onFocused={() => setActive(key)}
            />
          );
        })}
      </ul>
    </div>
  );
}
