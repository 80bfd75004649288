#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace marovent::db::schema_diff {

// When one foreign key of a SQLite table is checked, as its clause declares it. SQLite's
// catalog PRAGMAs do not tell, so it is read from the stored CREATE TABLE text.
struct SqliteKeyTiming {
  std::string parent;  // the referenced table as written, unquoted
  bool deferrable = false;
  bool initially_deferred = false;
};

// Every REFERENCES clause of a CREATE TABLE text, in the order the text declares them.
std::vector<SqliteKeyTiming> sqlite_key_timings(std::string_view create_table);

}  // namespace marovent::db::schema_diff
