import { describe, expect, it } from "vitest";
import { queryTabTitle } from "../stores/tabStore";
import { confirmationExcerpt, formatterDialect } from "./queryText";
import {
  formatExecutionTime,
  noticeText,
  resultGridHeight,
  resultHeader,
  runShortcut,
  showsResultList,
  shownResult,
} from "./resultText";

describe("confirmation text", () => {
  it("shows a long destructive text as its first 200 characters and ...", () => {
    const text = `DELETE FROM t WHERE id IN (${"1,".repeat(120)}1)`;
    expect(text.length).toBeGreaterThan(200);
    expect(confirmationExcerpt(text)).toBe(`${text.slice(0, 200)}...`);
    expect(confirmationExcerpt("DELETE FROM t")).toBe("DELETE FROM t");
  });
});

it.each([
  ["mysql", "mysql"],
  ["sqlite", "sqlite"],
  ["mariadb", "postgresql"],
  ["postgresql", "postgresql"],
  ["redis", "postgresql"],
])("formats %s in the %s dialect", (engine, dialect) => {
  expect(formatterDialect(engine)).toBe(dialect);
});

it.each([
  [12, "12.00ms"],
  [0.5, "0.50ms"],
  [999.994, "999.99ms"],
  [1000, "1.0s"],
  [2500, "2.5s"],
  [59_999, "60.0s"],
  [60_000, "1.0m"],
  [90_000, "1.5m"],
])("execution time %d ms reads %s", (ms, text) => {
  expect(formatExecutionTime(ms)).toBe(text);
});

it.each([
  [0, "Query"],
  [1, "Query 2"],
  [4, "Query 5"],
])("with %d query tabs open a new one is titled %s", (open, title) => {
  expect(queryTabTitle(open)).toBe(title);
});

it.each([
  [0, 1, "Result 1 — 1 row"],
  [1, 0, "Result 2 — 0 rows"],
  [2, 1500, "Result 3 — 1500 rows"],
])("header of result %d with %d rows", (index, total, text) => {
  expect(resultHeader(index, total)).toBe(text);
});

it.each([
  [0, 160],
  [4, 160],
  [10, 312],
  [16, 480],
  [500, 480],
])("a result of %d rows gets a grid of %d px", (rows, height) => {
  expect(resultGridHeight(rows)).toBe(height);
});

it.each([
  [{ statement_index: 1, kind: "dml" as const, text: "INSERT 0 1", affected: 1 }, "Statement 2 INSERT 0 1 (1 rows affected)"],
  [{ statement_index: 0, kind: "ddl" as const, text: "CREATE TABLE", affected: null }, "Statement 1 CREATE TABLE"],
])("notice %j", (notice, text) => {
  expect(noticeText(notice)).toBe(text);
});

describe("what a reply shows", () => {
  const set = { columns: [], rows: [[1]], total_rows: 1, page: 1, page_size: 50, execution_time_ms: 1 };
  const notice = { statement_index: 0, kind: "dml" as const, text: "x", affected: 1 };
  it.each([
    ["one set, no notice", [set], [], false],
    ["two sets", [set, set], [], true],
    ["one set and a notice", [set], [notice], true],
    ["only a notice", [], [notice], true],
  ])("%s: list %s", (_name, result_sets, notices, list) => {
    expect(showsResultList({ result_sets, notices, execution_time_ms: 5 })).toBe(list);
  });

  it("takes the first set with the run's time, or an empty page", () => {
    expect(shownResult({ result_sets: [set], notices: [], execution_time_ms: 9 }, 1, 50).execution_time_ms).toBe(9);
    expect(shownResult({ result_sets: [], notices: [notice], execution_time_ms: 9 }, 3, 100)).toEqual({
      columns: [],
      rows: [],
      total_rows: 0,
      page: 3,
      page_size: 100,
      execution_time_ms: 9,
    });
  });
});

it.each([
  ["MacIntel", "⌘ ⏎"],
  ["iPad", "⌘ ⏎"],
  ["Linux x86_64", "Ctrl Enter"],
])("Run's shortcut on %s", (platform, text) => {
  expect(runShortcut(platform)).toBe(text);
});
