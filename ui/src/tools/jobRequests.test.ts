import { describe, expect, it } from "vitest";
import {
  backupRequest,
  DEFAULT_MYSQL_FLAGS,
  restoreRequest,
  syncRequest,
  type BackupFields,
  type FormConnection,
  type RestoreFields,
} from "./jobRequests";

const PG: FormConnection = { id: "pg", engine: "postgresql", database: "shop" };
const MY: FormConnection = { id: "my", engine: "mysql", database: "shop" };
const LITE: FormConnection = { id: "lite", engine: "sqlite", database: null };

const backup = (fields: Partial<BackupFields> = {}): BackupFields => ({
  filePath: "/tmp/b",
  format: "custom",
  schema: "",
  noOwner: true,
  mysql: DEFAULT_MYSQL_FLAGS,
  ...fields,
});
const restore = (fields: Partial<RestoreFields> = {}): RestoreFields => ({
  filePath: "/tmp/b",
  format: "custom",
  schema: "",
  clean: true,
  ...fields,
});

describe("the Backup form's request", () => {
  it.each([
    ["PostgreSQL, every schema", PG, backup(), { command: "pg_dump", connectionId: "pg", options: { format: "custom", filePath: "/tmp/b", noOwner: true } }],
    ["PostgreSQL, one schema", PG, backup({ schema: "sales", format: "plain", noOwner: false }), { command: "pg_dump", connectionId: "pg", options: { format: "plain", filePath: "/tmp/b", schema: "sales", noOwner: false } }],
    [
      "MariaDB: the saved database and the five flags",
      MY,
      backup({ schema: "ignored", mysql: { ...DEFAULT_MYSQL_FLAGS, events: true } }),
      { command: "mysql_dump", connectionId: "my", options: { database: "shop", filePath: "/tmp/b", singleTransaction: true, noData: false, routines: true, triggers: true, events: true } },
    ],
    ["SQLite: the path alone", LITE, backup({ schema: "x" }), { command: "sqlite_dump", connectionId: "lite", options: { filePath: "/tmp/b" } }],
  ])("%s", (_, connection, fields, request) => {
    expect(backupRequest(connection, fields)).toEqual({ request });
  });
});

describe("the Restore form's request", () => {
  it.each([
    ["PostgreSQL", PG, restore({ schema: "sales" }), { command: "pg_restore", connectionId: "pg", options: { format: "custom", filePath: "/tmp/b", clean: true, schema: "sales" } }],
    // The box is disabled for a plain script, and its value still goes.
    ["PostgreSQL, plain", PG, restore({ format: "plain", clean: true }), { command: "pg_restore", connectionId: "pg", options: { format: "plain", filePath: "/tmp/b", clean: true } }],
    // psql runs a script whole: a schema chosen before the format was is not sent.
    ["PostgreSQL, plain after a schema", PG, restore({ format: "plain", schema: "sales" }), { command: "pg_restore", connectionId: "pg", options: { format: "plain", filePath: "/tmp/b", clean: true } }],
    ["PostgreSQL, tar, one schema", PG, restore({ format: "tar", schema: "sales" }), { command: "pg_restore", connectionId: "pg", options: { format: "tar", filePath: "/tmp/b", clean: true, schema: "sales" } }],
    ["MariaDB: clean is never asked for", MY, restore({ clean: true }), { command: "mysql_restore", connectionId: "my", options: { database: "shop", filePath: "/tmp/b", clean: false } }],
    ["SQLite", LITE, restore({ clean: false }), { command: "sqlite_restore", connectionId: "lite", options: { filePath: "/tmp/b", clean: false } }],
  ])("%s", (_, connection, fields, request) => {
    expect(restoreRequest(connection, fields)).toEqual({ request });
  });
});

describe("the refusals of the file forms, in order", () => {
  it.each([
    ["no file", PG, "", "Please select a file path"],
    ["no file comes before no database", { ...MY, database: null }, "", "Please select a file path"],
    ["a MariaDB connection without a database", { ...MY, database: "" }, "/tmp/b", "MySQL connection has no database selected"],
  ])("%s", (_, connection, filePath, refusal) => {
    expect(backupRequest(connection, backup({ filePath }))).toEqual({ refusal });
    expect(restoreRequest(connection, restore({ filePath }))).toEqual({ refusal });
  });
});

describe("the DB Sync form's request", () => {
  it.each([
    ["PostgreSQL, every schema", { id: "a", db_type: "postgresql" }, "b", "", { command: "db_sync", options: { sourceConnectionId: "a", targetConnectionId: "b", dbType: "postgresql" } }],
    ["PostgreSQL, one schema", { id: "a", db_type: "postgresql" }, "b", "s", { command: "db_sync", options: { sourceConnectionId: "a", targetConnectionId: "b", schema: "s", dbType: "postgresql" } }],
    ["MariaDB", { id: "a", db_type: "mariadb" }, "b", "", { command: "mysql_sync", options: { sourceConnectionId: "a", targetConnectionId: "b", dbType: "mariadb" } }],
    ["SQLite", { id: "a", db_type: "sqlite" }, "b", "", { command: "sqlite_sync", options: { sourceConnectionId: "a", targetConnectionId: "b", dbType: "sqlite" } }],
  ])("%s", (_, source, target, schema, request) => {
    expect(syncRequest(source, target, schema)).toEqual({ request });
  });

  it.each([
    ["no source", undefined, "b", "Please select both source and target connections"],
    ["no target", { id: "a", db_type: "postgresql" }, "", "Please select both source and target connections"],
    ["the same connection twice", { id: "a", db_type: "" }, "a", "Source and target must be different"],
    ["a source without an engine", { id: "a", db_type: "" }, "b", "Unable to determine database type for sync"],
  ])("refuses %s", (_, source, target, refusal) => {
    expect(syncRequest(source, target, "")).toEqual({ refusal });
  });
});
