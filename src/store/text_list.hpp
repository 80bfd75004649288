#pragma once

#include <string>
#include <vector>

#include "drivers/sqlite/statement.hpp"
#include "util/result.hpp"

namespace marovent {

// One text value per row, in SQLite's row order. A row whose value is not text is left out; a
// failure while stepping fails the list.
Result<std::vector<std::string>> read_text_list(db::SqliteStatement& statement, int column = 0);

}  // namespace marovent
