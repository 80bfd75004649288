import { beforeEach, describe, expect, it } from "vitest";
import { changesStore } from "../stores/changesStore";
import { resetQueue } from "../test/queueRecords";
import { readImport } from "./readImport";
import { SKIP, importRows, initialMapping, stageImport } from "./stageImport";
import { typedField } from "./typing";

describe("readImport: CSV", () => {
  it.each([
    ["a quoted comma", 'a,b\n1,"x,y"', ["a", "b"], [["1", "x,y"]]],
    ["a final line break", "a,b\n1,2\n", ["a", "b"], [["1", "2"]]],
    ["CRLF records", "a,b\r\n1,2\r\n3,4", ["a", "b"], [["1", "2"], ["3", "4"]]],
    ["CR records", "a\r1\r2", ["a"], [["1"], ["2"]]],
    ["an empty line inside", "a,b\n\n1,2", ["a", "b"], [["", ""], ["1", "2"]]],
    ["short and long rows", "a,b,c\n1\n1,2,3,4", ["a", "b", "c"], [["1", "", ""], ["1", "2", "3"]]],
    ["a byte-order mark", "\uFEFFid\n1", ["id"], [["1"]]],
    ["doubled quotes and a quoted line break", 'a\n"say ""hi""\nthere"', ["a"], [['say "hi"\nthere']]],
    ["semicolons and tabs kept inside fields", "a;b\tc,d\n1;2\t3,4", ["a;b\tc", "d"], [["1;2\t3", "4"]]],
    ["blanks kept", " a , b \n 1 , 2 ", [" a ", " b "], [[" 1 ", " 2 "]]],
    ["a quote inside an unquoted field as a literal", 'a,b\nx"y,2', ["a", "b"], [['x"y', "2"]]],
    ["headers only", "a,b\n", ["a", "b"], []],
  ])("reads %s", (_, text, headers, rows) => {
    expect(readImport(text)).toEqual({ headers, rows });
  });

  it("splits a file that mixes LF and CRLF on the first style found", () => {
    expect(readImport("a\n1\r\n2").rows).toEqual([["1\r"], ["2"]]);
  });
});

describe("readImport: JSON", () => {
  it.each([
    ["an array of records", '[{"a":1,"b":null},{"b":"x","c":3}]', ["a", "b"], [["1", ""], ["", "x"]]],
    ["an object holding one array", '{"items":[{"a":1},{"a":2},{"a":3}]}', ["a"], [["1"], ["2"], ["3"]]],
    ["an object of two members as one record", '{"a":1,"b":[1,2]}', ["a", "b"], [["1", "[1,2]"]]],
    ["an empty array", "[]", [], []],
    ["nested values as their JSON text", '[{"doc":{"k":"v"},"ok":true}]', ["doc", "ok"], [['{"k":"v"}', "true"]]],
  ])("reads %s", (_, text, headers, rows) => {
    expect(readImport(text)).toEqual({ headers, rows });
  });
});

describe("readImport: refusals", () => {
  it.each([
    ["  \n ", "Import input is empty"],
    ["\uFEFF\r\n", "Import input is empty"],
    ["[1,", "Invalid JSON"],
    ["{oops}", "Invalid JSON"],
  ])("refuses %j with %s", (text, message) => {
    expect(() => readImport(text)).toThrow(message);
  });

  it("accepts 100,000 rows and refuses 100,001 with both numbers grouped", () => {
    const file = (n: number) => "a\n" + "1\n".repeat(n);
    expect(readImport(file(100_000)).rows).toHaveLength(100_000);
    expect(() => readImport(file(100_001))).toThrow(
      `File has ${(100_001).toLocaleString()} rows; limit is ${(100_000).toLocaleString()}`,
    );
  });

  it("refuses a text beyond 104,857,600 characters", () => {
    expect(() => readImport("a".repeat(104_857_601))).toThrow("File exceeds 100 MB limit");
  });
});

describe("typedField", () => {
  it.each([
    ["", null],
    ["true", true],
    ["false", false],
    ["1", 1],
    ["-12", -12],
    ["3.25", 3.25],
    ["9007199254740991", 9007199254740991],
    ["007", "007"],
    ["1.50", "1.50"],
    ["-0", "-0"],
    ["9007199254740993", "9007199254740993"],
    ["1e5", "1e5"],
    ["TRUE", "TRUE"],
    [" 1", " 1"],
    ["1.", "1."],
    [".5", ".5"],
    ["0.1", 0.1],
    ["0", 0],
  ])("types %j as %j", (text, value) => {
    expect(typedField(text)).toBe(value);
  });
});

describe("staging an import", () => {
  beforeEach(() => resetQueue());

  it("maps header i to column i, and to <skip> past the table's columns", () => {
    expect(initialMapping(["a", "b", "c"], ["id", "name"])).toEqual(["id", "name", SKIP]);
    expect(initialMapping(["a"], [])).toEqual([SKIP]);
  });

  it("stages the mapped columns in header order with typed values under the first header of a name", () => {
    const parsed = { headers: ["x", "skip", "x", "n"], rows: [["a", "b", "c", "007"], ["", "", "d", "5"]] };
    const id = stageImport("public", "t", parsed, ["name", SKIP, "other", "code"]);
    expect(changesStore.getState().changesQueue.find((c) => c.id === id)).toMatchObject({
      type: "bulk_insert",
      schema: "public",
      table: "t",
      columns: ["name", "other", "code"],
      rows: [
        ["a", "a", "007"],
        [null, null, 5],
      ],
      description: "Import 2 rows into public.t",
    });
  });

  it("stages no columns and empty rows when every header is skipped", () => {
    expect(importRows({ headers: ["a"], rows: [["1"], ["2"]] }, [SKIP])).toEqual({ columns: [], rows: [[], []] });
  });
});
