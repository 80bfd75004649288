import { MariaSQL, MySQL, PostgreSQL, SQLite, type SQLDialect } from "@codemirror/lang-sql";
import type { SqlEngine } from "./types";

/** The lang-sql dialect of an engine; PostgreSQL's for any engine without its own. */
export function dialectFor(engine: SqlEngine): SQLDialect {
  switch (engine) {
    case "mysql":
      return MySQL;
    case "mariadb":
      return MariaSQL;
    case "sqlite":
      return SQLite;
    default:
      return PostgreSQL;
  }
}
