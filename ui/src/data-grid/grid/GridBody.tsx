import { defaultRangeExtractor, useVirtualizer, type Range, type Virtualizer } from "@tanstack/react-virtual";
import {
  useCallback,
  useEffect,
  useId,
  useLayoutEffect,
  useMemo,
  useRef,
  useState,
  type FocusEvent,
  type KeyboardEvent,
  type MouseEvent,
} from "react";
import type { CellValue, ColumnInfo, SortRule } from "../../api/types";
import { cellKey, type GridOverlay } from "../../pending-changes/overlay";
import type { RowData } from "../../stores/changesStore";
import { errorText } from "../../shell/errorText";
import { toastStore } from "../../stores/toastStore";
import { keepClearMoved } from "../../widgets/keepClear";
import { LAYOUT_FALLBACK, observeRectOrFallback } from "../../widgets/virtualLayout";
import { CellContextMenu, type MenuAt } from "./CellContextMenu";
import { CellEditor } from "./CellEditor";
import { typedCharacter, type EditorMove } from "../model/cellEditor";
import { copyCell } from "./copyCell";
import { NO_CUTS, seenRow, type CutCells, type WholeValue } from "../model/cutCells";
import { isJsonColumn, valueText } from "../model/cellValue";
import { FkPreview } from "./FkPreview";
import type { FkChoices } from "../model/fkOptions";
import { GridCell } from "./GridCell";
import { DEFAULT_WIDTH, GridHeader, type PlacedColumn } from "./GridHeader";
import { JsonViewer } from "./JsonViewer";
import type { Box } from "../model/popoverPlace";
import { cellEditable, stageValue, type EditedRow } from "../model/staging";

export const ROW_ESTIMATE = 36;
const OVERSCAN = 5;
// Columns drawn beyond the view on each side.
const COLUMN_OVERSCAN = 3;
const CHECK_WIDTH = 40;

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
  onOpenReferenced: (schema: string, table: string, column: string, value: string) => void;
  /** The tab's sorts, shown in the header. */
  sortRules?: readonly SortRule[];
  /** The loaded cells that arrived cut, by loaded row and position in `columns`. */
  cuts?: CutCells;
  /** Reads a loaded cell whole (a table's row found again by its locator); none for query results. */
  wholeValue?: WholeValue;
  /**
   * Stages the deletion of the selected rows, or of the row at this position when none is
   * selected (Delete, or the menu's "Delete rows"); none where rows cannot be deleted.
   */
  onDeleteRows?: (row: number) => void;
}

export interface At {
  row: number;
  col: number;
}

/**
 * The cell after (or before) `at` in reading order: on along the row, then to
 * the start of the next row (the end of the previous one); the last cell and
 * the first stay where they are.
 */
export function tabStep(at: At, backwards: boolean, lastCol: number, lastRow: number): At {
  const { row, col } = at;
  if (backwards) {
    if (col > 0) return { row, col: col - 1 };
    return row > 0 ? { row: row - 1, col: lastCol } : at;
  }
  if (col < lastCol) return { row, col: col + 1 };
  return row < lastRow ? { row: row + 1, col: 0 } : at;
}

type Popup = { kind: "json" | "fk"; row: number; col: number; anchor: Box } | null;

/** A cut cell's whole value as it is being read. */
type WholeRead = { value: CellValue } | { error: string } | "reading";

const cellBox = (scroller: HTMLElement | null, at: At): Box => {
  const element = scroller?.querySelector(`[data-row="${at.row}"][data-col="${at.col}"]`);
  const rect = element?.getBoundingClientRect();
  return rect ? { left: rect.left, top: rect.top, bottom: rect.bottom } : { left: 0, top: 0, bottom: 0 };
};

