import type { OpenDialogOptions, SaveDialogOptions } from "../shell/dialog";
import type { ToolEngine } from "./toolEngine";

/** The formats of pg_dump and pg_restore, as the select offers them. */
export const PG_FORMATS = [
  { value: "custom", label: "Custom Archive" },
  { value: "plain", label: "Plain SQL" },
  { value: "tar", label: "Tarball" },
  { value: "directory", label: "Directory" },
] as const;

export type PgFormat = (typeof PG_FORMATS)[number]["value"];

const PG_SAVE: Record<PgFormat, { name: string; extensions: string[] }> = {
  custom: { name: "backup.dump", extensions: ["dump", "custom"] },
  plain: { name: "backup.sql", extensions: ["sql"] },
  tar: { name: "backup.tar", extensions: ["tar"] },
  directory: { name: "backup.tar", extensions: [] },
};

/** The save dialog of the Backup form: a suggested name and one "Backup" filter (none for a directory). */
export function backupDialog(engine: ToolEngine, format: PgFormat): SaveDialogOptions {
  const { name, extensions } =
    engine === "postgresql"
      ? PG_SAVE[format]
      : engine === "mysql"
        ? { name: "backup.sql", extensions: ["sql"] }
        : // The SQLite backup is SQL text, named as such.
          { name: "backup.sql", extensions: ["sql"] };
  return { defaultPath: name, filters: extensions.length > 0 ? [{ name: "Backup", extensions }] : [] };
}

const RESTORE_EXTENSIONS: Record<ToolEngine, string[]> = {
  postgresql: ["dump", "sql", "tar", "custom", "gz"],
  mysql: ["sql"],
  sqlite: ["db", "sqlite", "sql"],
};

/** The open dialog of the Restore form: one file, one "Backup Files" filter. */
export function restoreDialog(engine: ToolEngine): OpenDialogOptions & { multiple: false } {
  return { multiple: false, directory: false, filters: [{ name: "Backup Files", extensions: RESTORE_EXTENSIONS[engine] }] };
}
