import type { CellValue, ColumnInfo } from "../api/types";
import { rowsAsJson } from "../client-export/cellText";
import { csvCopy } from "../client-export/csv";
import { openDbType } from "../client-export/exportRows";
import { insertStatements } from "../client-export/sql";

/**
 * Puts text on the clipboard; false when no route worked. The web view takes
 * clipboard writes only while the user's click or key press is being handled,
 * so a text still to be fetched is handed over as a promise right away and
 * resolved by the clipboard itself.
 */
export async function copyText(text: string | Promise<string>): Promise<boolean> {
  if (typeof text !== "string") {
    if (navigator.clipboard?.write && typeof ClipboardItem === "function") {
      try {
        const blob = text.then((resolved) => new Blob([resolved], { type: "text/plain" }));
        await navigator.clipboard.write([new ClipboardItem({ "text/plain": blob })]);
        return true;
      } catch {
        // Refused: try the plain routes with the resolved text.
      }
    }
    text = await text;
  }
  try {
    if (navigator.clipboard?.writeText) {
      await navigator.clipboard.writeText(text);
      return true;
    }
  } catch {
    // The asynchronous clipboard may be refused outside secure pages.
  }
  const area = document.createElement("textarea");
  area.value = text;
  area.setAttribute("readonly", "");
  area.style.position = "fixed";
  area.style.opacity = "0";
  document.body.appendChild(area);
  area.select();
  try {
    return document.execCommand("copy");
  } catch {
    return false;
  } finally {
    area.remove();
  }
}

// The three copies of selected rows. Clipboard refusals are left unreported.

export function copyRowsJson(columns: readonly ColumnInfo[], rows: readonly (readonly CellValue[])[]) {
  return copyText(rowsAsJson(columns, rows));
}

export function copyRowsCsv(columns: readonly ColumnInfo[], rows: readonly (readonly CellValue[])[]) {
  return copyText(csvCopy(columns, rows));
}

/** One INSERT line per row, names quoted for the open connection's engine unless dbType says. */
export function copyRowsSqlInsert(
  schema: string,
  table: string,
  columns: readonly ColumnInfo[],
  rows: readonly (readonly CellValue[])[],
  dbType: string = openDbType(),
) {
  return copyText(insertStatements({ schema, table, dbType }, columns, rows).join("\n"));
}
