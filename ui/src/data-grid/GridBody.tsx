import { observeElementRect, useVirtualizer, type Virtualizer } from "@tanstack/react-virtual";
import { useCallback, useEffect, useMemo, useRef, useState, type KeyboardEvent, type MouseEvent } from "react";
import type { CellValue, ColumnInfo } from "../api/types";
import { cellKey, type GridOverlay } from "../pending-changes/overlay";
import type { RowData } from "../stores/changesStore";
import { copyText } from "../widgets/copyText";
import { CellContextMenu, type MenuAt } from "./CellContextMenu";
import { CellEditor } from "./CellEditor";
import { isJsonColumn, valueText } from "./cellValue";
import { FkPreview } from "./FkPreview";
import type { FkChoices } from "./fkOptions";
import { GridCell } from "./GridCell";
import { GridHeader } from "./GridHeader";
import { JsonViewer } from "./JsonViewer";
import type { Box } from "./popoverPlace";
import { cellEditable, stageValue, type EditedRow } from "./staging";

export const ROW_ESTIMATE = 36;
const OVERSCAN = 5;
const CHECK_WIDTH = 40;
export const DEFAULT_WIDTH = 200;
// Without layout (tests, benchmarks, first paint) assume a common window.
const FALLBACK = { width: 1200, height: 800 };

export interface GridBodyProps {
  connectionId: string;
  dbType: string;
  schema: string;
  table: string;
  tabKind: "table" | "query";
  columns: ColumnInfo[];
  /** The loaded rows; a row of a table without a key carries its locator beyond the columns. */
  rows: CellValue[][];
  overlay: GridOverlay;
  hiddenColumns: readonly string[];
  readOnly: boolean;
  /** Locator of each loaded row (for staged updates). */
  locators: RowData[];
  /** Selection key of each loaded row. */
  rowKeys: string[];
  selected: ReadonlySet<string>;
  onToggleRow: (key: string) => void;
  onToggleAll: () => void;
  enumLabels: Record<string, string[]>;
  fkChoices: Record<string, FkChoices>;
  onViewRow: (loadedIndex: number) => void;
  onOpenReferenced: (table: string, column: string, value: string) => void;
}

interface At {
  row: number;
  col: number;
}

type Popup = { kind: "json" | "fk"; row: number; col: number; anchor: Box } | null;

const observeWithFallback: typeof observeElementRect = (instance, callback) =>
  observeElementRect(instance, (rect) => callback(rect.height > 0 ? rect : FALLBACK));

const cellBox = (scroller: HTMLElement | null, at: At): Box => {
  const element = scroller?.querySelector(`[data-row="${at.row}"][data-col="${at.col}"]`);
  const rect = element?.getBoundingClientRect();
  return rect ? { left: rect.left, top: rect.top, bottom: rect.bottom } : { left: 0, top: 0, bottom: 0 };
};

