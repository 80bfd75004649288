/*
 * Looks up the query's first word in a short list of writing keywords; a word not listed, such as
 * "with", passes.
 */
#include "export/read_only_sql.hpp"

#include <array>
#include <string>

#include "util/sql/split.hpp"

namespace marovent::exports {

bool is_read_only_sql(std::string_view sql, sql::Dialect dialect) {
  static constexpr std::array<std::string_view, 8> kRefused = {
      "insert", "update", "delete", "drop", "alter", "truncate", "create", "replace"};
  std::string word = sql::first_word(sql, dialect, false);
  for (auto refused : kRefused)
    if (word == refused) return false;
  return true;
}

}  // namespace marovent::exports
