// Colouring of SQL source, line by line: nothing carries over from one line to the next, so a
// long body costs no more than the lines on screen.

export type TokenKind = "plain" | "keyword" | "type" | "string" | "comment" | "number" | "operator";

export interface Token {
  kind: TokenKind;
  text: string;
}

const KEYWORDS = new Set(
  (
    "ADD ALL ALTER AND ANY AS ASC BEGIN BETWEEN BY CALL CASCADE CASE CAST CHECK CLOSE COLLATE COLUMN " +
    "COMMIT CONSTRAINT CONTINUE CREATE CROSS CURRENT CURSOR DECLARE DEFAULT DELETE DESC DISTINCT DO DROP " +
    "ELSE ELSIF END EXCEPTION EXECUTE EXISTS EXIT FETCH FOR FOREIGN FROM FULL FUNCTION GRANT GROUP HAVING " +
    "IF IN INDEX INNER INSERT INTO IS JOIN KEY LANGUAGE LEFT LIMIT LOOP NOT NULL OF OFFSET ON OPEN OR ORDER " +
    "OUTER OVER PERFORM PLPGSQL PRIMARY PROCEDURE QUERY RAISE REFERENCES REPLACE RETURN RETURNS REVOKE RIGHT " +
    "ROLLBACK ROW ROWS SCHEMA SELECT SET STRICT TABLE THEN TO TRIGGER UNION UPDATE USING VALUES VIEW WHEN " +
    "WHERE WHILE WITH"
  ).split(" "),
);

const TYPES = new Set(
  (
    "BIGINT BIGSERIAL BIT BOOL BOOLEAN BPCHAR BYTEA CHAR CHARACTER DATE DECIMAL DOUBLE FLOAT FLOAT4 FLOAT8 " +
    "INT INT2 INT4 INT8 INTEGER INTERVAL JSON JSONB MONEY NAME NUMERIC OID REAL SERIAL SMALLINT TEXT TIME " +
    "TIMESTAMP TIMESTAMPTZ UUID VARBIT VARCHAR VOID XML"
  ).split(" "),
);

export const KEYWORD_COUNT = KEYWORDS.size;
export const TYPE_COUNT = TYPES.size;

const OPERATOR_CHARS = new Set("=<>!+-*/%&|^~#;,.[](){}@");
const OPERATOR_PAIRS = new Set(["=>", "<=", ">=", "<>", "||"]);
const isSpace = (c: string) => /\s/.test(c);
const isDigit = (c: string) => c >= "0" && c <= "9";
const isWordChar = (c: string) => /[A-Za-z_]/.test(c);

// Where a dollar-quoted string starting at `start` ends (exclusive).
function dollarEnd(line: string, start: number): number {
  let run = 0;
  while (line[start + run] === "$") run++;
  let delimiter = "$".repeat(run);
  let read = start + run;
  if (run === 1) {
    const close = line.indexOf("$", read);
    if (close !== -1) {
      delimiter = `$${line.slice(read, close)}$`;
      read = close + 1;
    }
  }
  const next = line.indexOf(delimiter, read);
  return next === -1 ? line.length : next + delimiter.length;
}

// Where a single-quoted string starting at `start` ends; two quotes stand for one.
function quoteEnd(line: string, start: number): number {
  let i = start + 1;
  while (i < line.length) {
    if (line[i] === "'") {
      if (line[i + 1] === "'") i += 2;
      else return i + 1;
    } else i++;
  }
  return line.length;
}

/** The tokens of one line. */
export function tokenizeLine(line: string): Token[] {
  const tokens: Token[] = [];
  const push = (kind: TokenKind, text: string) => {
    const last = tokens.at(-1);
    if (last && last.kind === kind && kind === "plain") last.text += text;
    else tokens.push({ kind, text });
  };
  let i = 0;
  while (i < line.length) {
    const c = line[i]!;
    let end = i + 1;
    let kind: TokenKind = "plain";
    if (isSpace(c)) {
      while (end < line.length && isSpace(line[end]!)) end++;
    } else if (line.startsWith("--", i)) {
      end = line.length;
      kind = "comment";
    } else if (line.startsWith("/*", i)) {
      const close = line.indexOf("*/", i + 2);
      end = close === -1 ? line.length : close + 2;
      kind = "comment";
    } else if (c === "$") {
      end = dollarEnd(line, i);
      kind = "string";
    } else if (c === "'") {
      end = quoteEnd(line, i);
      kind = "string";
    } else if (isDigit(c)) {
      while (end < line.length && (isDigit(line[end]!) || line[end] === ".")) end++;
      kind = "number";
    } else if (OPERATOR_CHARS.has(c)) {
      if (OPERATOR_PAIRS.has(line.slice(i, i + 2))) end = i + 2;
      kind = "operator";
    } else if (isWordChar(c)) {
      while (end < line.length && isWordChar(line[end]!)) end++;
      const upper = line.slice(i, end).toUpperCase();
      kind = KEYWORDS.has(upper) ? "keyword" : TYPES.has(upper) ? "type" : "plain";
    }
    push(kind, line.slice(i, end));
    i = end;
  }
  return tokens;
}

/** The first 60 lines unless expanded; the button's text, or null when all lines fit. */
export const COLLAPSED_LINES = 60;

export function shownLines(source: string, expanded: boolean) {
  const lines = source.split("\n");
  const long = lines.length > COLLAPSED_LINES;
  const shown = long && !expanded ? lines.slice(0, COLLAPSED_LINES) : lines;
  const toggle = !long ? null : expanded ? "Collapse" : `Show all ${lines.length} lines…`;
  return { lines: shown, total: lines.length, toggle };
}

/** A line number right-aligned to the width of the largest shown number. */
export const lineNumber = (n: number, shownCount: number) => String(n).padStart(String(shownCount).length, " ");
