import { describe, expect, it } from "vitest";
import { connection } from "../test/records";
import { buildConnectionUrl, isConnectionUrl, parseConnectionUrl } from "./url";

describe("isConnectionUrl", () => {
  it.each([
    ["redis:", true],
    ["postgres://u:p@db:5432/app", true],
    ["  postgresql://db/app  ", true],
    ["MYSQL://db", true],
    ["mariadb://db", true],
    ["sqlite:///data/x.db", true],
    ["file:///data/x.db", true],
    ["rediss://cache:6380", true],
    ["prod", false],
    ["redis", false],
    ["http://example.com", false],
    ["", false],
    ["   ", false],
    ["host:5432", false],
  ])("%j → %s", (text, expected) => {
    expect(isConnectionUrl(text)).toBe(expected);
  });
});

describe("buildConnectionUrl", () => {
  it.each<[string, Parameters<typeof connection>[0], string | null, string]>([
    ["sqlite path as it is", { id: "s", db_type: "sqlite", host: "/data/x.db", port: null }, null, "sqlite:///data/x.db"],
    ["sslmode disable left out", { id: "p", host: "db", ssl_mode: "disable", database: "app" }, null, "postgresql://db:5432/app"],
    ["sslmode require appended", { id: "p", host: "db", ssl_mode: "require" }, null, "postgresql://db:5432?sslmode=require"],
    ["user and password encoded", { id: "p", host: "db", username: "a@b", database: "my db" }, "p:w/d", "postgresql://a%40b:p%3Aw%2Fd@db:5432/my%20db"],
    ["password without user", { id: "r", db_type: "redis", host: "cache", port: 6379 }, "s3cret", "redis://:s3cret@cache:6379"],
    ["user without password", { id: "m", db_type: "mysql", host: "db", port: 3306, username: "root" }, null, "mysql://root@db:3306"],
    ["mariadb without port", { id: "m", db_type: "mariadb", host: "db", port: null }, null, "mariadb://db"],
  ])("%s", (_, fields, password, expected) => {
    expect(buildConnectionUrl(connection(fields), password)).toBe(expected);
  });
});

const server = (db_type: string, host: string, port: number | null, username: string | null, password: string | null, database: string | null) => ({
  db_type,
  host,
  port,
  username,
  password,
  database,
});

describe("parseConnectionUrl", () => {
  it.each([
    ["postgresql://alice:s3cret@db.example.com:6543/sales", server("postgresql", "db.example.com", 6543, "alice", "s3cret", "sales")],
    ["postgres://alice@db.example.com/sales?sslmode=require", server("postgresql", "db.example.com", 5432, "alice", null, "sales")],
    ["mysql://root:pw@127.0.0.1/shop", server("mysql", "127.0.0.1", 3306, "root", "pw", "shop")],
    ["mariadb://maria@mdb.local:3307", server("mariadb", "mdb.local", 3307, "maria", null, null)],
    ["redis://:hunter2@cache.local", server("redis", "cache.local", 6379, null, "hunter2", null)],
    ["rediss://cache.local:6380/0", server("redis", "cache.local", 6380, null, null, "0")],
    ["redis:", server("redis", "localhost", 6379, null, null, null)],
    ["postgresql:///sales", server("postgresql", "localhost", 5432, null, null, "sales")],
    // Escapes in the credentials and database are what the user means, decoded.
    ["postgresql://us%40er:p%40ss%3Aw%2Frd%25@h/my%20db", server("postgresql", "h", 5432, "us@er", "p@ss:w/rd%", "my db")],
    // A broken escape stays as typed.
    ["mysql://u:100%zz@h/d", server("mysql", "h", 3306, "u", "100%zz", "d")],
    ["postgresql://u:p@[::1]:5433/d", server("postgresql", "::1", 5433, "u", "p", "d")],
    ["mysql://[2001:db8::5]/d", server("mysql", "2001:db8::5", 3306, null, null, "d")],
    ["  postgresql://h/d  ", server("postgresql", "h", 5432, null, null, "d")],
    ["sqlite:///var/data/app.db", server("sqlite", "/var/data/app.db", null, null, null, null)],
    ["sqlite:/var/data/app.db", server("sqlite", "/var/data/app.db", null, null, null, null)],
    ["file:///home/me/my%20notes.sqlite", server("sqlite", "/home/me/my notes.sqlite", null, null, null, null)],
    ["sqlite://app.db", server("sqlite", "app.db", null, null, null, null)],
    ["sqlite:relative.db", server("sqlite", "relative.db", null, null, null, null)],
  ])("%s", (text, expected) => {
    expect(parseConnectionUrl(text)).toEqual(expected);
  });

  it.each(["", "   ", "just words", "http://example.com/db", "mongodb://h/d", "postgresql://h:99999/d"])(
    "%j is no URL",
    (text) => {
      expect(parseConnectionUrl(text)).toBeNull();
    },
  );
});
