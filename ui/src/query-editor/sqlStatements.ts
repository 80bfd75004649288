// Reads a script the way the backend's lexer does, one dialect each, so that what the editor
// asks about before a run is what the backend will run.

export type Dialect = "postgresql" | "mysql" | "sqlite";
export type StatementKind = "select" | "dml" | "ddl";

export interface Statement {
  /** The statement's text, trimmed, without its semicolon. */
  text: string;
  kind: StatementKind;
}

interface Word {
  /** Lower-cased. */
  word: string;
  /** What came right before it: "(" or ")" when a parenthesis did, else "". */
  after: string;
}

/** The lexer's dialect for a connection's engine: MariaDB reads as MySQL, anything else as PostgreSQL. */
export const dialectOf = (engine: string): Dialect =>
  engine === "mysql" || engine === "mariadb" ? "mysql" : engine === "sqlite" ? "sqlite" : "postgresql";

const isWordChar = (c: string) => /[\p{L}\p{N}_$]/u.test(c);
const isSpace = (c: string) => /\s/u.test(c);

/** The end of a quoted run opening at `at`: a doubled quote stays inside, and so does an escaped one where `backslash`. */
function quotedEnd(text: string, at: number, quote: string, backslash: boolean): number {
  let pos = at + 1;
  while (pos < text.length) {
    const c = text[pos]!;
    if (backslash && c === "\\") pos += 2;
    else if (c === quote) {
      if (text[pos + 1] === quote) pos += 2;
      else return pos + 1;
    } else pos += 1;
  }
  return text.length;
}

/** The end of a block comment opening at `at`; PostgreSQL nests them. */
function blockEnd(text: string, at: number, nested: boolean): number {
  let depth = 0;
  let pos = at;
  while (pos < text.length) {
    if (text.startsWith("/*", pos)) {
      depth = nested ? depth + 1 : 1;
      pos += 2;
    } else if (text.startsWith("*/", pos)) {
      depth -= 1;
      pos += 2;
      if (depth === 0) return pos;
    } else pos += 1;
  }
  return text.length;
}

const DOLLAR_TAG = /\$([A-Za-z_\u0080-\uffff][A-Za-z0-9_\u0080-\uffff]*)?\$/y;

interface Token {
  /** A word as written, "(" or ")", ";", or "" for any other code (a quoted run, a sign). */
  text: string;
  at: number;
}

/** The code tokens of a text in order: comments and blanks are left out; quoted runs come as "". */
function* tokens(text: string, dialect: Dialect): Generator<Token> {
  let pos = 0;
  while (pos < text.length) {
    const at = pos;
    const c = text[pos]!;
    const next = text[pos + 1];
    if (isSpace(c)) pos += 1;
    else if (c === "-" && next === "-" && (dialect !== "mysql" || pos + 2 >= text.length || isSpace(text[pos + 2]!))) {
      const lf = text.indexOf("\n", pos);
      pos = lf < 0 ? text.length : lf + 1;
    } else if (c === "#" && dialect === "mysql") {
      const lf = text.indexOf("\n", pos);
      pos = lf < 0 ? text.length : lf + 1;
    } else if (c === "/" && next === "*") {
      if (dialect === "mysql" && text[pos + 2] === "!") {
        // Read by the server as code: what follows counts, and its closing mark is passed over.
        pos += 3;
        while (/[0-9]/.test(text[pos] ?? "")) pos += 1;
        yield { text: "", at };
      } else pos = blockEnd(text, pos, dialect === "postgresql");
    } else if (c === "*" && next === "/" && dialect === "mysql") pos += 2;
    else if (c === ";" || c === "(" || c === ")") {
      pos += 1;
      yield { text: c, at };
    } else if (isWordChar(c) && !(c === "$" && dialect === "postgresql")) {
      let end = pos + 1;
      while (end < text.length && isWordChar(text[end]!)) end += 1;
      // An E right before a quote opens a string with backslash escapes (PostgreSQL).
      if (dialect === "postgresql" && end === pos + 1 && /[eE]/.test(c) && text[end] === "'") {
        pos = quotedEnd(text, end, "'", true);
        yield { text: "", at };
        continue;
      }
      pos = end;
      yield { text: text.slice(at, end), at };
    } else {
      if (c === "'") pos = quotedEnd(text, pos, "'", dialect === "mysql");
      else if (c === '"') pos = quotedEnd(text, pos, '"', dialect === "mysql");
      else if (c === "`" && dialect !== "postgresql") pos = quotedEnd(text, pos, "`", false);
      else if (c === "[" && dialect === "sqlite") {
        const close = text.indexOf("]", pos);
        pos = close < 0 ? text.length : close + 1;
      } else if (c === "$" && dialect === "postgresql") {
        DOLLAR_TAG.lastIndex = pos;
        const tag = DOLLAR_TAG.exec(text);
        const close = tag ? text.indexOf(tag[0], pos + tag[0].length) : -1;
        // A $ that opens no closed body is a plain sign ($1, a$b).
        pos = tag && close >= 0 ? close + tag[0].length : pos + 1;
      } else pos += 1;
      yield { text: "", at };
    }
  }
}

