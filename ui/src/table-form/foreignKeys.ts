import type { ForeignKey } from "./tableRows";

/** What the list knows of a foreign key it shows. */
export type ForeignKeyView = Omit<ForeignKey, "deferrable" | "initially_deferred">;

// A name as the server writes it: bare, or in double quotes with doubled quotes inside.
const NAME = String.raw`(?:"(?:[^"]|"")*"|[^\s.,()"]+)`;
const unquote = (name: string) => (name.startsWith('"') ? name.slice(1, -1).replaceAll('""', '"') : name);
const nameList = (list: string) =>
  (list.match(new RegExp(NAME, "g")) ?? []).map(unquote);
const ACTION = "(NO ACTION|RESTRICT|CASCADE|SET NULL|SET DEFAULT)";

/** The column lists inside FOREIGN KEY ( … ) of a definition. */
export function foreignKeyColumns(definition: string): string[] {
  return [...definition.matchAll(/FOREIGN KEY\s*\(([^)]*)\)/gi)].flatMap((m) => nameList(m[1]!));
}

/**
 * Reads a foreign key from a definition or a statement: "FOREIGN KEY (a) REFERENCES s.t(b)
 * ON DELETE CASCADE"; null when it holds none.
 */
export function readForeignKey(sql: string, defaultSchema: string): ForeignKeyView | null {
  const found = new RegExp(
    String.raw`FOREIGN KEY\s*\(([^)]*)\)\s*REFERENCES\s+(?:(${NAME})\.)?(${NAME})\s*(?:\(([^)]*)\))?`,
    "i",
  ).exec(sql);
  if (!found) return null;
  const view: ForeignKeyView = {
    columns: nameList(found[1]!),
    ref_schema: found[2] ? unquote(found[2]) : defaultSchema,
    ref_table: unquote(found[3]!),
    ref_columns: found[4] ? nameList(found[4]) : [],
  };
  const onDelete = new RegExp(`ON DELETE ${ACTION}`, "i").exec(sql);
  const onUpdate = new RegExp(`ON UPDATE ${ACTION}`, "i").exec(sql);
  if (onDelete) view.on_delete = onDelete[1]!.toUpperCase();
  if (onUpdate) view.on_update = onUpdate[1]!.toUpperCase();
  return view;
}

/** Whether a queued statement adds a foreign key to this table. */
export function addsForeignKeyTo(sql: string, schema: string, table: string): boolean {
  const quoted = (n: string) => `"${n.replaceAll('"', '""')}"`;
  return /FOREIGN KEY/i.test(sql) && sql.includes(`${quoted(schema)}.${quoted(table)}`);
}

/** "Add FK {columns} → {schema}.{table}". */
export const addFkDescription = (fk: Pick<ForeignKey, "columns" | "ref_schema" | "ref_table">) =>
  `Add FK ${fk.columns.join(", ")} → ${fk.ref_schema}.${fk.ref_table}`;

/** The key as the builder takes it, with its referential actions. */
export const foreignKeyOf = (
  pairs: readonly { local: string; referenced: string }[],
  ref_schema: string,
  ref_table: string,
  on_delete: string,
  on_update: string,
): ForeignKey => ({
  columns: pairs.map((p) => p.local),
  ref_schema,
  ref_table,
  ref_columns: pairs.map((p) => p.referenced),
  on_delete,
  on_update,
  deferrable: false,
  initially_deferred: false,
});
