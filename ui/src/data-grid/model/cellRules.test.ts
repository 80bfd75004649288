import { describe, expect, it } from "vitest";
import type { CellValue, ColumnInfo } from "../../api/types";
import { column } from "../../test/queueRecords";
import {
  booleanChoiceOf,
  booleanChoices,
  cellEditorKind,
  committedValue,
  editorKind,
  initialEditorText,
  NOT_NULL_MESSAGE,
  NOT_NUMBER_MESSAGE,
  NOT_WHOLE_NUMBER_MESSAGE,
  unchanged,
} from "./cellEditor";
import { detailText, jsonSummary, jsonViewText, valueText } from "./cellValue";
import { buildFkOptions, matchingOptions } from "./fkOptions";

const ts = column("at", { data_type: "timestamp without time zone" });
const tstz = column("at", { data_type: "timestamp with time zone" });

describe("editor kind", () => {
  it.each([
    ["date", "date"],
    ["timestamp with time zone", "datetime"],
    ["DATETIME", "datetime"],
    ["time", "time"],
    ["time with time zone", "time"],
    ["timetz", "time"],
    ["bool", "boolean"],
    [" Integer ", "number"],
    ["money", "number"],
    ["jsonb", "text"],
    ["uuid", "text"],
  ])("%s → %s", (type, kind) => expect(editorKind(type)).toBe(kind));
});

describe("infinite dates and timestamps", () => {
  it.each<[string, CellValue, string]>([
    ["date", "infinity", "text"],
    ["date", "-infinity", "text"],
    ["timestamp", "infinity", "text"],
    ["date", "2024-05-01", "date"],
    ["date", null, "date"],
    ["text", "infinity", "text"],
  ])("%s holding %s is edited as %s", (type, value, kind) => expect(cellEditorKind(type, value)).toBe(kind));
});

describe("date-time editor", () => {
  // [column, loaded value, editor opens with, typed text (null: unchanged), stages (undefined: nothing)]
  it.each<[string, ColumnInfo, string, string, string | null, string | undefined]>([
    ["seconds kept", ts, "2024-05-01 10:30:45", "2024-05-01 10:30:45", null, undefined],
    ["no seconds loaded", ts, "2024-05-01 10:30:00", "2024-05-01 10:30:00", null, undefined],
    ["fraction and offset kept", tstz, "2024-05-01T10:30:45.123456+00:00", "2024-05-01 10:30:45.123456+00:00", null, undefined],
    ["T becomes a blank, :00 added where no seconds", ts, "2024-05-01 10:30:45", "", "2024-05-02T08:15", "2024-05-02 08:15:00"],
    ["typed seconds stay", ts, "2024-05-01 10:30:45", "", "2024-05-02 08:15:09", "2024-05-02 08:15:09"],
    ["timestamptz without offset gets UTC", tstz, "2024-05-01T10:30:00+00:00", "", "2024-05-01 11:00", "2024-05-01 11:00:00+00:00"],
    ["timestamptz typed as loaded, T and no offset", tstz, "2024-05-01T10:30:00+00:00", "", "2024-05-01T10:30:00", undefined],
  ])("%s", (_, col, loaded, opens, typed, stages) => {
    if (opens) expect(initialEditorText(loaded, col)).toBe(opens);
    const text = typed ?? initialEditorText(loaded, col);
    const result = committedValue(text, col);
    expect("value" in result).toBe(true);
    const value = (result as { value: CellValue }).value;
    expect(unchanged(value, loaded, col) ? undefined : value).toBe(stages);
  });
});

describe("committed text", () => {
  it.each<[string, Partial<ColumnInfo>, string, CellValue | "error"]>([
    ["nullable text emptied", { data_type: "text", is_nullable: true }, "  ", null],
    ["not-null integer emptied", { data_type: "integer", is_nullable: false }, "", "error"],
    ["not-null varchar emptied", { data_type: "character varying", is_nullable: false }, "", ""],
    ["not-null uuid emptied", { data_type: "uuid", is_nullable: false }, " ", " "],
    ["text kept as typed", { data_type: "integer" }, " 42", " 42"],
    ["a typo in an integer", { data_type: "integer", is_nullable: true }, "abc", NOT_WHOLE_NUMBER_MESSAGE],
    ["a fraction in a bigint", { data_type: "bigint" }, "1.5", NOT_WHOLE_NUMBER_MESSAGE],
    ["a typo in a numeric", { data_type: "numeric", is_nullable: true }, "1,5", NOT_NUMBER_MESSAGE],
    ["an exponent in a float8", { data_type: "float8" }, "-1.5e3", "-1.5e3"],
    ["infinity in a real", { data_type: "real" }, "Infinity", "Infinity"],
    ["infinity in a numeric", { data_type: "numeric" }, "Infinity", NOT_NUMBER_MESSAGE],
    ["money with sign and groups", { data_type: "money" }, "$1,000.50", "$1,000.50"],
    ["a word in money", { data_type: "money" }, "lots", NOT_NUMBER_MESSAGE],
  ])("%s", (_, fields, text, expected) => {
    const result = committedValue(text, column("c", fields));
    expect("error" in result ? (result.error === NOT_NULL_MESSAGE ? "error" : result.error) : result.value).toEqual(expected);
  });

  it.each<[CellValue, CellValue | undefined, string, boolean]>([
    ["5", 5, "integer", true],
    ["6", 5, "integer", false],
    [null, undefined, "text", true],
    ["a", "a", "text", true],
    ["", null, "text", false],
  ])("%j against loaded %j (%s): unchanged %s", (next, loaded, type, same) => {
    expect(unchanged(next, loaded, column("c", { data_type: type }))).toBe(same);
  });
});

