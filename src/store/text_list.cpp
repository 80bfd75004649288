/*
 * Collects one column through the shared row reader, using column_text's optional as each row's
 * result.
 */
#include "store/text_list.hpp"

#include "store/rows.hpp"

namespace marovent {

Result<std::vector<std::string>> read_text_list(db::SqliteStatement& statement, int column) {
  return catalog::read_rows(statement, [&] { return statement.column_text(column); });
}

}  // namespace marovent
