/** The keywords offered outside a table context, in the order they are listed. */
export const SQL_KEYWORDS: readonly string[] = [
  "SELECT", "FROM", "WHERE", "INSERT", "INTO", "VALUES", "UPDATE", "SET", "DELETE", "CREATE",
  "TABLE", "DROP", "ALTER", "ADD", "COLUMN", "PRIMARY", "KEY", "FOREIGN", "REFERENCES", "INDEX",
  "UNIQUE", "JOIN", "INNER", "LEFT", "RIGHT", "OUTER", "FULL", "CROSS", "ON", "AS",
  "AND", "OR", "NOT", "NULL", "IS", "IN", "EXISTS", "BETWEEN", "LIKE", "ILIKE",
  "LIMIT", "OFFSET", "ORDER", "BY", "GROUP", "HAVING", "DISTINCT", "UNION", "ALL", "CASE",
  "WHEN", "THEN", "ELSE", "END", "ASC", "DESC", "WITH", "RETURNING", "BEGIN", "COMMIT",
  "EXPLAIN", "GRANT", "REVOKE",
];
