#pragma once

#include <string_view>

#include "util/sql/dialect.hpp"

namespace marovent::db {

// "select", "dml" or "ddl", by the statement's first word after leading white space and
// comments, as the dialect reads them: a statement that opens with anything but a word (a
// parenthesis, a quote) is "ddl".
std::string_view statement_kind(std::string_view statement, sql::Dialect dialect);

// The kind of a statement's notice: "ddl" where statement_kind says so, else "dml" (a query
// that gave no rows included).
std::string_view notice_kind(std::string_view statement, sql::Dialect dialect);

// Whether the statement reads as a query ("select", "with", "table" or "values") once leading
// whitespace, comments and opening parentheses are passed: the statements the runners page
// through a cursor or a stream of their own rather than running them as plain commands.
bool opens_as_query(std::string_view statement, sql::Dialect dialect);

// Whether a PostgreSQL statement that is not a query can still answer with rows: one that opens
// with EXECUTE, FETCH, SHOW, EXPLAIN or CALL, or holds the word RETURNING outside quotes and
// comments. The others never do, so they need not be described before they run.
bool pg_may_return_rows(std::string_view statement);

}  // namespace marovent::db
