import type { CellValue, ColumnInfo } from "../api/types";
import { cellText, listedCells } from "./cellText";

const line = (cells: readonly string[]) => `| ${cells.join(" | ")} |`;

export function markdownFile(columns: readonly ColumnInfo[], rows: readonly (readonly CellValue[])[]): string {
  const lines = [line(columns.map((c) => c.name)), line(columns.map(() => "---"))];
  for (const row of rows) {
    lines.push(line(listedCells(row, columns).map((v) => (v === null ? "*NULL*" : cellText(v)))));
  }
  return lines.join("\n");
}
