import { useState, type KeyboardEvent } from "react";
import { flushSync } from "react-dom";
import { tabStore } from "../stores/tabStore";
import type { Capabilities } from "./capabilities";
import { explorerStore, tableKey, visibleTables } from "./explorerStore";
import type { MenuDialog } from "./tableMenuEntries";
import { TableRow } from "./TableRow";
import { workspaceStore } from "../stores/workspaceStore";

export interface TableListProps {
  connectionId: string;
  capabilities: Capabilities;
  showDialog: (dialog: MenuDialog) => void;
}

const ITEM = ".viewer-tables__item";

/** Opens a row's menu from the keyboard and puts the focus on its first entry. */
function openRowMenu(row: HTMLElement) {
  const trigger = row.querySelector<HTMLButtonElement>(".viewer-row__menu");
  if (!trigger) return;
  if (trigger.getAttribute("aria-expanded") !== "true") flushSync(() => trigger.click());
  row.querySelector<HTMLElement>('[role="menuitem"]')?.focus();
}

/**
 * The tables of the schema as one stop for Tab: the arrows move between rows
 * (Home and End to the ends), Enter opens the table, ArrowRight and ArrowLeft
 * show and hide its columns, and the menu key or Shift+F10 opens its menu.
 */
export function TableList({ connectionId, capabilities, showDialog }: TableListProps) {
  const tables = workspaceStore((state) => state.tables);
  const currentSchema = workspaceStore((state) => state.currentSchema);
  const loading = workspaceStore((state) => state.schemaTreeLoading);
  const filter = explorerStore((state) => state.filterText);
  const shown = visibleTables(tables, currentSchema, filter);
  const [active, setActive] = useState<string | null>(null);
  const keys = shown.map((table) => tableKey(table.schema, table.name));
  // The row that Tab reaches: the one used last while it is still listed, else the first.
  const tabbable = active !== null && keys.includes(active) ? active : keys[0];

  const onKeyDown = (event: KeyboardEvent<HTMLUListElement>) => {
    const target = event.target as HTMLElement;
    if (!target.matches(ITEM)) return;
    const items = [...event.currentTarget.querySelectorAll<HTMLElement>(ITEM)];
    const index = items.indexOf(target);
    const to = (next: number) => {
      event.preventDefault();
      items[Math.max(0, Math.min(items.length - 1, next))]?.focus();
    };
    const row = target.closest<HTMLElement>(".viewer-row")!;
    const table = shown[index];
    if (event.key === "ArrowDown") to(index + 1);
    else if (event.key === "ArrowUp") to(index - 1);
    else if (event.key === "Home") to(0);
    else if (event.key === "End") to(items.length - 1);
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
    <ul className="viewer-tables" aria-label="Tables" onKeyDown={onKeyDown}>
      {shown.map((table, i) => (
        <TableRow
          key={keys[i]}
          connectionId={connectionId}
          table={table}
          capabilities={capabilities}
          showDialog={showDialog}
          tabbable={keys[i] === tabbable}
          onFocused={() => setActive(keys[i]!)}
        />
      ))}
    </ul>
  );
}
