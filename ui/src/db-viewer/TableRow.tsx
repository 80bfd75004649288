import type { ColumnInfo, TableInfo } from "../api/types";
import { typeLabel } from "../data-grid/model/typeLabel";
import { tabStore } from "../stores/tabStore";
import { workspaceStore } from "../stores/workspaceStore";
import { ChevronDownIcon, ChevronRightIcon, ColumnIcon, KeyIcon, TableIcon, ViewIcon } from "../widgets/icons";
import type { Capabilities } from "../workspace/capabilities";
import { explorerStore, tableKey } from "../workspace/explorerStore";
import { TableMenu } from "./TableMenu";
import { looksLikeView, tableBadge } from "./tableTree";
import type { MenuDialog } from "./tableMenuEntries";

export interface TableRowProps {
  connectionId: string;
  table: TableInfo;
  /** How many partition levels it sits under the table it belongs to (0 for a table of its own). */
  depth?: number;
  capabilities: Capabilities;
  showDialog: (dialog: MenuDialog) => void;
  /** Whether Tab reaches this row (the list is one stop; the arrows move within it). */
  tabbable: boolean;
  onFocused: () => void;
  /** Its place in the windowed list: position, offset from the top, and how it is measured. */
  index: number;
  start: number;
  measure: (element: HTMLElement | null) => void;
}

/** A foreign key's tooltip names what it references; any other column's is its type. */
export function columnTooltip(column: ColumnInfo): string {
  return column.is_fk && column.fk_ref ? `${column.data_type} → ${column.fk_ref[0]}.${column.fk_ref[1]}` : column.data_type;
}

function ColumnLine({ column }: { column: ColumnInfo }) {
  const icon = column.is_pk ? (
    <KeyIcon size="0.8rem" className="viewer-column__pk" label="Primary key" />
  ) : column.is_fk ? (
    <KeyIcon size="0.8rem" className="viewer-column__fk" label="Foreign key" />
  ) : (
    <ColumnIcon size="0.8rem" className="viewer-column__plain" />
  );
  return (
    <li className="viewer-column" title={columnTooltip(column)}>
      {icon}
      <span className="viewer-column__name">{column.name}</span>
      <span className="viewer-column__type">{typeLabel(column.data_type)}</span>
    </li>
  );
}

/** One table: expand button, icon, name, kind label (view, partition…), options; its columns when expanded. */
export function TableRow(props: TableRowProps) {
  const { connectionId, table, capabilities, showDialog, tabbable, onFocused } = props;
  const key = tableKey(table.schema, table.name);
  const expanded = explorerStore((state) => state.expanded.has(key));
  const columns = workspaceStore((state) => state.columns[key]);
  const badge = tableBadge(table);
  const depth = props.depth ?? 0;
  return (
    <li
      className={depth > 0 ? "viewer-row viewer-row--partition" : "viewer-row"}
      data-table={table.name}
      data-index={props.index}
      ref={props.measure}
      style={{ transform: `translateY(${props.start}px)` }}
    >
      <div className="viewer-row__line" style={depth > 0 ? { paddingLeft: `${depth * 0.9}rem` } : undefined}>
        <button
          type="button"
          className="viewer-row__expand"
          aria-label={expanded ? "Collapse" : "Expand"}
          aria-expanded={expanded}
          tabIndex={-1}
          onClick={() => explorerStore.getState().toggleExpanded(table.schema, table.name)}
        >
          {expanded ? <ChevronDownIcon size="0.8rem" /> : <ChevronRightIcon size="0.8rem" />}
        </button>
        <button
          type="button"
          className="viewer-tables__item"
          title={table.name}
          tabIndex={tabbable ? 0 : -1}
          onFocus={onFocused}
          onClick={() => tabStore.getState().openTab(table.schema, table.name)}
        >
          {looksLikeView(table) ? <ViewIcon size="0.9rem" /> : <TableIcon size="0.9rem" />}
          <span>{table.name}</span>
          {badge && (
            <span className="label-chip viewer-row__badge" title={badge.title}>
              {badge.label}
            </span>
          )}
        </button>
        <TableMenu
          connectionId={connectionId}
          table={table}
          capabilities={capabilities}
          showDialog={showDialog}
          triggerTabIndex={-1}
        />
      </div>
      {expanded && columns !== undefined && (
        <ul className="viewer-columns">
          {columns.length === 0 ? (
            <li className="viewer-column viewer-column--none">No columns</li>
          ) : (
            columns.map((column) => <ColumnLine key={column.name} column={column} />)
          )}
        </ul>
      )}
    </li>
  );
}
