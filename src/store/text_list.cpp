#include "store/text_list.hpp"

namespace marovent {

std::vector<std::string> read_text_list(db::SqliteStatement& statement, int column) {
  std::vector<std::string> values;
  for (;;) {
    auto row = statement.step();
    if (!row || !*row) break;
    if (auto text = statement.column_text(column)) values.push_back(std::move(*text));
  }
  return values;
}

}  // namespace marovent
