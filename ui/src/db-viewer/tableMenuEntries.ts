import * as api from "../api";
import type { ColumnInfo, MaintenanceAction, TableInfo } from "../api/types";
import { asDependents, type Dependent } from "../forms/DependenciesDialog";
import { exportRows, openDbType } from "../client-export";
import { cutCellsOf, locatorUnlessCut, tableWholeValue, wholeRows } from "../data-grid/model/cutCells";
import { EXPORT_ENTRIES, exportedText } from "../data-grid/model/gridExports";
import { errorText } from "../shell/errorText";
import { changesStore } from "../stores/changesStore";
import { tabStore } from "../stores/tabStore";
import { toastStore } from "../stores/toastStore";
import { editTableOpening, tableObjectOpening } from "../table-form/explorerForms";
import { copyText } from "../widgets/copyText";
import type { Capabilities } from "../workspace/capabilities";

/** How many rows an export from the menu reads. */
export const MENU_EXPORT_ROWS = 1000;

/** A dialog the menu opens over the explorer. */
export type MenuDialog =
  | { kind: "import"; table: TableInfo; columns: string[] }
  | {
      kind: "confirm";
      title: string;
      message: string;
      confirmLabel: string;
      onConfirm: () => void;
      /**
       * What depends on the table, shown beneath the confirmation: cancelling the confirmation
       * uncovers it; its Proceed and Cancel close both, staging nothing.
       */
      dependents?: Dependent[];
    }
  | { kind: "maintenance"; table: TableInfo; action: MaintenanceAction }
  | { kind: "dependencies"; dependents: Dependent[] };

export interface TableMenuContext {
  connectionId: string;
  table: TableInfo;
  /** The row's columns, loaded first when it never expanded; null when they cannot be read. */
  columns: () => Promise<ColumnInfo[] | null>;
  showDialog: (dialog: MenuDialog) => void;
  /** What the engine offers; the drop asks for dependents only where it can. */
  capabilities?: Capabilities;
}

export interface TableMenuEntry {
  label: string;
  shownWhen: (capabilities: Capabilities) => boolean;
  /** Drawn in the danger colour. */
  danger?: boolean;
  /** A divider is drawn above the entry. */
  dividerBefore?: boolean;
  run: (context: TableMenuContext) => void | Promise<void>;
}

const always = () => true;
const notify = (message: string, type: "success" | "error" | "info") => toastStore.getState().notify(message, type);
const quoted = (t: TableInfo) => `"${t.schema}"."${t.name}"`;

function stage(change: Parameters<ReturnType<typeof changesStore.getState>["addChange"]>[0]) {
  try {
    changesStore.getState().addChange(change);
  } catch (reason) {
    notify(errorText(reason), "error");
  }
}

async function exportTable({ connectionId, table }: TableMenuContext, format: string, label: string) {
  try {
    const page = await api.getTableData(connectionId, table.schema, table.name, 1, MENU_EXPORT_ROWS);
    if (page.rows.length === 0) {
      notify("Nothing to export", "info");
      return;
    }
    const name = `${table.schema}.${table.name}`;
    const cuts = cutCellsOf(page.cut_cells);
    const dbType = openDbType();
    const whole = tableWholeValue({ connectionId, schema: table.schema, table: table.name }, page.columns, (row) =>
      locatorUnlessCut(page.columns, page.rows, row, cuts, dbType),
    );
    const rows = await wholeRows(page.rows, page.rows.map((_, i) => i), cuts, whole);
    const written = await exportRows(rows, page.columns, format, name, { schema: table.schema, table: table.name });
    if (!written) return;
    const count = page.rows.length;
    // Asked with its count, so the total is there.
    const total = page.total_rows ?? count;
    const more = total > count ? ` (first ${count} of ${total})` : "";
    notify(`${exportedText(count, label)}${more}`, "success");
  } catch (reason) {
    notify(`Export failed: ${errorText(reason)}`, "error");
  }
}

const lookUpTableDependents = async (connectionId: string, table: TableInfo) =>
  asDependents(await api.getObjectDependencies(connectionId, table.schema, "table", table.name));

/** What depends on the table, for its drop; a failed lookup counts as nothing. */
const tableDependents = (connectionId: string, table: TableInfo): Promise<Dependent[]> =>
  lookUpTableDependents(connectionId, table).catch(() => []);

/** "Dependencies": what depends on the table, in a dialog whose buttons both close it; a failed lookup is told. */
async function showDependents({ connectionId, table, showDialog }: TableMenuContext) {
  try {
    showDialog({ kind: "dependencies", dependents: await lookUpTableDependents(connectionId, table) });
  } catch (reason) {
    notify(errorText(reason), "error");
  }
}

