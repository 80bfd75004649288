import type { ColumnInfo, TableInfo } from "../api/types";
import type { FormOpening } from "../stores/tabStore";
import { foundColumn, rowsOf } from "./tableRows";
import { defaultFormParams } from "../forms/formParams";

/** The explorer's "Create Table": an empty create form in the current schema, else "public". */
export const createTableOpening = (schema: string | null): FormOpening => {
  const tabSchema = schema || "public";
  return {
    kind: "table",
    mode: "create",
    schema: tabSchema,
    name: "",
    title: "Create Table",
    description: "Create Table",
    params: { schema: tabSchema, name: "", action: { op: "create", columns: [] } },
  };
};

/** "Edit Table…": the table's columns as the explorer loaded them, as the rows and as found. */
export const editTableOpening = (table: TableInfo, columns: readonly ColumnInfo[]): FormOpening => ({
  kind: "table",
  mode: "edit",
  schema: table.schema,
  name: table.name,
  title: "Edit Table",
  description: `Edit ${table.schema}.${table.name}`,
  params: {
    schema: table.schema,
    name: table.name,
    action: { op: "edit", columns: rowsOf(columns), old_columns: columns.map(foundColumn) },
  },
});

/** "Create Index…" and "Create Constraint…": the kind's create form for the table. */
export const tableObjectOpening = (kind: "index" | "constraint", table: TableInfo): FormOpening => ({
  kind,
  mode: "create",
  schema: table.schema,
  name: "",
  title: kind === "index" ? "Create Index" : "Create Constraint",
  description: `Create ${kind} on ${table.schema}.${table.name}`,
  params: { ...defaultFormParams(kind, null, "create", table.schema), table: table.name },
});
