// Reads SQL text token by token as each engine's own client does, rule for rule the backend's
// lexer, so that the page and the backend see the same statements in a script. Offsets are in
// the string's UTF-16 units; every unit beyond ASCII reads as the backend reads its bytes.
//
//   PostgreSQL: '…' with doubled quotes, E'…' with backslash escapes, $tag$…$tag$ bodies,
//     "…" names, "--" comments and nested /* */ comments.
//   MySQL/MariaDB: '…' and "…" strings with backslash escapes and doubled quotes, `…` names,
//     "#" comments, "--" comments only before a blank or the end of the line, /* */ comments,
//     and /*! … */ (or /*M! … */) read as code.
//   SQLite: '…' strings, "…", […] and `…` names, "--" and /* */ comments.

export type Dialect = "postgresql" | "mysql" | "sqlite";

export type TokenKind =
  | "space" // a run of white space (ASCII and Unicode White_Space)
  | "comment" // "--" or "#" to the line end, or a block comment
  | "codeMarker" // MySQL: the "/*!…" opening of a versioned comment, or its "*/"; its body is code
  | "word" // a keyword, name, number or parameter
  | "quotedName" // "…", `…` or […], as the dialect has them
  | "string" // a string literal, PostgreSQL's dollar-quoted bodies included
  | "semicolon"
  | "symbol"; // any other character

export interface Token {
  kind: TokenKind;
  begin: number;
  end: number;
}

/** Whether a token carries no meaning of its own: white space, a comment, a versioned comment's brackets. */
export const isBlank = (kind: TokenKind) => kind === "space" || kind === "comment" || kind === "codeMarker";

const isAsciiSpace = (c: number) => c === 0x20 || (c >= 0x09 && c <= 0x0d);

// The Unicode White_Space characters beyond ASCII.
const isUnicodeSpace = (c: number) =>
  c === 0x85 ||
  c === 0xa0 ||
  c === 0x1680 ||
  (c >= 0x2000 && c <= 0x200a) ||
  c === 0x2028 ||
  c === 0x2029 ||
  c === 0x202f ||
  c === 0x205f ||
  c === 0x3000;

const isSpace = (c: number) => isAsciiSpace(c) || (c >= 0x80 && isUnicodeSpace(c));
const isLetter = (c: number) => (c >= 0x61 && c <= 0x7a) || (c >= 0x41 && c <= 0x5a);
const isDigit = (c: number) => c >= 0x30 && c <= 0x39;

// The ASCII characters that may continue a word: letters, digits, "_" and "$".
const ASCII_WORD = Uint8Array.from({ length: 128 }, (_, c) => (isLetter(c) || isDigit(c) || c === 0x5f || c === 0x24 ? 1 : 0));

// What may continue a word: those, and every character beyond ASCII but white space.
const isWordUnit = (c: number) => (c < 0x80 ? ASCII_WORD[c] === 1 : !isUnicodeSpace(c));

// A dollar-quote tag's character: a letter, "_", any character beyond ASCII or (after the first) a digit.
const isTagUnit = (c: number, first: boolean) => isLetter(c) || c === 0x5f || c >= 0x80 || (!first && isDigit(c));

/** The ASCII letters that open a word, lower-cased ("Select1" gives "select"). */
export function leadingLetters(word: string): string {
  let end = 0;
  while (end < word.length && isLetter(word.charCodeAt(end))) end += 1;
  return asciiLower(word.slice(0, end));
}

/** Only A to Z lowered, as the backend compares keywords. */
export const asciiLower = (text: string) => text.replace(/[A-Z]+/g, (upper) => upper.toLowerCase());

