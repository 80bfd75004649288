/*
 * Holds the catalog queries for a MySQL table's columns and foreign keys, and a text test on a
 * column's `extra`.
 */
#include "db/dialect/mysql/catalog_queries.hpp"

#include <algorithm>

#include "db/dialect/mysql/generated.hpp"
#include "util/ascii.hpp"

namespace marovent::db {

std::string_view mysql_columns_query() {
  return "SELECT column_name, data_type, is_nullable, column_key, column_default, extra "
         "FROM information_schema.columns WHERE table_schema = ? AND table_name = ? "
         "ORDER BY ordinal_position";
}

std::string_view mysql_fk_query() {
  // key_column_usage also lists primary and unique key columns; their referenced table is NULL, so
  // the last condition drops them.
  return "SELECT column_name, referenced_table_schema, referenced_table_name, "
         "referenced_column_name FROM information_schema.key_column_usage "
         "WHERE table_schema = ? AND table_name = ? AND referenced_table_name IS NOT NULL";
}

bool mysql_extra_is_generated(std::string_view extra) {
  constexpr std::string_view kWord = "GENERATED";
  // Just the searched text is upper-cased, so kWord must stay in capitals.
  auto found =
      std::ranges::search(extra, kWord, [](char a, char b) { return ascii_upper(a) == b; });
  return !found.empty();
}

}  // namespace marovent::db
