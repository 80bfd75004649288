import { describe, expect, it } from "vitest";
import { KEYWORD_COUNT, lineNumber, shownLines, tokenizeLine, TYPE_COUNT, type Token } from "./sqlTokens";

// Plain runs merge with the white space around them; compared without it.
const kinds = (line: string) =>
  tokenizeLine(line)
    .map((t: Token) => [t.kind, t.kind === "plain" ? t.text.trim() : t.text])
    .filter(([kind, text]) => kind !== "plain" || text !== "");

describe("the SQL line tokenizer", () => {
  it("knows 103 keywords and 39 types", () => {
    expect(KEYWORD_COUNT).toBe(103);
    expect(TYPE_COUNT).toBe(39);
  });

  it.each<[string, string[][]]>([
    ["SELECT id FROM t", [["keyword", "SELECT"], ["plain", "id"], ["keyword", "FROM"], ["plain", "t"]]],
    ["x::integer", [["plain", "x::"], ["type", "integer"]]],
    ["a <= 10.5 || b", [["plain", "a"], ["operator", "<="], ["number", "10.5"], ["operator", "||"], ["plain", "b"]]],
    ["-- it's a comment", [["comment", "-- it's a comment"]]],
    ["/* it's */ 'x''y' z", [["comment", "/* it's */"], ["string", "'x''y'"], ["plain", "z"]]],
    ["/* open", [["comment", "/* open"]]],
    ["'unclosed", [["string", "'unclosed"]]],
    ["AS $body$ BEGIN", [["keyword", "AS"], ["string", "$body$ BEGIN"]]],
    ["$body$ LANGUAGE plpgsql", [["string", "$body$ LANGUAGE plpgsql"]]],
    ["AS $$ SELECT 1 $$ x", [["keyword", "AS"], ["string", "$$ SELECT 1 $$"], ["plain", "x"]]],
    ["$f$a$f$ b", [["string", "$f$a$f$"], ["plain", "b"]]],
    ["a => b", [["plain", "a"], ["operator", "=>"], ["plain", "b"]]],
  ])("%j", (line, expected) => expect(kinds(line)).toEqual(expected));

  it("carries nothing over from one line to the next", () => {
    // A body opened on one line leaves the following line uncoloured.
    expect(kinds("AS $$")).toEqual([["keyword", "AS"], ["string", "$$"]]);
    expect(kinds("BEGIN")).toEqual([["keyword", "BEGIN"]]);
  });

  it("gives back the whole line", () => {
    const line = "  RETURN   $x$ 'a' $x$ -- done";
    expect(tokenizeLine(line).map((t) => t.text).join("")).toBe(line);
  });
});

describe("shown lines", () => {
  const source = (n: number) => Array.from({ length: n }, (_, i) => `line ${i + 1}`).join("\n");
  it.each([
    [60, false, 60, null],
    [61, false, 60, "Show all 61 lines…"],
    [61, true, 61, "Collapse"],
    [1, false, 1, null],
  ] as const)("%i lines, expanded %s: %i shown, button %j", (n, expanded, shown, toggle) => {
    const result = shownLines(source(n), expanded);
    expect(result.lines).toHaveLength(shown);
    expect(result.toggle).toBe(toggle);
  });

  it.each([
    [1, 9, "1"],
    [1, 60, " 1"],
    [60, 60, "60"],
    [7, 100, "  7"],
  ])("number %i of %i reads %j", (n, count, text) => expect(lineNumber(n, count)).toBe(text));
});
