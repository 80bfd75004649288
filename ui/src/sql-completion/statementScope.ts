import { SQL_KEYWORDS } from "./keywords";

/** A table the statement names, with the alias it goes by there. */
export interface NamedTable {
  schema: string | null;
  table: string;
  alias: string | null;
}

/** What the statement around the cursor offers to complete. */
export interface StatementScope {
  /** The tables of its FROM, JOIN, UPDATE and INTO clauses, in the order written. */
  tables: NamedTable[];
  /** The cursor is where a column goes: a select list, WHERE, ON, ORDER BY, GROUP BY, HAVING, SET. */
  wantsColumns: boolean;
}

export const NO_SCOPE: StatementScope = { tables: [], wantsColumns: false };

type TokenKind = "word" | "quoted" | "other" | "end";

interface Token {
  kind: TokenKind;
  /** As written; a quoted name without its quotes. */
  text: string;
  /** A word in lower case, for the keywords; empty for anything else. */
  word: string;
  start: number;
}

const WORD = /[A-Za-z_][A-Za-z0-9_$]*/y;

/** The words, quoted names and punctuation of a text; strings and comments are left out. */
function tokens(text: string): Token[] {
  const found: Token[] = [];
  let i = 0;
  while (i < text.length) {
    const c = text[i]!;
    if (/\s/.test(c)) {
      i += 1;
    } else if (c === "-" && text[i + 1] === "-") {
      const end = text.indexOf("\n", i);
      i = end < 0 ? text.length : end + 1;
    } else if (c === "/" && text[i + 1] === "*") {
      const end = text.indexOf("*/", i + 2);
      i = end < 0 ? text.length : end + 2;
    } else if (c === "'" || c === '"' || c === "`") {
      // A doubled quote stands for itself inside.
      let end = i + 1;
      for (;;) {
        const close = text.indexOf(c, end);
        if (close < 0) {
          end = text.length;
          break;
        }
        if (text[close + 1] === c) end = close + 2;
        else {
          end = close + 1;
          break;
        }
      }
      if (c !== "'") found.push({ kind: "quoted", text: text.slice(i + 1, end - 1).replaceAll(c + c, c), word: "", start: i });
      i = end;
    } else {
      WORD.lastIndex = i;
      const word = WORD.exec(text);
      if (word) {
        found.push({ kind: "word", text: word[0], word: word[0].toLowerCase(), start: i });
        i += word[0].length;
      } else {
        found.push({ kind: c === ";" ? "end" : "other", text: c, word: "", start: i });
        i += 1;
      }
    }
  }
  return found;
}

const RESERVED = new Set(SQL_KEYWORDS.map((k) => k.toLowerCase()));
const TABLE_CLAUSES = new Set(["from", "join", "update", "into"]);
const COLUMN_CLAUSES = new Set(["select", "where", "on", "by", "having", "set"]);
// Words that end the clause a name stands in, without being a column or table context themselves.
const OTHER_CLAUSES = new Set(["values", "limit", "offset", "returning", "union", "using", "with", "table"]);

const isName = (token: Token | undefined) =>
  token !== undefined && (token.kind === "quoted" || (token.kind === "word" && !RESERVED.has(token.word)));

/** Reads `[schema.]table [[AS] alias]` from `at`; the table and the index after it. */
function tableAt(list: readonly Token[], at: number): { named: NamedTable; next: number } | null {
  if (!isName(list[at])) return null;
  let schema: string | null = null;
  let table = list[at]!.text;
  let next = at + 1;
  if (list[next]?.text === "." && isName(list[next + 1])) {
    schema = table;
    table = list[next + 1]!.text;
    next += 2;
  }
  let alias: string | null = null;
  if (list[next]?.word === "as" && isName(list[next + 1])) {
    alias = list[next + 1]!.text;
    next += 2;
  } else if (isName(list[next])) {
    alias = list[next]!.text;
    next += 1;
  }
  return { named: { schema, table, alias }, next };
}

/**
 * The tables the statement around `position` names and whether a column goes there. The
 * statement reaches from the semicolon before the cursor to the one after it, so that the FROM
 * still to come of `select pri| from products` counts.
 */
export function statementScope(text: string, position: number): StatementScope {
  const all = tokens(text);
  let first = 0;
  let last = all.length;
  all.forEach((token, index) => {
    if (token.kind !== "end") return;
    if (token.start < position) first = index + 1;
    else if (index < last) last = index;
  });
  const list = all.slice(first, last);
  const tables: NamedTable[] = [];
  for (let i = 0; i < list.length; i++) {
    if (!TABLE_CLAUSES.has(list[i]!.word)) continue;
    let at = i + 1;
    // A FROM list goes on past its commas.
    for (;;) {
      const read = tableAt(list, at);
      if (!read) break;
      tables.push(read.named);
      at = read.next;
      if (list[i]!.word !== "from" || list[at]?.text !== ",") break;
      at += 1;
    }
  }
  let clause = "";
  for (const token of list) {
    if (token.start >= position) break;
    const { word } = token;
    if (TABLE_CLAUSES.has(word) || COLUMN_CLAUSES.has(word) || OTHER_CLAUSES.has(word)) clause = word;
  }
  return { tables, wantsColumns: COLUMN_CLAUSES.has(clause) };
}

/** The table an alias stands for in the statement; unquoted names match without regard to case. */
export function tableAliased(scope: StatementScope, name: string): NamedTable | null {
  const lower = name.toLowerCase();
  return scope.tables.find((t) => t.alias !== null && t.alias.toLowerCase() === lower) ?? null;
}
