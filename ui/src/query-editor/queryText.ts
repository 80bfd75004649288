// Tests on a query's text that decide how a run goes.

const DESTRUCTIVE = new Set(["INSERT", "UPDATE", "DELETE", "DROP", "ALTER", "TRUNCATE", "CREATE", "REPLACE"]);
const TREE_CHANGING = new Set(["CREATE", "DROP", "ALTER", "TRUNCATE"]);

// Blanks and comments before the first word; an unclosed block comment is text.
const LEADING = /(?:\s|\/\*[\s\S]*?\*\/|--[^\n]*)*/y;
// The word runs to the next blank or comment.
const WORD = /\S(?:(?!\/\*|--)\S)*/y;

/**
 * The first word of the text in capitals, comments left out; null for a text of comments and
 * blanks. Read from the start only: a long script is neither copied nor split to find it.
 */
export function firstWord(text: string): string | null {
  LEADING.lastIndex = 0;
  LEADING.test(text);
  WORD.lastIndex = LEADING.lastIndex;
  const word = WORD.exec(text);
  return word ? word[0].toUpperCase() : null;
}

/** Whether the whole text starts with a statement that changes the database. */
export const isDestructive = (text: string) => DESTRUCTIVE.has(firstWord(text) ?? "");

/** Whether the text starts with a statement after which the explorer's lists are stale. */
export const changesTree = (text: string) => TREE_CHANGING.has(firstWord(text) ?? "");

const SHOWN_CHARACTERS = 200;

/** The text the confirmation shows: its first 200 characters, and "..." when there is more. */
export const confirmationExcerpt = (text: string) =>
  text.length > SHOWN_CHARACTERS ? `${text.slice(0, SHOWN_CHARACTERS)}...` : text;

/** The formatter's dialect for an engine: its own for MySQL and SQLite, else PostgreSQL's. */
export const formatterDialect = (engine: string) =>
  engine === "mysql" ? "mysql" : engine === "sqlite" ? "sqlite" : "postgresql";
