import { describe, expect, it } from "vitest";
import { connection } from "../test/records";
import { buildConnectionUrl, isConnectionUrl } from "./connectionUrl";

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
