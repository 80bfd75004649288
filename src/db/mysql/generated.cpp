/*
 * Looks for a word in a column's extra text, whatever its case.
 */
#include "db/mysql/generated.hpp"

#include <algorithm>
#include <cctype>

namespace marovent::db {

bool mysql_extra_is_generated(std::string_view extra) {
  constexpr std::string_view kWord = "GENERATED";
  auto found = std::ranges::search(extra, kWord, [](char a, char b) {
    // The cast matters: toupper is undefined for negative char values.
    return std::toupper(static_cast<unsigned char>(a)) == b;
  });
  return !found.empty();
}

}  // namespace marovent::db
