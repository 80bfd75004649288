import { unzipSync, strFromU8 } from "fflate";
import { describe, expect, it } from "vitest";
import type { CellValue } from "../api/types";
import { column, pk } from "../test/queueRecords";
import { rowsAsJson } from "./cellText";
import { csvCopy, csvFile } from "./csv";
import { markdownFile } from "./markdown";
import { insertStatements, sqlFile, sqlLiteral, sqlTarget } from "./sql";
import { columnLetters, columnWidth, worksheetXml, xlsxFile } from "./xlsx";

const one = [column("v")];

describe("CSV file", () => {
  it.each([
    ["=SUM(A1)", "'=SUM(A1)"],
    ["a,b", '"a,b"'],
    ["-5", "'-5"],
    [-5, "'-5"],
    ["+1", "'+1"],
    ["@x", "'@x"],
    ["\tx", "'\tx"],
    ["\rx", "\"'\rx\""],
    ['say "hi"', '"say ""hi"""'],
    ["two\nlines", '"two\nlines"'],
    [null, ""],
    [true, "true"],
    [{ a: [1, "b"] }, '"{""a"":[1,""b""]}"'],
    ["plain text", "plain text"],
  ] as [CellValue, string][])("writes %j as %j", (value, field) => {
    expect(csvFile(one, [[value]])).toBe(`v\n${field}`);
  });

  it("guards and quotes the header too, writes no final line break and leaves the row locator out", () => {
    const columns = [column("=a"), column("b,c")];
    expect(csvFile(columns, [[1, 2, "(0,1)"], ["x"]])).toBe(`'=a,"b,c"\n1,2\nx,`);
  });

  it("copies every field quoted and unguarded", () => {
    expect(csvCopy([column("a"), column("b")], [["=1", null], ['x"y', 2]])).toBe(`"a","b"\n"=1",""\n"x""y","2"`);
  });
});

describe("JSON", () => {
  it("writes objects in column order with nested values kept", () => {
    const columns = [column("2"), column("1"), column("__proto__"), column("doc")];
    const text = rowsAsJson(columns, [["b", "a", "p", { k: [1] }, "(0,1)"], []]);
    expect(text).toBe(
      `[\n  {\n    "2": "b",\n    "1": "a",\n    "__proto__": "p",\n    "doc": {\n      "k": [\n        1\n      ]\n    }\n  },\n` +
        `  {\n    "2": null,\n    "1": null,\n    "__proto__": null,\n    "doc": null\n  }\n]`,
    );
    const parsed = JSON.parse(text);
    expect(Object.keys(parsed[0])).toEqual(["1", "2", "__proto__", "doc"]);
  });

  it.each([
    [[column("a")], [], "[]"],
    [[], [[1]], "[\n  {}\n]"],
  ])("matches JSON.stringify for the empty cases %#", (columns, rows, expected) => {
    expect(rowsAsJson(columns, rows)).toBe(expected);
    expect(rowsAsJson(columns, rows)).toBe(JSON.stringify(rows.map(() => ({})), null, 2));
  });
});

describe("SQL", () => {
  it.each([
    ["postgresql", "public", 'we"ird', `"public"."we""ird"`],
    ["sqlite", "main", "t", `"main"."t"`],
    ["mysql", "shop", "or`ders", "`shop`.`or``ders`"],
    ["mariadb", "", "t", "`t`"],
    ["postgresql", null, "t", `"t"`],
  ])("quotes a %s target %j.%j as %s", (dbType, schema, table, expected) => {
    expect(sqlTarget(schema, table, dbType)).toBe(expected);
  });

  it.each([
    [null, "postgresql", "NULL"],
    [1.5, "postgresql", "1.5"],
    [true, "postgresql", "'true'"],
    ["O'Hara", "postgresql", "'O''Hara'"],
    ["a\\b", "postgresql", "'a\\b'"],
    ["a\\b", "sqlite", "'a\\b'"],
    ["x\\'); DROP TABLE t; --", "mysql", "'x\\\\''); DROP TABLE t; --'"],
    ["ends in \\", "mariadb", "'ends in \\\\'"],
    [{ a: "it's" }, "postgresql", `'{"a":"it''s"}'`],
  ] as [CellValue, string, string][])("writes %j on %s as %s", (value, dbType, literal) => {
    expect(sqlLiteral(value, dbType)).toBe(literal);
  });

  it("writes the file's comment on one line, then one INSERT per row without the locator", () => {
    const text = sqlFile("public.evil\nDROP TABLE t", { schema: "public", table: "t", dbType: "postgresql" }, [pk("id"), column("name")], [
      [1, "a", "(0,1)"],
      [2, null],
    ]);
    expect(text).toBe(
      `-- public.evil DROP TABLE t\n` +
        `INSERT INTO "public"."t" ("id", "name") VALUES (1, 'a');\n` +
        `INSERT INTO "public"."t" ("id", "name") VALUES (2, NULL);`,
    );
  });

  it("copies INSERT lines with backticks on MySQL", () => {
    expect(insertStatements({ schema: "db", table: "t", dbType: "mysql" }, [column("a b")], [["x"]])).toEqual([
      "INSERT INTO `db`.`t` (`a b`) VALUES ('x');",
    ]);
  });
});

