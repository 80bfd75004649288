import { describe, expect, it } from "vitest";
import { rowsAsJson } from "../../client-export/cellText";
import { column } from "../../test/queueRecords";
import { detailText, isJsonColumn, jsonViewText } from "./cellValue";
import { committedValue, initialEditorText, unchanged } from "./cellEditor";
import { formatJsonInSteps, formatJsonPrefix, formatJsonText } from "./jsonText";

// Documents as PostgreSQL sends them: jsonb as the server writes it, json as it was stored.
const BIG = '{"n": 12345678901234567890123, "p": 2.50, "e": 1E+2, "z": -0}';
const JSON_AS_STORED = '{ "b" : 1 ,"a":[2.50, {"x": 1e400}], "b":3 }';

describe("a document's text", () => {
  it.each([
    [BIG, '{\n  "n": 12345678901234567890123,\n  "p": 2.50,\n  "e": 1E+2,\n  "z": -0\n}'],
    [JSON_AS_STORED, '{\n  "b": 1,\n  "a": [\n    2.50,\n    {\n      "x": 1e400\n    }\n  ],\n  "b": 3\n}'],
    ['"a \\" \\u00e9 , : { ["', '"a \\" \\u00e9 , : { ["'],
    ["[]", "[]"],
    ['{"a": {}, "b": [[]]}', '{\n  "a": {},\n  "b": [\n    []\n  ]\n}'],
    ["  null ", "null"],
  ])("%s is indented with its own keys and digits", (text, formatted) => {
    expect(formatJsonText(text)).toBe(formatted);
  });

  it.each([["not json"], ["{"], ['{"a": 1} x'], [""]])("%j is no document", (text) => {
    expect(formatJsonText(text)).toBeNull();
  });

  it("lays a document out as JSON.stringify does where parsing loses nothing", () => {
    const text = '{"s": "x", "t": true, "n": null, "a": [1, -2.5, {"k": []}], "o": {"d": 1e-7}}';
    expect(formatJsonText(text)).toBe(JSON.stringify(JSON.parse(text), null, 2));
  });
});

describe("a JSON cell", () => {
  const jsonb = column("doc", { data_type: "jsonb" });

  it("is shown, copied and exported with every digit", () => {
    expect(jsonViewText(BIG, "formatted")).toContain('"n": 12345678901234567890123');
    expect(jsonViewText(BIG, "formatted")).toContain('"p": 2.50');
    expect(jsonViewText(BIG, "raw")).toBe(BIG);
    expect(detailText(JSON_AS_STORED, jsonb)).toBe(formatJsonText(JSON_AS_STORED));
    const exported = rowsAsJson([jsonb], [[BIG]]);
    expect(exported).toContain('"n": 12345678901234567890123');
    expect(exported).toContain('"p": 2.50');
  });

  it("is edited as its text, so an edit writes back the values left alone as they were", () => {
    const text = initialEditorText(BIG, jsonb);
    expect(text).toBe(BIG);
    expect(committedValue(text, jsonb)).toEqual({ value: BIG });
    expect(unchanged(text, BIG, jsonb)).toBe(true);
    const edited = text.replace('"z": -0', '"z": 1');
    expect(committedValue(edited, jsonb)).toEqual({
      value: '{"n": 12345678901234567890123, "p": 2.50, "e": 1E+2, "z": 1}',
    });
  });
});

// A document column as each reply names its type: table pages by the catalog's name (a MariaDB
// page by the result's, its catalog saying longtext), query results by the type's built-in name
// (PostgreSQL "Jsonb", MySQL "JSON"). Every engine sends the document as the server's text.
describe.each([
  ["a PostgreSQL page's jsonb", "jsonb"],
  ["a PostgreSQL page's json", "json"],
  ["a PostgreSQL query result's jsonb", "Jsonb"],
  ["a PostgreSQL query result's json", "Json"],
  ["a MySQL query result's JSON", "JSON"],
  ["a MySQL or MariaDB page's JSON", "json"],
])("%s column", (_, dataType) => {
  const doc = column("doc", { data_type: dataType });

  it("is a document: exported, copied and detailed as the document with every digit", () => {
    expect(isJsonColumn(doc)).toBe(true);
    expect(rowsAsJson([doc], [[BIG]])).toBe(
      '[\n  {\n    "doc": {\n      "n": 12345678901234567890123,\n      "p": 2.50,\n      "e": 1E+2,\n      "z": -0\n    }\n  }\n]',
    );
    expect(detailText(BIG, doc)).toBe(formatJsonText(BIG));
  });
});

it.each([["text"], ["Text"], ["JsonbArray"], ["_jsonb"], ["jsonpath"], ["Jsonpath"], ["longtext"]])(
  "a %s column is no document",
  (dataType) => {
    expect(isJsonColumn(column("v", { data_type: dataType }))).toBe(false);
    expect(rowsAsJson([column("v", { data_type: dataType })], [[BIG]])).toContain(JSON.stringify(BIG));
  },
);

describe("a long document indented in part or in steps", () => {
  const long = JSON.stringify(Object.fromEntries(Array.from({ length: 20_000 }, (_, i) => [`k${i}`, [i, 2.5, "x"]]))).replace("2.5", "2.50");

  it("gives the first characters of the whole indentation, made no further", () => {
    const whole = formatJsonText(long)!;
    expect(formatJsonPrefix(long, 1000)).toBe(whole.slice(0, 1000));
    expect(formatJsonPrefix('{"a": [1, 2.50]}', 1000)).toBe('{\n  "a": [\n    1,\n    2.50\n  ]\n}');
    expect(formatJsonPrefix("not json", 1000)).toBeNull();
  });

  it("indents all of it between pauses, as at once", async () => {
    expect(await formatJsonInSteps(long)).toBe(formatJsonText(long));
    expect(await formatJsonInSteps("[1, oops]")).toBeNull();
  });
});
