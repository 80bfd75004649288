import type { CellValue } from "../api/types";
import type { PendingChange, RowData } from "../stores/changesStore";

// Display only, never sent to a database: the statement in the form the backend builds it for
// the connection's engine (MySQL and MariaDB quote names in backticks, insert an empty row as
// "() VALUES ()" and touch one row at most).

const isMysql = (dbType: string) => dbType === "mysql" || dbType === "mariadb";
const quoteText = (text: string) => `'${text.replace(/'/g, "''")}'`;

/** A name quoted as the engine quotes identifiers. */
export function quoteName(name: string, dbType = "postgresql"): string {
  return isMysql(dbType) ? `\`${name.replace(/`/g, "``")}\`` : `"${name.replace(/"/g, '""')}"`;
}

function target(change: PendingChange, dbType: string): string {
  if (!change.table) return "-";
  const table = quoteName(change.table, dbType);
  return change.schema ? `${quoteName(change.schema, dbType)}.${table}` : table;
}

export function previewValue(value: CellValue | undefined): string {
  if (value === null || value === undefined) return "NULL";
  if (typeof value === "boolean") return value ? "TRUE" : "FALSE";
  if (typeof value === "number") return String(value);
  if (typeof value === "string") return quoteText(value);
  return quoteText(JSON.stringify(value));
}

const pairs = (data: RowData | undefined | null, dbType: string, joint: string) =>
  Object.entries(data ?? {})
    .map(([name, value]) => `${quoteName(name, dbType)} = ${previewValue(value)}`)
    .join(joint);

const valuesList = (values: readonly (CellValue | undefined)[]) => `(${values.map(previewValue).join(", ")})`;
const namesList = (names: readonly string[], dbType: string) =>
  `(${names.map((name) => quoteName(name, dbType)).join(", ")})`;

/** The statement an entry stands for on an engine, as the popover's SQL view shows it. */
export function sqlPreview(change: PendingChange, dbType = "postgresql"): string {
  const into = target(change, dbType);
  // MySQL changes one located row at most.
  const oneRow = isMysql(dbType) ? " LIMIT 1" : "";
  switch (change.type) {
    case "insert": {
      const data = change.newData ?? {};
      const names = Object.keys(data);
      if (names.length === 0) return isMysql(dbType) ? `INSERT INTO ${into} () VALUES ()` : `INSERT INTO ${into} DEFAULT VALUES`;
      return `INSERT INTO ${into} ${namesList(names, dbType)} VALUES ${valuesList(Object.values(data))}`;
    }
    case "update":
      return `UPDATE ${into} SET ${pairs(change.newData, dbType, ", ")} WHERE ${pairs(change.primaryKey, dbType, " AND ")}${oneRow}`;
    case "delete":
      return `DELETE FROM ${into} WHERE ${pairs(change.primaryKey, dbType, " AND ")}${oneRow}`;
    case "bulk_insert": {
      const rows = (change.rows ?? []).map(valuesList).join(", ");
      return `INSERT INTO ${into} ${namesList(change.columns ?? [], dbType)} VALUES ${rows}`;
    }
    case "empty_table":
      return `DELETE FROM ${into}`;
    case "drop_table":
      return `DROP TABLE ${into}`;
    case "ddl":
    case "rebuild_table":
      return change.sql ?? "";
  }
}
