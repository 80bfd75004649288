#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "models/query_result.hpp"
#include "util/result.hpp"

namespace marovent::db {

// The grid's filter and sort rules as SQL, one table of conditions per engine, used by the table
// pages, their counts and the foreign-key preview. Values are always bound; column names are
// quoted whatever they hold (a blank, a hyphen, a quote), so no rule is ever dropped: an unknown
// operator is refused with a text naming it, and an unknown column fails the statement with the
// engine's own text.

// A run of " AND …" conditions and the values they bind, in order.
struct FilterClause {
  std::string text;
  std::vector<std::string> values;
};

// "unknown filter operator \"{op}\"".
std::string unknown_filter_operator(std::string_view op);

// A LIKE operand that matches `value` literally: "\", "%" and "_" behind a backslash, the escape
// character every engine's LIKE conditions name.
std::string like_escaped(std::string_view value);

// PostgreSQL: placeholders after `counter`, the last one already used; it is advanced past
// every placeholder taken. Comparisons bind an untyped parameter, so the server reads the value
// as the column's type (and an index on the column serves them); LIKE compares the text form.
Result<FilterClause> build_pg_filter_clause(const std::vector<FilterRule>& rules, int& counter);
// SQLite: "?" placeholders, columns qualified with `table`, since SQLite reads a bare
// double-quoted name that is no column as a string literal.
Result<FilterClause> build_sqlite_filter_clause(const std::vector<FilterRule>& rules,
                                                std::string_view table);
// MySQL/MariaDB: "?" placeholders, backquoted columns. The escape character of LIKE is bound
// too, since a "\" written into the text reads differently under NO_BACKSLASH_ESCAPES.
Result<FilterClause> build_mysql_filter_clause(const std::vector<FilterRule>& rules);

// " ORDER BY …" or empty. PostgreSQL and SQLite: a rule whose order is "asc", "ASC", "desc" or
// "DESC", columns qualified with `table` (PostgreSQL's select list casts some columns to text
// under their own names, and a bare name would sort that text). MySQL: descending when the
// order is "desc" in any case, else ascending; with no rule, the default column if any.
std::string build_order_clause(const std::vector<SortRule>& rules, std::string_view table);
std::string build_mysql_order_clause(const std::vector<SortRule>& rules,
                                     const std::optional<std::string>& default_order_column);

}  // namespace marovent::db
