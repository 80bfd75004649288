import { expect, test } from "vitest";
import { portsText, readPort } from "./portText";

test.each<[string, ReturnType<typeof readPort>]>([
  ["5432", { ok: true, port: 5432 }],
  ["1", { ok: true, port: 1 }],
  ["65535", { ok: true, port: 65535 }],
  ["", { ok: true, port: null }],
  ["5432.5", { ok: false }],
  ["5432.0", { ok: false }],
  ["0", { ok: false }],
  ["65536", { ok: false }],
  ["-5", { ok: false }],
  ["1e3", { ok: false }],
  [" 5432", { ok: false }],
])("the port text %j reads %j", (text, reading) => {
  expect(readPort(text)).toEqual(reading);
});

test("one engine's member is replaced, the others kept, as compact JSON", () => {
  const stored = { postgresql: 5432, mysql: 3306, sqlite: null, redis: 6379 };
  expect(portsText(stored, "mysql", null)).toBe(
    '{"postgresql":5432,"mysql":null,"sqlite":null,"redis":6379}',
  );
  expect(JSON.parse(portsText({ postgresql: 5433 }, "redis", 6380))).toEqual({
    postgresql: 5433,
    redis: 6380,
  });
});
