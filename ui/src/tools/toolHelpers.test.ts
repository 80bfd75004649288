import { describe, expect, it } from "vitest";
import type { MySqlToolStatus, PgToolStatus } from "../api/types";
import { backupDialog, restoreDialog } from "./fileDialogs";
import { installHint, platformOf } from "./installHints";
import {
  checkingText,
  missingSentence,
  missingTitle,
  missingTools,
  toolEngineOf,
  toolPresent,
  toolsNeeded,
} from "./toolEngine";

describe("the engine of a form", () => {
  it.each([
    ["postgresql", "postgresql"],
    ["mysql", "mysql"],
    ["mariadb", "mysql"],
    ["sqlite", "sqlite"],
    ["redis", "sqlite"],
    ["", "sqlite"],
    [null, "sqlite"],
    [undefined, "postgresql"],
  ] as const)("%s takes the %s branch", (dbType, engine) => {
    expect(toolEngineOf(dbType)).toBe(engine);
  });
});

const pg = (fields: Partial<PgToolStatus>): PgToolStatus => ({ ...(missingTools("postgresql") as PgToolStatus), ...fields });
const my = (fields: Partial<MySqlToolStatus>): MySqlToolStatus => ({ ...(missingTools("mysql") as MySqlToolStatus), ...fields });

describe("the tools a form needs", () => {
  it.each([
    ["backup", "postgresql", pg({ pg_dump_found: true }), ["pg_dump"], true],
    ["restore", "postgresql", pg({ pg_dump_found: true }), ["pg_restore"], false],
    ["restore", "postgresql", pg({ pg_restore_source: "bundled" }), ["pg_restore"], true],
    ["sync", "postgresql", pg({ pg_dump_found: true, pg_restore_source: "bundled" }), ["pg_dump", "pg_restore"], true],
    ["sync", "postgresql", pg({ pg_dump_found: true }), ["pg_dump", "pg_restore"], false],
    ["backup", "mysql", my({ mysqldumpFound: true }), ["mysqldump"], true],
    ["restore", "mysql", my({ mysqldumpFound: true }), ["mysql"], false],
    ["sync", "mysql", my({ mysqldumpSource: "bundled", mysqlSource: "bundled" }), ["mysqldump", "mysql"], true],
    // A failed probe stands for nothing found.
    ["sync", "mysql", missingTools("mysql")!, ["mysqldump", "mysql"], false],
  ] as const)("%s on %s", (form, engine, status, names, usable) => {
    const tools = toolsNeeded(form, engine, status);
    expect(tools.map((t) => t.name)).toEqual(names);
    expect(tools.every(toolPresent)).toBe(usable);
  });

  it("has no probe for SQLite", () => {
    expect(missingTools("sqlite")).toBeNull();
    expect(checkingText("backup", "sqlite")).toBeNull();
  });
});

describe("the texts of the tool check", () => {
  it.each([
    ["backup", "postgresql", "Checking for pg_dump...", "pg_dump not found"],
    ["restore", "postgresql", "Checking for pg_restore...", "pg_restore not found"],
    ["sync", "postgresql", "Checking for pg_dump / pg_restore...", "PostgreSQL tools not found"],
    ["backup", "mysql", "Checking for mysqldump...", "mysqldump not found"],
    ["restore", "mysql", "Checking for mysql...", "mysql client not found"],
    ["sync", "mysql", "Checking for mysqldump / mysql...", "MySQL tools not found"],
  ] as const)("%s on %s", (form, engine, checking, title) => {
    expect(checkingText(form, engine)).toBe(checking);
    expect(missingTitle(form, engine)).toBe(title);
  });

  it.each([
    ["backup", "postgresql", "The PostgreSQL client tools are required for backup/restore operations. Install them using:"],
    ["restore", "mysql", "The MySQL client tools are required for backup/restore operations. Install them using:"],
    ["sync", "postgresql", "Both pg_dump and pg_restore are required for database sync."],
    ["sync", "mysql", "Both mysqldump and mysql are required for database sync."],
  ] as const)("the sentence of %s on %s", (form, engine, sentence) => {
    expect(missingSentence(form, engine)).toBe(sentence);
  });
});

describe("install hints", () => {
  it.each([
    ["MacIntel", "mac"],
    ["Darwin", "mac"],
    ["Linux x86_64", "linux"],
    ["Win32", "windows"],
    ["", "linux"],
    ["FreeBSD amd64", "linux"],
  ] as const)("%j is %s", (text, platform) => {
    expect(platformOf(text)).toBe(platform);
  });

  it.each([
    ["postgresql", "backup", "Linux x86_64", "sudo apt install postgresql-client  # Debian/Ubuntu\nsudo dnf install postgresql  # Fedora\nsudo pacman -S postgresql  # Arch"],
    ["postgresql", "restore", "MacIntel", "brew install libpq"],
    // The MySQL/MariaDB jobs run mariadb-dump and mariadb: the packages named have them.
    ["mysql", "backup", "Linux x86_64", "sudo apt install mariadb-client  # Debian/Ubuntu\nsudo dnf install mariadb  # Fedora\nsudo pacman -S mariadb-clients  # Arch"],
    ["mysql", "restore", "MacIntel", "brew install mariadb"],
  ] as const)("%s %s on %s", (engine, form, platform, hint) => {
    expect(installHint(engine, form, platform)).toBe(hint);
  });

  it.each([
    ["postgresql", "backup", "ensure pg_dump is in your PATH."],
    ["postgresql", "restore", "ensure pg_restore is in your PATH."],
    ["mysql", "backup", "ensure mariadb-dump is in your PATH."],
    ["mysql", "restore", "ensure mariadb is in your PATH."],
  ] as const)("Windows, %s %s: a download page and %j", (engine, form, ending) => {
    const hint = installHint(engine, form, "Win32");
    expect(hint).toMatch(/https:\/\/\S+/);
    expect(hint.endsWith(ending)).toBe(true);
  });
});

describe("the file dialogs", () => {
  it.each([
    ["postgresql", "custom", "backup.dump", [{ name: "Backup", extensions: ["dump", "custom"] }]],
    ["postgresql", "plain", "backup.sql", [{ name: "Backup", extensions: ["sql"] }]],
    ["postgresql", "tar", "backup.tar", [{ name: "Backup", extensions: ["tar"] }]],
    ["postgresql", "directory", "backup.tar", []],
    ["mysql", "custom", "backup.sql", [{ name: "Backup", extensions: ["sql"] }]],
    ["sqlite", "custom", "backup.sql", [{ name: "Backup", extensions: ["sql"] }]],
  ] as const)("backup of %s as %s suggests %s", (engine, format, name, filters) => {
    expect(backupDialog(engine, format)).toEqual({ defaultPath: name, filters });
  });

  it.each([
    ["postgresql", ["dump", "sql", "tar", "custom", "gz"]],
    ["mysql", ["sql"]],
    ["sqlite", ["db", "sqlite", "sql"]],
  ] as const)("restore of %s opens one file of %j", (engine, extensions) => {
    expect(restoreDialog(engine)).toEqual({
      multiple: false,
      directory: false,
      filters: [{ name: "Backup Files", extensions }],
    });
  });
});
