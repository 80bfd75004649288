import type { ExportFormat } from "../api/types";
import type { DialogFilter } from "../shell/dialog";

export interface ExportFormatChoice {
  value: ExportFormat;
  label: string;
  extension: string;
}

export const EXPORT_FORMATS: readonly ExportFormatChoice[] = [
  { value: "csv", label: "CSV", extension: "csv" },
  { value: "jsonl", label: "JSON Lines", extension: "jsonl" },
  { value: "json", label: "JSON", extension: "json" },
];

const choice = (format: ExportFormat) => EXPORT_FORMATS.find((f) => f.value === format)!;

/** The save dialog's suggestion: export.csv, export.jsonl, export.json. */
export const defaultExportFileName = (format: ExportFormat) => `export.${choice(format).extension}`;

/** One filter per format, named by the format's value in capitals. */
export const exportFileFilter = (format: ExportFormat): DialogFilter => ({
  name: format.toUpperCase(),
  extensions: [choice(format).extension],
});

const usesBackticks = (engine: string) => engine === "mysql" || engine === "mariadb";

/** An identifier quoted for the engine, its own quote characters doubled. */
export function quoteIdentifier(name: string, engine: string): string {
  const quote = usesBackticks(engine) ? "`" : '"';
  return `${quote}${name.split(quote).join(quote + quote)}${quote}`;
}

/** The statement that exports a whole table. */
export const selectAllFrom = (schema: string, table: string, engine: string) =>
  `SELECT * FROM ${quoteIdentifier(schema, engine)}.${quoteIdentifier(table, engine)}`;
