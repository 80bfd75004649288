// How a query's text is shown and formatted; what it does is read by sqlStatements.

const SHOWN_CHARACTERS = 200;

/** The text the confirmation shows: its first 200 characters, and "..." when there is more. */
export const confirmationExcerpt = (text: string) =>
  text.length > SHOWN_CHARACTERS ? `${text.slice(0, SHOWN_CHARACTERS)}...` : text;

/** The formatter's dialect for an engine: its own for MySQL and SQLite, else PostgreSQL's. */
export const formatterDialect = (engine: string) =>
  engine === "mysql" ? "mysql" : engine === "sqlite" ? "sqlite" : "postgresql";
