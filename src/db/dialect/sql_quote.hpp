#pragma once

#include <string>
#include <string_view>

namespace marovent::db {

// Names from the page are data, never SQL: each engine's quoting makes any text one name.

// PostgreSQL and SQLite: between double quotes, embedded double quotes doubled.
std::string quote_ident(std::string_view name);
// schema.name, each part quoted as quote_ident quotes it.
std::string quote_qualified(std::string_view schema, std::string_view name);
// A string literal, embedded single quotes doubled (SQLite PRAGMA arguments, values written into
// PostgreSQL DDL).
std::string sql_string_literal(std::string_view text);
// MySQL/MariaDB: between backquotes, embedded backquotes doubled.
std::string quote_backtick(std::string_view name);

}  // namespace marovent::db
