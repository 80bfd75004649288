// Cuts a script into statements the way the backend's splitter does, one dialect each, so that
// what the editor asks about before a run is what the backend will run.

import { asciiLower, firstWord, isBlank, lex, type Dialect, type Token } from "./sqlLexer";

export type { Dialect } from "./sqlLexer";
export type StatementKind = "select" | "dml" | "ddl";

export interface Statement {
  /** The statement's text, trimmed, without its semicolon. */
  text: string;
  kind: StatementKind;
}

interface Word {
  /** Lower-cased (A to Z only). */
  word: string;
  /** What came right before it: "(" or ")" when a parenthesis did, else "". */
  after: string;
}

/** The lexer's dialect for a connection's engine: MariaDB reads as MySQL, anything else as PostgreSQL. */
export const dialectOf = (engine: string): Dialect =>
  engine === "mysql" || engine === "mariadb" ? "mysql" : engine === "sqlite" ? "sqlite" : "postgresql";

const isIdentifierWord = (word: string) => {
  const c = word.charCodeAt(0);
  return c === 0x5f || c >= 0x80 || /^[A-Za-z]/.test(word);
};

const ROUTINE_WORDS = new Set(["create", "function", "procedure", "or", "replace"]);

// psql's rule: a semicolon ends a statement only outside parentheses and outside the
// BEGIN … END of a statement that opens CREATE [OR REPLACE] FUNCTION or PROCEDURE.
class PgState {
  private parens = 0;
  private begins = 0;
  private count = 0;
  // The initials of the first four words where they are one of ROUTINE_WORDS.
  private readonly initials = ["", "", "", ""];

  mayEnd() {
    return this.parens === 0 && this.begins === 0;
  }

  symbol(c: string) {
    if (c === "(") this.parens += 1;
    if (c === ")" && this.parens > 0) this.parens -= 1;
  }

  word(word: string) {
    if (!isIdentifierWord(word)) return;
    if (ROUTINE_WORDS.has(word) && this.count < this.initials.length) this.initials[this.count] = word[0]!;
    this.count += 1;
    const [first, second, third, fourth] = this.initials;
    const routine =
      first === "c" &&
      (second === "f" || second === "p" || (second === "o" && third === "r" && (fourth === "f" || fourth === "p")));
    if (!routine || this.parens !== 0) return;
    if (word === "begin") this.begins += 1;
    else if (word === "case" && this.begins >= 1) this.begins += 1; // CASE also closes with END
    else if (word === "end" && this.begins > 0) this.begins -= 1;
  }
}

// sqlite3_complete's inputs: a semicolon, a blank, any other token, and its five keywords.
const SEMI = 0;
const BLANK = 1;
const OTHER = 2;
const SQLITE_WORDS = new Map([
  ["explain", 3],
  ["create", 4],
  ["temp", 5],
  ["temporary", 5],
  ["trigger", 6],
  ["end", 7],
]);

// sqlite3_complete's state machine: a trigger's body ends only at ";END;".
class SqliteState {
  private static readonly START = 1;
  // States: 0 nothing yet, 1 start, 2 normal, 3 after EXPLAIN, 4 after CREATE [TEMP],
  // 5 in a trigger, 6 after a semicolon in a trigger, 7 after its ";END".
  private static readonly TRANSITIONS = [
    [1, 0, 2, 3, 4, 2, 2, 2],
    [1, 1, 2, 3, 4, 2, 2, 2],
    [1, 2, 2, 2, 2, 2, 2, 2],
    [1, 3, 3, 2, 4, 2, 2, 2],
    [1, 4, 2, 2, 2, 4, 5, 2],
    [6, 5, 5, 5, 5, 5, 5, 5],
    [6, 6, 5, 5, 5, 5, 5, 7],
    [1, 7, 5, 5, 5, 5, 5, 5],
  ];
  private state = SqliteState.START;

  private move(input: number) {
    this.state = SqliteState.TRANSITIONS[this.state]![input]!;
  }

  /** Whether this semicolon completes the statement. */
  semicolon() {
    this.move(SEMI);
    return this.state === SqliteState.START;
  }
  blank() {
    this.move(BLANK);
  }
  other() {
    this.move(OTHER);
  }
  word(word: string) {
    this.move(SQLITE_WORDS.get(word) ?? OTHER);
  }
}

interface Read {
  text: string;
  words: Word[];
}