/** The tokens of a text in order, from its start; together they cover it. */
export function* lex(text: string, dialect: Dialect): Generator<Token> {
  const size = text.length;
  const unit = (at: number) => (at < size ? text.charCodeAt(at) : 0);
  const mysql = dialect === "mysql";
  let inCodeComment = false; // MySQL, inside /*! … */

  const spaceEnd = (at: number) => {
    while (at < size && isSpace(text.charCodeAt(at))) at += 1;
    return at;
  };
  const wordEnd = (at: number) => {
    while (at < size && isWordUnit(text.charCodeAt(at))) at += 1;
    return at;
  };
  // From the opening character at `at` to `close`; a doubled `close` stays inside, and with
  // `backslash` so does any character after a backslash.
  const quotedEnd = (at: number, close: string, backslash: boolean) => {
    let pos = at + 1;
    while (pos < size) {
      const c = text[pos];
      if (backslash && c === "\\") {
        pos += 2;
        continue;
      }
      pos += 1;
      if (c !== close) continue;
      if (close !== "]" && pos < size && text[pos] === close) {
        pos += 1;
        continue;
      }
      return pos;
    }
    return size;
  };
  // "/*" at `at` to its "*/"; PostgreSQL nests them.
  const blockEnd = (at: number) => {
    const nests = dialect === "postgresql";
    let depth = 1;
    let pos = at + 2;
    while (pos + 1 < size) {
      if (text[pos] === "*" && text[pos + 1] === "/") {
        pos += 2;
        depth -= 1;
        if (depth === 0) return pos;
      } else if (nests && text[pos] === "/" && text[pos + 1] === "*") {
        pos += 2;
        depth += 1;
      } else pos += 1;
    }
    return size;
  };
  // PostgreSQL: a `$tag$` at `at` opens a body that runs to the same delimiter, or to the end of
  // the text when it never comes (as psql keeps reading); -1 when no tag opens here.
  const dollarEnd = (at: number) => {
    let end = at + 1;
    while (end < size && isTagUnit(text.charCodeAt(end), end === at + 1)) end += 1;
    if (end >= size || text[end] !== "$") return -1;
    const delimiter = text.slice(at, end + 1);
    const close = text.indexOf(delimiter, end + 1);
    return close < 0 ? size : close + delimiter.length;
  };

  let pos = 0;
  while (pos < size) {
    const at = pos;
    const c = text.charCodeAt(at);
    let kind: TokenKind;
    let end: number;
    if (isSpace(c)) {
      kind = "space";
      end = spaceEnd(at);
    } else if (isWordUnit(c) && c !== 0x24) {
      end = wordEnd(at);
      kind = "word";
      // PostgreSQL's E'…' takes backslash escapes.
      if (dialect === "postgresql" && end === at + 1 && (c === 0x45 || c === 0x65) && text[at + 1] === "'") {
        kind = "string";
        end = quotedEnd(at + 1, "'", true);
      }
    } else if (c === 0x27) {
      kind = "string";
      end = quotedEnd(at, "'", mysql);
    } else if (c === 0x22) {
      kind = mysql ? "string" : "quotedName";
      end = quotedEnd(at, '"', mysql);
    } else if (c === 0x60 && dialect !== "postgresql") {
      kind = "quotedName";
      end = quotedEnd(at, "`", false);
    } else if (c === 0x5b && dialect === "sqlite") {
      kind = "quotedName";
      end = quotedEnd(at, "]", false);
    } else if (text.startsWith("--", at) && (!mysql || unit(at + 2) === 0 || isAsciiSpace(unit(at + 2)))) {
      kind = "comment";
      const lf = text.indexOf("\n", at + 2);
      end = lf < 0 ? size : lf;
    } else if (c === 0x23 && mysql) {
      kind = "comment";
      const lf = text.indexOf("\n", at + 1);
      end = lf < 0 ? size : lf;
    } else if (text.startsWith("/*", at)) {
      const versioned = mysql && (text[at + 2] === "!" || text.startsWith("M!", at + 2));
      if (versioned) {
        kind = "codeMarker";
        end = at + (text[at + 2] === "!" ? 3 : 4);
        while (end < size && isDigit(text.charCodeAt(end))) end += 1;
        inCodeComment = true;
      } else {
        kind = "comment";
        end = blockEnd(at);
      }
    } else if (text.startsWith("*/", at) && inCodeComment) {
      kind = "codeMarker";
      end = at + 2;
      inCodeComment = false;
    } else if (c === 0x24 && dialect === "postgresql" && (end = dollarEnd(at)) >= 0) {
      kind = "string";
    } else if (c === 0x24 && (dialect === "sqlite" || isDigit(unit(at + 1)))) {
      kind = "word"; // $1, SQLite's $name
      end = wordEnd(at + 1);
    } else if (c === 0x3b) {
      kind = "semicolon";
      end = at + 1;
    } else {
      kind = "symbol";
      end = at + 1;
    }
    pos = end;
    yield { kind, begin: at, end };
  }
}

/**
 * The first word of the text, lower-cased ASCII letters only, after white space and comments
 * and, with `pastParentheses`, opening parentheses; empty when the text opens otherwise.
 */
export function firstWord(text: string, dialect: Dialect, pastParentheses: boolean): string {
  for (const token of lex(text, dialect)) {
    if (isBlank(token.kind)) continue;
    if (pastParentheses && token.kind === "symbol" && text[token.begin] === "(") continue;
    return token.kind === "word" ? leadingLetters(text.slice(token.begin, token.end)) : "";
  }
  return "";
}
