#pragma once

#include <optional>
#include <string_view>

namespace marovent::sql {

// The three ways the engines read SQL text: their quotes, escapes and comments differ.
enum class Dialect { Postgres, MySql, Sqlite };

// "postgresql", "mysql" or "sqlite": the names the shared case table uses.
std::string_view dialect_name(Dialect dialect);
std::optional<Dialect> dialect_from_name(std::string_view name);

}  // namespace marovent::sql