const isClientBlank = (c: string) => c === " " || (c >= "\t" && c <= "\r");

/**
 * The argument of the mariadb client's DELIMITER command, read as the client reads it: after
 * white space, a quoted text (a doubled quote standing for one) or a run up to a blank, a
 * backslash taking the character after it as it is. Null for what the client refuses with a
 * message and leaves the delimiter as it was: no argument, or one that holds a backslash.
 */
function delimiterArgument(rest: string): string | null {
  let at = 0;
  while (at < rest.length && isClientBlank(rest[at]!)) at += 1;
  let quote = "";
  if (rest[at] === "'" || rest[at] === '"' || rest[at] === "`") quote = rest[at++]!;
  let out = "";
  for (; at < rest.length; at += 1) {
    const c = rest[at]!;
    if (c === "\\" && at + 1 < rest.length) out += rest[++at];
    else if (quote && c === quote && rest[at + 1] === quote) out += rest[++at];
    else if (quote ? c === quote : c === " " || c === "\r" || c === "\n") break;
    else out += c;
  }
  return out === "" || out.includes("\\") ? null : out;
}

const CODE_KINDS = new Set(["word", "symbol", "semicolon", "codeMarker"]);

/** The script's statements with their words, cut at the semicolons (or MySQL delimiters) that end one. */
function read(script: string, dialect: Dialect): Read[] {
  const out: Read[] = [];
  let first = -1; // the statement's first token that is not white space
  let last = 0; // the end of its last one
  let code = false; // whether it holds more than white space and comments
  let pending = false; // whether it holds more than white space and plain comments
  let opening: Token | null = null; // its first token of that more
  let words: Word[] = [];
  let after = "";
  let pg = new PgState();
  let sqlite = new SqliteState();
  let delimiter = ";"; // MySQL's, as DELIMITER sets it

  const endsHere = () => (dialect === "postgresql" ? pg.mayEnd() : dialect === "sqlite" ? sqlite.semicolon() : true);
  const reset = () => {
    first = -1;
    last = 0;
    code = false;
    pending = false;
    opening = null;
    words = [];
    after = "";
    pg = new PgState();
    sqlite = new SqliteState();
  };
  const flush = () => {
    if (code) out.push({ text: script.slice(first, last), words });
    reset();
  };
  const take = (token: Token) => {
    if (token.kind !== "space") {
      if (first < 0) first = token.begin;
      last = token.end;
    }
    if (token.kind !== "space" && token.kind !== "comment" && !pending) {
      pending = true;
      opening = token;
    }
    if (isBlank(token.kind)) {
      if (dialect === "sqlite") sqlite.blank();
      return;
    }
    code = true;
    if (token.kind === "word") {
      const word = asciiLower(script.slice(token.begin, token.end));
      words.push({ word, after });
      if (dialect === "postgresql") pg.word(word);
      if (dialect === "sqlite") sqlite.word(word);
    } else if (dialect === "postgresql" && token.kind === "symbol") {
      pg.symbol(script[token.begin]!);
    } else if (dialect === "sqlite" && token.kind !== "semicolon") {
      // (a semicolon that did not end the statement has moved the state already)
      sqlite.other();
    }
    const c = script[token.begin];
    after = token.kind === "symbol" && (c === "(" || c === ")") ? c : "";
  };

  // The word DELIMITER on its own or before a blank, the text ending at `end`.
  const isDelimiterWord = (token: Token, end: number) => {
    if (asciiLower(script.slice(token.begin, token.end)) !== "delimiter") return false;
    if (token.end >= end) return true;
    const next = script[token.end];
    return next === " " || next === "\t" || next === "\r" || next === "\n";
  };
  // Whether only blanks stand between the start of the line and `at`.
  const opensLine = (at: number) => {
    while (at > 0 && (script[at - 1] === " " || script[at - 1] === "\t" || script[at - 1] === "\r")) at -= 1;
    return at === 0 || script[at - 1] === "\n";
  };
  const setDelimiter = (rest: string) => {
    delimiter = delimiterArgument(rest) ?? delimiter;
  };
  // At a delimiter. The mariadb client takes a statement that opens with the word DELIMITER as
  // its command, there too.
  const endStatement = () => {
    if (dialect === "mysql" && opening && opening.kind === "word" && isDelimiterWord(opening, last)) {
      setDelimiter(script.slice(opening.end, last));
      reset();
    } else {
      flush();
    }
  };

  let base = 0;
  let tokens = lex(script, dialect);
  const restart = (at: number) => {
    base = at;
    tokens = lex(script.slice(at), dialect);
  };

  // The mariadb client's own reading of a script: a line whose first word is DELIMITER, met where
  // no statement is under way, is its command and no statement; and a delimiter other than ";"
  // ends a statement wherever it starts outside quotes and comments, even inside a word, while a
  // semicolon is then plain text. True when the token is dealt with here.
  const mysqlToken = (token: Token): boolean => {
    if (token.kind === "word" && !pending && opensLine(token.begin) && isDelimiterWord(token, script.length)) {
      const lineFeed = script.indexOf("\n", token.end);
      const lineEnd = lineFeed < 0 ? script.length : lineFeed;
      setDelimiter(script.slice(token.end, lineEnd));
      reset(); // a comment before the command goes with it
      restart(lineEnd);
      return true;
    }
    if (delimiter === ";") return false;
    // The client looks for the delimiter before it opens a quoted run or a comment, and nowhere
    // inside them.
    const lastStart = CODE_KINDS.has(token.kind) ? token.end : token.begin + 1;
    for (let at = token.begin; at < lastStart; at += 1) {
      if (!script.startsWith(delimiter, at)) continue;
      if (at > token.begin) take({ kind: token.kind, begin: token.begin, end: at });
      endStatement();
      restart(at + delimiter.length);
      return true;
    }
    if (token.kind === "semicolon") {
      take(token);
      return true;
    }
    return false;
  };

  for (;;) {
    const next = tokens.next();
    if (next.done) break;
    const token = { ...next.value, begin: next.value.begin + base, end: next.value.end + base };
    if (dialect === "mysql" && mysqlToken(token)) continue;
    if (token.kind === "semicolon" && endsHere()) endStatement();
    else take(token);
  }
  flush();
  return out;
}

