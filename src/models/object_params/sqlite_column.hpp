#pragma once

#include <optional>
#include <string>

#include "util/json.hpp"
#include "util/record_reader.hpp"
#include "util/result.hpp"

namespace marovent {

// One column of a SQLite table, as the table form sends it and as the live table reports it.
struct SqliteColumn {
  std::string name;
  std::string type;  // as declared; empty for a column declared without a type
  bool nullable = true;
  std::optional<std::string> default_value;  // key "default": SQL text, quotes kept
  bool is_pk = false;
  bool auto_increment = false;  // the table's AUTOINCREMENT key
  bool unique = false;          // a unique index or constraint covers this column alone
  // Only the live table tells: a generated column (VIRTUAL or STORED). The form lists it among
  // the others, and a change never writes it as a plain column.
  bool generated = false;

  static auto fields() {
    return record("SqliteColumn", field("name", &SqliteColumn::name),
                  field("type", &SqliteColumn::type), field("nullable", &SqliteColumn::nullable),
                  field("default", &SqliteColumn::default_value),
                  field("is_pk", &SqliteColumn::is_pk),
                  field("auto_increment", &SqliteColumn::auto_increment).may_be_absent(),
                  field("unique", &SqliteColumn::unique).may_be_absent());
  }
  static Result<SqliteColumn> read(const Json& value);
  static Result<std::vector<SqliteColumn>> read_list(const Json& value);

  bool operator==(const SqliteColumn&) const = default;
};

}  // namespace marovent