/** The rows of a page under the columns: virtualised, with focus, editing, menus and popovers. */
export function GridBody(props: GridBodyProps) {
  const { columns, rows, overlay, hiddenColumns, dbType, schema, table } = props;
  const scroller = useRef<HTMLDivElement>(null);
  const gridId = useId();
  const [focus, setFocus] = useState<At | null>(null);
  // The cell to come back to when the keyboard returns to the grid.
  const lastFocus = useRef<At | null>(null);
  // `typed`: the character that opened the editor from the keyboard.
  const [editing, setEditing] = useState<(At & { typed?: string }) | null>(null);
  const [menu, setMenu] = useState<MenuAt | null>(null);
  const [popup, setPopup] = useState<Popup>(null);
  const [widths, setWidths] = useState<Record<string, number>>({});
  const [lastEdited, setLastEdited] = useState<{ key: string; fresh: boolean } | null>(null);
  // Cut cells read whole, by cell key; a new page forgets them.
  const [wholes, setWholes] = useState<ReadonlyMap<string, WholeRead>>(new Map());
  useEffect(() => setWholes(new Map()), [rows]);
  const cuts = props.cuts ?? NO_CUTS;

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
    observeElementRect: observeRectOrFallback,
    initialRect: LAYOUT_FALLBACK,
  });

  // Columns are windowed too: a page of a thousand columns draws the few in view. The cells
  // the keyboard, the editor or a menu is on stay drawn while they are scrolled away.
  const widthOf = (column: ColumnInfo) => widths[column.name] ?? DEFAULT_WIDTH;
  const kept = [focus?.col, editing?.col, menu?.col, popup?.col].filter((col): col is number => col !== undefined);
  const columnVirtualizer: Virtualizer<HTMLDivElement, Element> = useVirtualizer({
    horizontal: true,
    count: visible.length,
    getScrollElement: () => scroller.current,
    estimateSize: (index) => widthOf(visible[index]!),
    paddingStart: CHECK_WIDTH,
    overscan: COLUMN_OVERSCAN,
    getItemKey: (index) => visible[index]!.name,
    rangeExtractor: (range: Range) => {
      const indexes = defaultRangeExtractor(range);
      const extra = kept.filter((col) => col < range.count && !indexes.includes(col));
      return extra.length === 0 ? indexes : [...indexes, ...extra].sort((a, b) => a - b);
    },
    observeElementRect: observeRectOrFallback,
    initialRect: LAYOUT_FALLBACK,
  });
  useEffect(() => columnVirtualizer.measure(), [columnVirtualizer, widths, visible]);
  const placed: PlacedColumn[] = columnVirtualizer
    .getVirtualItems()
    .map((item) => ({ column: visible[item.index]!, index: item.index, start: item.start }));

  // A different shape of page leaves nothing focused, edited or open.
  useEffect(() => {
    setFocus(null);
    lastFocus.current = null;
    setEditing(null);
    setMenu(null);
  }, [total, columns.length, hiddenColumns.length]);
  useEffect(() => {
    if (focus) lastFocus.current = focus;
  }, [focus]);
  // The active cell moved: what floats over the grid places itself clear of it again.
  useLayoutEffect(keepClearMoved, [focus, editing]);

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
  // A loaded cell that arrived cut and has no staged value: what the grid holds is its first bytes.
  const cutLength = (row: number, column: ColumnInfo) =>
    row < newCount || overlay.stagedValues.has(cellKey(row, column.name))
      ? undefined
      : cuts.lengthOf(row - newCount, columnIndex.get(column.name)!);
  const wholeRead = (row: number, column: ColumnInfo) => wholes.get(cellKey(row, column.name));
  const readWhole = (row: number, column: ColumnInfo): Promise<CellValue> => {
    const was = wholeRead(row, column);
    if (was && was !== "reading" && "value" in was) return Promise.resolve(was.value);
    const key = cellKey(row, column.name);
    const set = (read: WholeRead) => setWholes((all) => new Map(all).set(key, read));
    set("reading");
    const reading = props.wholeValue!(row - newCount, columnIndex.get(column.name)!);
    reading.then(
      (value) => set({ value }),
      (reason: unknown) => set({ error: errorText(reason) }),
    );
    return reading;
  };
  // The cell as the editor and the staging take it: a cut one only once it is read whole.
  const loadedValue = (row: number, column: ColumnInfo) => {
    const read = wholeRead(row, column);
    if (read && read !== "reading" && "value" in read) return read.value;
    return row < newCount ? overlay.newRows[row]!.data[column.name] : rows[row - newCount]?.[columnIndex.get(column.name)!];
  };
  const fullValueAt = (row: number, column: ColumnInfo) =>
    cutLength(row, column) === undefined ? valueAt(row, column) : loadedValue(row, column);
  const copyAt = (at: At, own: boolean) => {
    const column = visible[at.col]!;
    const length = cutLength(at.row, column);
    const read = wholeRead(at.row, column);
    const whole = length !== undefined && props.wholeValue ? () => readWhole(at.row, column) : undefined;
    const value = own ? loadedValue(at.row, column) : fullValueAt(at.row, column);
    copyCell(value, read && read !== "reading" && "value" in read ? undefined : length, whole);
  };
  // An editor over a cut cell opens once the cell is read whole; a failed read says why.
  const startEditing = (at: At, typed?: string) => {
    const column = visible[at.col]!;
    setEditing(typed === undefined ? at : { ...at, typed });
    if (cutLength(at.row, column) === undefined || !props.wholeValue) return;
    const read = wholeRead(at.row, column);
    if (read && read !== "reading" && "value" in read) return;
    readWhole(at.row, column).catch((reason: unknown) => {
      setEditing(null);
      toastStore.getState().notify(`Cannot edit the cell: ${errorText(reason)}`, "error");
    });
  };
  const editable = (column: ColumnInfo) => cellEditable(column, dbType, readOnly);

  const moveFocus = (at: At) => {
    setFocus(at);
    virtualizer.scrollToIndex(at.row);
    columnVirtualizer.scrollToIndex(at.col);
  };

  // The editor is done: the grid takes the keyboard back, on the same cell or the one Tab reaches.
  const endEdit = (at: At, move: EditorMove) => {
    setEditing(null);
    scroller.current?.focus();
    moveFocus(move ? tabStep(at, move === "previous", visible.length - 1, total - 1) : at);
  };
  const commit = (at: At, value: CellValue, move: EditorMove = null) => {
    const column = visible[at.col]!;
    const edited: EditedRow =
      at.row < newCount
        ? { kind: "new", row: overlay.newRows[at.row]! }
        : {
            kind: "loaded",
            locator: props.locators[at.row - newCount]!,
            loaded: loadedValue(at.row, column),
            seen: seenRow(columns, rows[at.row - newCount]!, at.row - newCount, cuts),
          };
    if (stageValue(schema, table, edited, column, value)) {
      setLastEdited({ key: cellKey(at.row, column.name), fresh: true });
    }
    endEdit(at, move);
  };

  // Reached by the keyboard, the grid makes its last active cell (else the first) the active one.
  // Reached by a press on a cell, it leaves that to the press: a jump to the first cell would
  // scroll the pressed one away before its click lands.
  const pressed = useRef(false);
  const onFocus = (event: FocusEvent<HTMLDivElement>) => {
    const byPress = pressed.current;
    pressed.current = false;
    if (byPress || event.target !== event.currentTarget || focus || editing || total === 0 || visible.length === 0) return;
    const was = lastFocus.current;
    moveFocus(was && was.row < total && was.col < visible.length ? was : { row: 0, col: 0 });
  };

  const openPopup = (kind: "json" | "fk", at: At) => {
    const column = visible[at.col]!;
    if (valueAt(at.row, column) == null) return;
    setPopup({ kind, ...at, anchor: cellBox(scroller.current, at) });
    if (kind === "json" && cutLength(at.row, column) !== undefined && props.wholeValue && !wholeRead(at.row, column)) {
      readWhole(at.row, column).catch(() => {});
    }
  };

  // The cells' buttons call the newest openPopup through one function each that never changes,
  // so that a cell is drawn again only when what it shows changes, not with every grid render.
  const latestOpenPopup = useRef(openPopup);
  latestOpenPopup.current = openPopup;
  const onOpenFk = useCallback((row: number, col: number) => latestOpenPopup.current("fk", { row, col }), []);
  const onOpenJson = useCallback((row: number, col: number) => latestOpenPopup.current("json", { row, col }), []);

  // What the viewer says of a cut cell: being read, not readable, or shown only in part.
  const jsonViewerCut = (at: At) => {
    const column = visible[at.col]!;
    const length = cutLength(at.row, column);
    if (length === undefined) return undefined;
    const read = wholeRead(at.row, column);
    if (read === "reading") return { reading: true, length };
    if (read && "error" in read) return { error: read.error, length };
    if (read && "value" in read) return undefined;
    return { length };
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
      Tab: () => tabStep(focus, event.shiftKey, last, lastRow),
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
    } else if ((event.key === "Enter" || event.key === "F2") && editable(column)) {
      event.preventDefault();
      startEditing(focus);
    } else if (event.key === "ContextMenu" || (event.key === "F10" && event.shiftKey)) {
      event.preventDefault();
      const box = cellBox(scroller.current, focus);
      setMenu({ ...focus, x: box.left, y: box.bottom });
    } else if ((event.ctrlKey || event.metaKey) && event.key.toLowerCase() === "c") {
      event.preventDefault();
      copyAt(focus, true);
    } else if (event.key === "Delete" && props.onDeleteRows) {
      event.preventDefault();
      props.onDeleteRows(row);
    } else {
      const typed = typedCharacter(event.key, event);
      if (typed === null || !editable(column)) return;
      event.preventDefault();
      startEditing(focus, typed);
    }
  };

  const onCellMouse = (event: MouseEvent, kind: "click" | "double" | "context") => {
    const element = (event.target as HTMLElement).closest<HTMLElement>("[data-row]");
    if (!element) return;
    const at = { row: Number(element.dataset.row), col: Number(element.dataset.col) };
    setFocus(at);
    if (kind === "double" && editable(visible[at.col]!)) startEditing(at);
    if (kind === "context") {
      event.preventDefault();
      setMenu({ ...at, x: event.clientX, y: event.clientY });
    }
  };

  const rowWidth = CHECK_WIDTH + visible.reduce((sum, c) => sum + widthOf(c), 0);
  const allSelected = rows.length > 0 && props.rowKeys.every((key) => props.selected.has(key));
  const cellId = (at: At) => `${gridId}-${at.row}-${at.col}`;
  const someSelected = props.rowKeys.some((key) => props.selected.has(key));

  if (columns.length === 0) return <div className="grid-body grid-body--empty" />;

  return (
    <div
      ref={scroller}
      className="grid-body"
      role="grid"
      aria-label={`${table} rows`}
      aria-rowcount={total + 1}
      aria-colcount={visible.length + 1}
      aria-activedescendant={focus && !editing ? cellId(focus) : undefined}
      tabIndex={0}
      onKeyDown={onKeyDown}
      onMouseDown={() => {
        // The focus event follows at once, and clears it.
        if (document.activeElement !== scroller.current) pressed.current = true;
      }}
      onFocus={onFocus}
      data-drawn-rows={virtualizer.getVirtualItems().length}
      data-drawn-columns={placed.length}
    >
      <GridHeader
        columns={placed}
        widthOf={widthOf}
        checkWidth={CHECK_WIDTH}
        rowWidth={rowWidth}
        selectable={props.tabKind === "table" && rows.length > 0}
        allSelected={allSelected}
        someSelected={someSelected}
        onToggleAll={props.onToggleAll}
        onResize={(name, width) => setWidths((was) => ({ ...was, [name]: width }))}
        sortRules={props.sortRules ?? []}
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
            const deleted = overlay.deletedRows.has(row);
            const refusedRow = overlay.refusedRows.get(row);
            const classes = ["grid-row"];
            if (refusedRow !== undefined) classes.push("grid-row--refused");
            if (isNew) classes.push("grid-row--new");
            if (selected) classes.push("grid-row--selected");
            if (deleted) classes.push("grid-row--deleted");
            // The editor may reach over the rows below: its row is drawn above them.
            if (editing?.row === row) classes.push("grid-row--editing");
            return (
              <div
                key={isNew ? overlay.newRows[row]!.changeId : `r${row}`}
                role="row"
                aria-rowindex={row + 2}
                aria-selected={selected}
                title={
                  refusedRow !== undefined
                    ? `Refused: ${refusedRow}`
                    : deleted
                      ? "Deleted when the changes are committed"
                      : undefined
                }
                className={classes.join(" ")}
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
                {placed.map(({ column, index: col, start }) => {
                  const at = { row, col };
                  const cell = cellKey(row, column.name);
                  if (editing && editing.row === row && editing.col === col) {
                    const read = wholeRead(row, column);
                    const waiting = cutLength(row, column) !== undefined && !(read && read !== "reading" && "value" in read);
                    return (
                      <div
                        key={column.name}
                        role="gridcell"
                        aria-colindex={col + 2}
                        className="grid-cell grid-cell--editing"
                        data-keep-clear=""
                        style={{ width: widthOf(column), left: start }}
                      >
                        {waiting ? (
                          <em className="grid-cell__muted">Loading…</em>
                        ) : (
                        <CellEditor
                          column={column}
                          value={fullValueAt(row, column)}
                          dbType={dbType}
                          enumLabels={props.enumLabels[column.name]}
                          fkChoices={props.fkChoices[column.name]}
                          typed={editing.typed}
                          onCommit={(value, move) => commit(at, value, move)}
                          onCancel={(move) => endEdit(at, move)}
                        />
                        )}
                      </div>
                    );
                  }
                  return (
                    <GridCell
                      key={column.name}
                      column={column}
                      value={isNew ? valueAt(row, column) : (valueAt(row, column) ?? null)}
                      newRow={isNew}
                      cutLength={cutLength(row, column)}
                      width={widthOf(column)}
                      left={start}
                      focused={focus?.row === row && focus.col === col}
                      pending={overlay.pendingCells.has(cell) || lastEdited?.key === cell}
                      refused={overlay.refusedCells.get(cell)}
                      row={row}
                      col={col}
                      id={cellId(at)}
                      onOpenFk={onOpenFk}
                      onOpenJson={onOpenJson}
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
          opener={scroller.current}
          onViewRow={() => props.onViewRow(menu.row - newCount)}
          onSelectRow={() => props.onToggleRow(props.rowKeys[menu.row - newCount]!)}
          onCopy={() => copyAt(menu, false)}
          onEdit={() => {
            setFocus(menu);
            startEditing(menu);
          }}
          onSetNull={() => {
            if (menu.row >= newCount && loadedValue(menu.row, visible[menu.col]!) == null) return;
            commit(menu, null);
          }}
          onOpenFk={() => openPopup("fk", menu)}
          onDeleteRows={props.onDeleteRows && (() => props.onDeleteRows!(menu.row))}
        />
      )}
      {popup?.kind === "json" && (
        <JsonViewer
          anchor={popup.anchor}
          value={fullValueAt(popup.row, visible[popup.col]!) ?? null}
          cut={jsonViewerCut(popup)}
          onClose={() => setPopup(null)}
        />
      )}
      {popup?.kind === "fk" && visible[popup.col]?.fk_ref && (
        <FkPreview
          place={{ connectionId: props.connectionId, schema, table, engine: dbType }}
          keyColumn={visible[popup.col]!.name}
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