/**
 * An entry that asks in the danger colour and then stages a change of the whole table; a drop
 * first looks up what depends on the table where the engine can tell.
 */
function confirmedStaging(
  label: string,
  type: "empty_table" | "drop_table",
  described: string,
  message: (table: TableInfo) => string,
  lookUpDependents = false,
): TableMenuEntry {
  return {
    label,
    shownWhen: always,
    danger: true,
    run: async ({ connectionId, table, showDialog, capabilities }) => {
      const dependents = lookUpDependents && capabilities?.objects ? await tableDependents(connectionId, table) : [];
      const description = `${described}: ${table.schema}.${table.name}`;
      showDialog({
        kind: "confirm",
        title: `${label}: ${table.name}`,
        message: message(table),
        confirmLabel: label,
        onConfirm: () => stage({ type, schema: table.schema, table: table.name, description }),
        ...(dependents.length > 0 ? { dependents } : {}),
      });
    },
  };
}

const MAINTENANCE: readonly [MaintenanceAction, string, boolean][] = [
  ["vacuum", "VACUUM", false],
  ["analyze", "ANALYZE", false],
  ["reindex", "REINDEX", true],
];
const maintenanceEntries: TableMenuEntry[] = MAINTENANCE.map(([action, label, danger], index) => ({
  label,
  shownWhen: (capabilities) => capabilities.maintenance,
  danger,
  dividerBefore: index === 0,
  run: ({ table, showDialog }) => showDialog({ kind: "maintenance", table, action }),
}));

// Export entries in the menu's order: CSV, JSON, SQL, Markdown, Excel.
const EXPORT_ORDER = ["csv", "json", "sql", "md", "xlsx"];
const exportEntries: TableMenuEntry[] = EXPORT_ORDER.map((format) => {
  const label = EXPORT_ENTRIES.find(([f]) => f === format)![1];
  return { label: `Export data (${label})`, shownWhen: always, run: (context) => exportTable(context, format, label) };
});

function openForm(opening: Parameters<ReturnType<typeof tabStore.getState>["openFormTab"]>[0]) {
  try {
    tabStore.getState().openFormTab(opening);
  } catch (reason) {
    notify(errorText(reason), "error");
  }
}

/**
 * The table menu, in order. Entries that wait for commands not built yet (maintenance, the
 * dependency lookup) are added as rows here.
 */
export const TABLE_MENU: readonly TableMenuEntry[] = [
  {
    label: "Open in new tab",
    shownWhen: always,
    run: ({ table }) => void tabStore.getState().openTab(table.schema, table.name, true),
  },
  {
    label: "Copy table schema",
    shownWhen: always,
    // The text is handed over as a promise right away: the clipboard takes writes only during the click.
    run: ({ connectionId, table }) =>
      copyText(api.getTableDdl(connectionId, table.schema, table.name)).then(
        () => undefined,
        (reason) => void notify(errorText(reason), "error"),
      ),
  },
  // Where the engine can tell what depends on a table, as the objects view's rows can.
  { label: "Dependencies", shownWhen: (capabilities) => capabilities.objects, run: showDependents },
  ...exportEntries,
  {
    label: "Import data (CSV/JSON)",
    shownWhen: always,
    run: async ({ table, columns, showDialog }) => {
      const loaded = await columns();
      showDialog({ kind: "import", table, columns: (loaded ?? []).map((c) => c.name) });
    },
  },
  { label: "Create Index…", shownWhen: always, run: ({ table }) => openForm(tableObjectOpening("index", table)) },
  { label: "Create Constraint…", shownWhen: always, run: ({ table }) => openForm(tableObjectOpening("constraint", table)) },
  {
    label: "Edit Table…",
    shownWhen: (capabilities) => capabilities.tableManagement,
    run: async ({ table, columns }) => openForm(editTableOpening(table, (await columns()) ?? [])),
  },
  ...maintenanceEntries,
  confirmedStaging("Empty Table", "empty_table", "Empty Table", (t) =>
    `Are you sure you want to delete ALL rows from ${quoted(t)}? This action cannot be undone.`,
  ),
  confirmedStaging(
    "Delete Table",
    "drop_table",
    "Drop Table",
    (t) => `Are you sure you want to permanently delete ${quoted(t)}? All data will be lost.`,
    true,
  ),
];

export const menuEntriesFor = (capabilities: Capabilities) => TABLE_MENU.filter((e) => e.shownWhen(capabilities));
