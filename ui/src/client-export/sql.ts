import type { CellValue, ColumnInfo } from "../api/types";
import { cellText, listedCells } from "./cellText";

const usesBackticks = (dbType: string) => dbType === "mysql" || dbType === "mariadb";

export function quoteIdentifier(name: string, dbType: string): string {
  return usesBackticks(dbType) ? `\`${name.replace(/`/g, "``")}\`` : `"${name.replace(/"/g, '""')}"`;
}

/** The statement's target: schema and table each quoted, the table alone when there is no schema. */
export function sqlTarget(schema: string | null | undefined, table: string, dbType: string): string {
  const quotedTable = quoteIdentifier(table, dbType);
  return schema ? `${quoteIdentifier(schema, dbType)}.${quotedTable}` : quotedTable;
}

/**
 * A value as a literal. MySQL and MariaDB read a backslash in a string as an
 * escape, so it is doubled there: a value ending in one would otherwise
 * escape its closing quote and let the rest of the line run as SQL.
 */
export function sqlLiteral(value: CellValue | undefined, dbType: string): string {
  if (value === null || value === undefined) return "NULL";
  if (typeof value === "number") return String(value);
  let text = cellText(value).replace(/'/g, "''");
  if (usesBackticks(dbType)) text = text.replace(/\\/g, "\\\\");
  return `'${text}'`;
}

export interface SqlTarget {
  schema?: string | null;
  table: string;
  dbType: string;
}

export function insertStatements(
  target: SqlTarget,
  columns: readonly ColumnInfo[],
  rows: readonly (readonly CellValue[])[],
): string[] {
  const into = sqlTarget(target.schema, target.table, target.dbType);
  const names = columns.map((c) => quoteIdentifier(c.name, target.dbType)).join(", ");
  return rows.map((row) => {
    const values = listedCells(row, columns).map((v) => sqlLiteral(v, target.dbType));
    return `INSERT INTO ${into} (${names}) VALUES (${values.join(", ")});`;
  });
}

/** The SQL file: a "-- {name}" line kept to one line, then one INSERT per row. */
export function sqlFile(
  name: string,
  target: SqlTarget,
  columns: readonly ColumnInfo[],
  rows: readonly (readonly CellValue[])[],
): string {
  const comment = `-- ${name.replace(/\r\n|\r|\n/g, " ")}`;
  return [comment, ...insertStatements(target, columns, rows)].join("\n");
}