const isRoutine = (words: readonly Word[]) => {
  if (words[0]?.word !== "create") return false;
  const kind = words.slice(1).find((w) => w.word !== "or" && w.word !== "replace")?.word;
  return kind === "function" || kind === "procedure";
};

const isTrigger = (words: readonly Word[]) => {
  const [, second, third] = words.map((w) => w.word);
  return words[0]?.word === "create" && (second === "trigger" || ((second === "temp" || second === "temporary") && third === "trigger"));
};

interface Read {
  text: string;
  words: Word[];
}

/** The script's statements with their words, cut at the semicolons that end one. */
function read(script: string, dialect: Dialect): Read[] {
  const out: Read[] = [];
  let start = 0;
  let words: Word[] = [];
  let code = false;
  let after = "";
  // Bodies that hold semicolons: a PostgreSQL BEGIN ATOMIC … END (CASE … END nests inside), a
  // SQLite trigger's BEGIN … END, which ends, as sqlite3_complete decides, at END and the semicolon.
  let depth = 0;
  const finish = (end: number) => {
    if (code) out.push({ text: script.slice(start, end).trim(), words });
    words = [];
    code = false;
    depth = 0;
  };
  for (const token of tokens(script, dialect)) {
    if (token.text === ";") {
      const inBody =
        dialect === "sqlite" ? depth > 0 && words.at(-1)?.word !== "end" : dialect === "postgresql" && depth > 0;
      if (!inBody) {
        finish(token.at);
        start = token.at + 1;
      }
      continue;
    }
    code = true;
    if (token.text === "(" || token.text === ")" || token.text === "") {
      after = token.text;
      continue;
    }
    const word = token.text.toLowerCase();
    words.push({ word, after });
    after = "";
    if (dialect === "postgresql" && isRoutine(words)) {
      if (word === "begin" || word === "case") depth += 1;
      else if (word === "end" && depth > 0) depth -= 1;
    } else if (dialect === "sqlite" && word === "begin" && isTrigger(words)) depth = 1;
  }
  finish(script.length);
  return out;
}

const QUERY_WORDS = new Set(["select", "with", "table", "values"]);
const DML_WORDS = new Set(["insert", "update", "delete"]);

function kindOf(words: readonly Word[]): StatementKind {
  const first = words[0]?.word ?? "";
  if (QUERY_WORDS.has(first)) return "select";
  return DML_WORDS.has(first) ? "dml" : "ddl";
}

/** The statements of a script, trimmed, none empty, in script order, with their kinds. */
export function splitStatements(script: string, dialect: Dialect): Statement[] {
  return read(script, dialect).map(({ text, words }) => ({ text, kind: kindOf(words) }));
}

// Words that change the database when they open a statement, or a part of a WITH.
const DESTRUCTIVE = new Set(["insert", "update", "delete", "drop", "alter", "truncate", "create", "replace"]);
const TREE_CHANGING = new Set(["create", "drop", "alter", "truncate"]);

/** Whether a statement changes the database: by its first word, or, after WITH, by a part that opens with such a word. */
function changesData(words: readonly Word[]): boolean {
  const first = words[0]?.word ?? "";
  if (DESTRUCTIVE.has(first)) return true;
  return first === "with" && words.some((w) => w.after !== "" && DESTRUCTIVE.has(w.word));
}

/** The first statement of the script that changes the database, or null when none does. */
export function firstDestructive(script: string, dialect: Dialect): string | null {
  return read(script, dialect).find((s) => changesData(s.words))?.text ?? null;
}

/** Whether a statement of the script creates, drops, alters or truncates, after which the explorer's lists are stale. */
export function changesTree(script: string, dialect: Dialect): boolean {
  return read(script, dialect).some((s) => TREE_CHANGING.has(s.words[0]?.word ?? ""));
}
