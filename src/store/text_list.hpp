#pragma once

#include <string>
#include <vector>

#include "db/drivers/sqlite_statement.hpp"

namespace marovent {

// One text value per row, in SQLite's row order. A row whose value is not text is left out, and
// a failure while stepping ends the list there without an error: a damaged row must not hide
// the others.
std::vector<std::string> read_text_list(db::SqliteStatement& statement, int column = 0);

}  // namespace marovent