const QUERY_WORDS = new Set(["select", "with", "table", "values"]);
const DML_WORDS = new Set(["insert", "update", "delete"]);

/** The backend's kind of a statement: by its first word after white space and comments; "ddl" when it opens otherwise. */
function kindOf(statement: string, dialect: Dialect): StatementKind {
  const word = firstWord(statement, dialect, false);
  if (QUERY_WORDS.has(word)) return "select";
  return DML_WORDS.has(word) ? "dml" : "ddl";
}

/** The statements of a script, trimmed, none empty, in script order, with their kinds. */
export function splitStatements(script: string, dialect: Dialect): Statement[] {
  return read(script, dialect).map(({ text }) => ({ text, kind: kindOf(text, dialect) }));
}

// Words that change the database when they open a statement, or a part of a WITH.
const DESTRUCTIVE = new Set(["insert", "update", "delete", "merge", "drop", "alter", "truncate", "create", "replace"]);
const TREE_CHANGING = new Set(["create", "drop", "alter", "truncate"]);
// Words that open the statement an EXPLAIN ANALYZE (or MariaDB's ANALYZE) runs.
const STATEMENT_WORDS = new Set([...DESTRUCTIVE, ...QUERY_WORDS]);

/** Whether a statement changes the database: by its first word, or, after WITH, by a part that opens with such a word. */
function changesData(words: readonly Word[]): boolean {
  const first = words[0]?.word ?? "";
  if (DESTRUCTIVE.has(first)) return true;
  if (first === "with") return words.some((w) => w.after !== "" && DESTRUCTIVE.has(w.word));
  // EXPLAIN ANALYZE runs the statement it explains, and so does MariaDB's ANALYZE.
  if (first === "explain" || first === "analyze" || first === "analyse") {
    const inner = words.findIndex((w, i) => i > 0 && STATEMENT_WORDS.has(w.word));
    const runs = first !== "explain" || words.slice(1, inner).some((w) => w.word === "analyze" || w.word === "analyse");
    return inner > 0 && runs && changesData(words.slice(inner));
  }
  return false;
}

/** The first statement of the script that changes the database, or null when none does. */
export function firstDestructive(script: string, dialect: Dialect): string | null {
  return read(script, dialect).find((s) => changesData(s.words))?.text ?? null;
}

/** Whether a statement of the script creates, drops, alters or truncates, after which the explorer's lists are stale. */
export function changesTree(script: string, dialect: Dialect): boolean {
  return read(script, dialect).some((s) => TREE_CHANGING.has(s.words[0]?.word ?? ""));
}
