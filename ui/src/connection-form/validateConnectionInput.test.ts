import { describe, expect, it } from "vitest";
import type { ConnectionInput } from "../api/types";
import { defaultPortFor } from "../engines";
import { validateConnectionInput } from "./validateConnectionInput";

const valid: ConnectionInput = { name: "Prod", db_type: "postgresql", host: "h", port: 5432, tag_ids: [] };
const x = (n: number) => "x".repeat(n);

describe("validateConnectionInput", () => {
  it.each<[Partial<ConnectionInput>, string | null]>([
    [{}, null],
    [{ name: "" }, "name is required"],
    [{ name: " " }, null],
    [{ name: x(100) }, null],
    [{ name: x(101) }, "name must be 100 chars or fewer"],
    [{ db_type: "PostgreSQL" }, "db_type must be one of: postgresql, mysql, mariadb, sqlite, redis"],
    [{ name: "", db_type: "nope" }, "name is required"],
    [{ host: "" }, "host is required"],
    [{ host: x(255) }, null],
    [{ host: x(256) }, "host must be 255 chars or fewer"],
    [{ port: null }, "port is required for this db_type"],
    [{ port: undefined }, "port is required for this db_type"],
    [{ port: 0 }, "port must be an integer between 1 and 65535"],
    [{ port: 1 }, null],
    [{ port: 65535 }, null],
    [{ port: 65536 }, "port must be an integer between 1 and 65535"],
    [{ port: 54.5 }, "port must be an integer between 1 and 65535"],
    [{ port: Number.NaN }, "port must be an integer between 1 and 65535"],
    [{ db_type: "sqlite", port: null }, null],
    [{ db_type: "sqlite", port: 0 }, null],
    [{ username: x(100) }, null],
    [{ username: x(101) }, "username must be 100 chars or fewer"],
    [{ ssh_host: x(255) }, null],
    [{ ssh_host: x(256) }, "SSH host must be 255 chars or fewer"],
    [{ ssh_port: null }, null],
    [{ ssh_port: 0 }, "SSH port must be between 1 and 65535"],
    [{ ssh_port: 65535 }, null],
    [{ ssh_port: 65536 }, "SSH port must be between 1 and 65535"],
    [{ ssh_user: x(100) }, null],
    [{ ssh_user: x(101) }, "SSH user must be 100 chars or fewer"],
    [{ ssl_mode: "verify-full" }, null],
    [{ ssl_mode: "prefer" }, "SSL mode must be one of: disable, require, verify-ca, verify-full"],
  ])("%j → %j", (change, message) => {
    expect(validateConnectionInput({ ...valid, ...change })).toBe(message);
  });

  it("counts lengths in the page's UTF-16 units", () => {
    expect(validateConnectionInput({ ...valid, name: "é".repeat(100) })).toBeNull();
    // Fifty-one emoji are 102 units.
    expect(validateConnectionInput({ ...valid, name: "😀".repeat(51) })).toBe("name must be 100 chars or fewer");
  });
});

describe("defaultPortFor", () => {
  it.each<[string, Record<string, number | null> | null, number]>([
    ["postgresql", null, 5432],
    ["mysql", null, 3306],
    ["mariadb", null, 3306],
    ["redis", null, 6379],
    ["unknown", null, 5432],
    ["mysql", { mysql: 3310 }, 3310],
    ["mysql", { mysql: null }, 3306],
    ["postgresql", { mysql: 3310 }, 5432],
  ])("%s with %j → %d", (engine, ports, port) => {
    expect(defaultPortFor(engine, ports)).toBe(port);
  });
});