/** The rows of a page under the columns: virtualised, with focus, editing, menus and popovers. */
export function GridBody(props: GridBodyProps) {
  const { columns, rows, overlay, hiddenColumns, dbType, schema, table } = props;
  const scroller = useRef<HTMLDivElement>(null);
  const [focus, setFocus] = useState<At | null>(null);
  const [editing, setEditing] = useState<At | null>(null);
  const [menu, setMenu] = useState<MenuAt | null>(null);
  const [popup, setPopup] = useState<Popup>(null);
  const [widths, setWidths] = useState<Record<string, number>>({});
  const [lastEdited, setLastEdited] = useState<{ key: string; fresh: boolean } | null>(null);

  const visible = useMemo(() => columns.filter((c) => !hiddenColumns.includes(c.name)), [columns, hiddenColumns]);
  const columnIndex = useMemo(() => new Map(columns.map((c, i) => [c.name, i])), [columns]);
  const newCount = overlay.newRows.length;
  const total = newCount + rows.length;
  const readOnly = props.readOnly || props.tabKind !== "table";

  const virtualizer: Virtualizer<HTMLDivElement, Element> = useVirtualizer({
    count: total,
    getScrollElement: () => scroller.current,
    estimateSize: () => ROW_ESTIMATE,
    overscan: OVERSCAN,
    observeElementRect: observeWithFallback,
    initialRect: FALLBACK,
  });

  // A different shape of page leaves nothing focused, edited or open.
  useEffect(() => {
    setFocus(null);
    setEditing(null);
    setMenu(null);
  }, [total, columns.length, hiddenColumns.length]);

  // The mark of the cell edited last goes with the next change of the staged values after its own.
  useEffect(() => {
    setLastEdited((was) => (was?.fresh ? { ...was, fresh: false } : null));
  }, [overlay.stagedValues]);

  const valueAt = useCallback(
    (row: number, column: ColumnInfo): CellValue | undefined => {
      if (row < newCount) return overlay.newRows[row]!.data[column.name];
      const staged = cellKey(row, column.name);
      if (overlay.stagedValues.has(staged)) return overlay.stagedValues.get(staged);
      return rows[row - newCount]?.[columnIndex.get(column.name)!];
    },
    [newCount, overlay, rows, columnIndex],
  );
  const loadedValue = (row: number, column: ColumnInfo) =>
    row < newCount ? overlay.newRows[row]!.data[column.name] : rows[row - newCount]?.[columnIndex.get(column.name)!];
  const editable = (column: ColumnInfo) => cellEditable(column, dbType, readOnly);

  const commit = (at: At, value: CellValue) => {
    const column = visible[at.col]!;
    const edited: EditedRow =
      at.row < newCount
        ? { kind: "new", row: overlay.newRows[at.row]! }
        : { kind: "loaded", locator: props.locators[at.row - newCount]!, loaded: loadedValue(at.row, column) };
    if (stageValue(schema, table, edited, column, value)) {
      setLastEdited({ key: cellKey(at.row, column.name), fresh: true });
    }
    setEditing(null);
    scroller.current?.focus();
  };

  const moveFocus = (at: At) => {
    setFocus(at);
    virtualizer.scrollToIndex(at.row);
  };

  const openPopup = (kind: "json" | "fk", at: At) => {
    const column = visible[at.col]!;
    if (valueAt(at.row, column) == null) return;
    setPopup({ kind, ...at, anchor: cellBox(scroller.current, at) });
  };

  const onKeyDown = (event: KeyboardEvent<HTMLDivElement>) => {
    if (editing || !focus || visible.length === 0) return;
    const last = visible.length - 1;
    const lastRow = total - 1;
    const { row, col } = focus;
    const column = visible[col]!;
    const step: Record<string, () => At> = {
      ArrowRight: () => ({ row, col: Math.min(last, col + 1) }),
      ArrowLeft: () => ({ row, col: Math.max(0, col - 1) }),
      ArrowDown: () => ({ row: Math.min(lastRow, row + 1), col }),
      ArrowUp: () => ({ row: Math.max(0, row - 1), col }),
      Tab: () =>
        event.shiftKey
          ? col > 0
            ? { row, col: col - 1 }
            : row > 0
              ? { row: row - 1, col: last }
              : focus
          : col < last
            ? { row, col: col + 1 }
            : row < lastRow
              ? { row: row + 1, col: 0 }
              : focus,
    };
    const move = step[event.key];
    if (move) {
      event.preventDefault();
      moveFocus(move());
    } else if (event.key === "Escape") {
      setFocus(null);
    } else if ((event.key === "Enter" || event.key === " ") && isJsonColumn(column) && valueAt(row, column) != null) {
      event.preventDefault();
      openPopup("json", focus);
    } else if (event.key === "Enter" && editable(column)) {
      event.preventDefault();
      setEditing(focus);
    } else if (event.key === "ContextMenu" || (event.key === "F10" && event.shiftKey)) {
      event.preventDefault();
      const box = cellBox(scroller.current, focus);
      setMenu({ ...focus, x: box.left, y: box.bottom });
    } else if ((event.ctrlKey || event.metaKey) && event.key.toLowerCase() === "c") {
      event.preventDefault();
      void copyText(valueText(loadedValue(row, column)));
    }
  };

  const onCellMouse = (event: MouseEvent, kind: "click" | "double" | "context") => {
    const element = (event.target as HTMLElement).closest<HTMLElement>("[data-row]");
    if (!element) return;
    const at = { row: Number(element.dataset.row), col: Number(element.dataset.col) };
    setFocus(at);
    if (kind === "double" && editable(visible[at.col]!)) setEditing(at);
    if (kind === "context") {
      event.preventDefault();
      setMenu({ ...at, x: event.clientX, y: event.clientY });
    }
  };

  const widthOf = (column: ColumnInfo) => widths[column.name] ?? DEFAULT_WIDTH;
  const rowWidth = CHECK_WIDTH + visible.reduce((sum, c) => sum + widthOf(c), 0);
  const allSelected = rows.length > 0 && props.rowKeys.every((key) => props.selected.has(key));
  const someSelected = props.rowKeys.some((key) => props.selected.has(key));

  if (columns.length === 0) return <div className="grid-body grid-body--empty" />;

  return (
    <div
      ref={scroller}
      className="grid-body"
      role="grid"
      aria-label={`${table} rows`}
      aria-rowcount={total}
      tabIndex={0}
      onKeyDown={onKeyDown}
      data-drawn-rows={virtualizer.getVirtualItems().length}
    >
      <GridHeader
        columns={visible}
        widthOf={widthOf}
        checkWidth={CHECK_WIDTH}
        rowWidth={rowWidth}
        selectable={props.tabKind === "table" && rows.length > 0}
        allSelected={allSelected}
        someSelected={someSelected}
        onToggleAll={props.onToggleAll}
        onResize={(name, width) => setWidths((was) => ({ ...was, [name]: width }))}
      />
      {total === 0 ? (
        <div className="grid-body__none">No rows in result set</div>
      ) : (
        <div
          className="grid-rows"
          style={{ height: virtualizer.getTotalSize(), width: rowWidth }}
          onClick={(e) => onCellMouse(e, "click")}
          onDoubleClick={(e) => onCellMouse(e, "double")}
          onContextMenu={(e) => onCellMouse(e, "context")}
        >
          {virtualizer.getVirtualItems().map((item) => {
            const row = item.index;
            const isNew = row < newCount;
            const key = isNew ? undefined : props.rowKeys[row - newCount];
            const selected = key !== undefined && props.selected.has(key);
            return (
              <div
                key={isNew ? overlay.newRows[row]!.changeId : `r${row}`}
                role="row"
                aria-rowindex={row + 1}
                aria-selected={selected}
                className={`grid-row${isNew ? " grid-row--new" : ""}${selected ? " grid-row--selected" : ""}`}
                style={{ transform: `translateY(${item.start}px)`, height: ROW_ESTIMATE }}
              >
                <div className="grid-row__check" style={{ width: CHECK_WIDTH }}>
                  {isNew ? (
                    <span title="New row">+</span>
                  ) : (
                    props.tabKind === "table" && (
                      <input
                        type="checkbox"
                        aria-label={`Select row ${row - newCount + 1}`}
                        checked={selected}
                        onChange={() => props.onToggleRow(key!)}
                      />
                    )
                  )}
                </div>
                {visible.map((column, col) => {
                  const at = { row, col };
                  const cell = cellKey(row, column.name);
                  if (editing && editing.row === row && editing.col === col) {
                    return (
                      <div key={column.name} className="grid-cell grid-cell--editing" style={{ width: widthOf(column) }}>
                        <CellEditor
                          column={column}
                          value={valueAt(row, column)}
                          dbType={dbType}
                          enumLabels={props.enumLabels[column.name]}
                          fkChoices={props.fkChoices[column.name]}
                          onCommit={(value) => commit(at, value)}
                          onCancel={() => {
                            setEditing(null);
                            setFocus(null);
                          }}
                        />
                      </div>
                    );
                  }
                  return (
                    <GridCell
                      key={column.name}
                      column={column}
                      value={isNew ? valueAt(row, column) : (valueAt(row, column) ?? null)}
                      newRow={isNew}
                      width={widthOf(column)}
                      focused={focus?.row === row && focus.col === col}
                      pending={overlay.pendingCells.has(cell) || lastEdited?.key === cell}
                      row={row}
                      col={col}
                      onOpenFk={(r, c) => openPopup("fk", { row: r, col: c })}
                      onOpenJson={(r, c) => openPopup("json", { row: r, col: c })}
                    />
                  );
                })}
              </div>
            );
          })}
        </div>
      )}
      {menu && (
        <CellContextMenu
          at={menu}
          column={visible[menu.col]!}
          value={valueAt(menu.row, visible[menu.col]!)}
          newRow={menu.row < newCount}
          editable={editable(visible[menu.col]!)}
          onClose={() => setMenu(null)}
          onViewRow={() => props.onViewRow(menu.row - newCount)}
          onSelectRow={() => props.onToggleRow(props.rowKeys[menu.row - newCount]!)}
          onEdit={() => {
            setFocus(menu);
            setEditing(menu);
          }}
          onSetNull={() => {
            if (menu.row >= newCount && loadedValue(menu.row, visible[menu.col]!) == null) return;
            commit(menu, null);
          }}
          onOpenFk={() => openPopup("fk", menu)}
        />
      )}
      {popup?.kind === "json" && (
        <JsonViewer anchor={popup.anchor} value={valueAt(popup.row, visible[popup.col]!) ?? null} onClose={() => setPopup(null)} />
      )}
      {popup?.kind === "fk" && visible[popup.col]?.fk_ref && (
        <FkPreview
          connectionId={props.connectionId}
          schema={schema}
          reference={visible[popup.col]!.fk_ref!}
          value={valueText(valueAt(popup.row, visible[popup.col]!))}
          anchor={popup.anchor}
          onOpen={props.onOpenReferenced}
          onClose={() => setPopup(null)}
        />
      )}
    </div>
  );
}