describe("boolean select", () => {
  it.each<[string, string, CellValue]>([
    ["sqlite", "true", 1],
    ["sqlite", "false", 0],
    ["postgresql", "true", true],
    ["postgresql", "false", false],
    ["postgresql", "", null],
  ])("%s stages %s as %j", (db, choice, value) => expect(booleanChoices(db, true).valueOf(choice)).toBe(value));

  it.each<[CellValue, string]>([
    [1, "true"],
    [0, "false"],
    [true, "true"],
    [false, "false"],
    [null, ""],
  ])("loaded %j preselects %j", (value, choice) => expect(booleanChoiceOf(value)).toBe(choice));

  it("labels the empty choice NULL only for a nullable column", () => {
    expect(booleanChoices("sqlite", true).options[0]!.label).toBe("NULL");
    expect(booleanChoices("sqlite", false).options[0]!.label).toBe("—");
  });
});

describe("cell texts", () => {
  it.each<[CellValue, string]>([
    [{ a: 1, b: 2 }, "{ 2 keys }"],
    [{ a: 1 }, "{ 1 key }"],
    ["[1,2,3]", "[ 3 items ]"],
    [[1], "[ 1 item ]"],
    ["plain", ""],
    [7, ""],
  ])("summary of %j is %j", (value, summary) => expect(jsonSummary(value)).toBe(summary));

  it("copies objects as JSON text and everything else as its text", () => {
    expect(valueText({ a: [1] })).toBe('{"a":[1]}');
    expect(valueText(12.5)).toBe("12.5");
    expect(valueText(false)).toBe("false");
  });

  it("formats JSON by two spaces, raw keeps text unchanged", () => {
    expect(jsonViewText('{"a":1}', "formatted")).toBe('{\n  "a": 1\n}');
    expect(jsonViewText('{"a":1}', "raw")).toBe('{"a":1}');
    expect(jsonViewText({ a: 1 }, "raw")).toBe('{"a":1}');
    expect(jsonViewText(5, "formatted")).toBe("5");
  });

  it("row detail shows NULL, indented JSON and text", () => {
    expect(detailText(null)).toBe("NULL");
    expect(detailText([1])).toBe("[\n  1\n]");
    expect(detailText("x")).toBe("x");
  });
});

describe("foreign-key options", () => {
  const result = (columns: [string, string][], rows: CellValue[][]) => ({
    columns: columns.map(([name, data_type]) => column(name, { data_type })),
    rows,
    total_rows: rows.length,
    page: 1,
    page_size: 50,
    execution_time_ms: null,
  });

  it("labels options with the key, a dash and the email, and narrows by typed text", () => {
    const choices = buildFkOptions(
      result([["id", "integer"], ["email", "text"]], [[1, "ann@x.org"], [2, "bob@y.org"], [3, null]]),
      "users",
      "id",
    )!;
    expect(choices.placeholder).toBe("Search users…");
    expect(choices.options.map((o) => o.label)).toEqual(["1 — ann@x.org", "2 — bob@y.org", "3"]);
    expect(matchingOptions(choices.options, "BOB").map((o) => o.value)).toEqual(["2"]);
    expect(matchingOptions(choices.options, "email:ann").map((o) => o.value)).toEqual(["1"]);
    expect(choices.options[2]!.cells).toEqual([["id", "3"], ["email", ""]]);
  });

  it.each<[string, [string, string][], string]>([
    ["a name column first", [["id", "int"], ["code", "text"], ["name", "text"]], "1 — n"],
    ["else the first text-like column", [["id", "int"], ["n", "int"], ["code", "varchar"]], "1 — c"],
    ["else the key alone", [["id", "int"], ["n", "int"]], "1"],
  ])("%s", (_, columns, label) => {
    const row = columns.map(([name]) => (name === "id" ? 1 : name === "name" ? "n" : name === "code" ? "c" : 9));
    expect(buildFkOptions(result(columns, [row]), "t", "id")!.options[0]!.label).toBe(label);
  });

  it("offers nothing when the key column is missing", () => {
    expect(buildFkOptions(result([["x", "int"]], [[1]]), "t", "id")).toBeNull();
  });
});