describe("Markdown", () => {
  it("writes null as *NULL* and a | unchanged", () => {
    expect(markdownFile([column("a"), column("b")], [[null, "x|y"], [{ k: 1 }, 2]])).toBe(
      `| a | b |\n| --- | --- |\n| *NULL* | x|y |\n| {"k":1} | 2 |`,
    );
  });
});

describe("XLSX", () => {
  it.each([
    [1, "A"],
    [26, "Z"],
    [27, "AA"],
    [28, "AB"],
    [52, "AZ"],
    [53, "BA"],
    [702, "ZZ"],
    [703, "AAA"],
  ])("letters column %i as %s", (n, letters) => {
    expect(columnLetters(n)).toBe(letters);
  });

  it.each([
    ["id", 8],
    ["created_at", 12],
    ["x".repeat(70), 60],
  ])("gives a column named %j width %i", (name, width) => {
    expect(columnWidth(name)).toBe(width);
  });

  it("names the last two of 28 columns AA and AB and writes every cell as an inline string", () => {
    const columns = Array.from({ length: 28 }, (_, i) => column(`c${i + 1}`));
    const xml = worksheetXml(columns, [columns.map((_, i) => i)]);
    expect(xml).toContain(`<c r="AA1" t="inlineStr"><is><t xml:space="preserve">c27</t></is></c>`);
    expect(xml).toContain(`<c r="AB2" t="inlineStr"><is><t xml:space="preserve">27</t></is></c>`);
    expect(xml).toContain(`<col min="28" max="28" width="8" customWidth="1"/>`);
  });

  it("escapes text and leaves out characters XML cannot hold", () => {
    const xml = worksheetXml([column("a")], [[`<&>"'\u0001`], [null], [{ k: "v" }]]);
    expect(xml).toContain(`<t xml:space="preserve">&lt;&amp;&gt;&quot;'</t>`);
    expect(xml).toContain(`<c r="A3" t="inlineStr"><is><t xml:space="preserve"></t></is></c>`);
    expect(xml).toContain(`<t xml:space="preserve">{&quot;k&quot;:&quot;v&quot;}</t>`);
  });

  it("packages exactly the five parts in order, each deflated and opening with the declaration", () => {
    const bytes = xlsxFile([column("id")], [[1]]);
    const parts = unzipSync(bytes);
    expect(Object.keys(parts)).toEqual([
      "[Content_Types].xml",
      "_rels/.rels",
      "xl/workbook.xml",
      "xl/_rels/workbook.xml.rels",
      "xl/worksheets/sheet1.xml",
    ]);
    for (const part of Object.values(parts)) {
      expect(strFromU8(part)).toMatch(/^<\?xml version="1\.0" encoding="UTF-8" standalone="yes"\?>\n</);
    }
    // Each local file header names its compression method at offset 8: 8 is deflate.
    const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
    const methods: number[] = [];
    for (let at = 0; view.getUint32(at, true) === 0x04034b50; ) {
      methods.push(view.getUint16(at + 8, true));
      const size = view.getUint32(at + 18, true);
      at += 30 + view.getUint16(at + 26, true) + view.getUint16(at + 28, true) + size;
    }
    expect(methods).toEqual([8, 8, 8, 8, 8]);
    expect(strFromU8(parts["xl/workbook.xml"]!)).toContain(`<sheet name="Sheet1" sheetId="1" r:id="rId1"/>`);
  });
});
