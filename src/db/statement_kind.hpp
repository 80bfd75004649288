#pragma once

#include <string_view>

namespace marovent::db {

// "select", "dml" or "ddl", by the statement's first word after leading whitespace: a
// statement that opens with anything but a letter (a comment, a parenthesis) is "ddl".
std::string_view statement_kind(std::string_view statement);

// The kind of a statement's notice: "ddl" where statement_kind says so, else "dml" (a query
// that gave no rows included).
std::string_view notice_kind(std::string_view statement);

// Whether the statement reads as a query ("select", "with", "table" or "values") once leading
// whitespace, comments and opening parentheses are passed: the statements the runners page
// through a cursor or a stream of their own rather than running them as plain commands.
bool opens_as_query(std::string_view statement);

}  // namespace marovent::db
