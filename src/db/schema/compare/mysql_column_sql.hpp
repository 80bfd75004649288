#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "db/schema/compare/snapshot.hpp"

namespace marovent::db::schema_diff {

// A MySQL/MariaDB column's default as SQL text, from the catalog's column_default (NULL kept
// apart). MariaDB prints it as SQL already, NULL as the word NULL (no default). MySQL prints a
// string default bare: it is quoted here, unless the column is numeric or the default is an
// expression (extra says DEFAULT_GENERATED), which is parenthesised unless CURRENT_TIMESTAMP.
std::optional<std::string> mysql_default_sql(bool mariadb,
                                             const std::optional<std::string>& column_default,
                                             std::string_view column_type, std::string_view extra);

// The text as a string literal the server reads back as it is: quotes and backslashes doubled.
std::string mysql_string_literal(std::string_view text);

// True for a column whose value the server computes (VIRTUAL or STORED GENERATED).
bool mysql_generated(const SnapshotColumn& column);

// What the catalog's `extra` says of a column: whether it holds `word` (any case), and the
// expression after "on update" ("" when none).
bool mysql_extra_has(std::string_view extra, std::string_view word);
std::string mysql_on_update(std::string_view extra);

// "VIRTUAL" or "STORED" for a computed column as the catalog's `extra` names it, else "".
std::string mysql_generated_kind(std::string_view extra);

// Everything after the name in a column definition: type, CHARACTER SET, COLLATE, NULL or NOT
// NULL, DEFAULT, AUTO_INCREMENT, ON UPDATE, INVISIBLE, WITHOUT SYSTEM VERSIONING, COMMENT and
// the column's own CHECK, or
// for a computed column its GENERATED ALWAYS AS clause, so that MODIFY COLUMN keeps them all
// (MariaDB drops a column's CHECK that MODIFY COLUMN does not restate).
std::string mysql_column_sql(const SnapshotColumn& column);

}  // namespace marovent::db::schema_diff
