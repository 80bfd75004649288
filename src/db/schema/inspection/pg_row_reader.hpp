#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "drivers/pg/query.hpp"

namespace marovent::db {

// Reads the cells of one row into record fields. A NULL gives the field's default (or nothing
// for the optional readers); a cell of the wrong type gives the default too and keeps the first
// such failure in `error`, so a record is built in one expression and checked once.
class PgRowReader {
 public:
  PgRowReader(const PgResult& result, int row) : result_(result), row_(row) {}

  std::string text(int col);
  std::optional<std::string> optional_text(int col);
  bool boolean(int col);
  std::int64_t integer(int col);
  std::optional<std::int64_t> optional_integer(int col);
  std::vector<std::string> text_list(int col);

  std::optional<std::string> error;

 private:
  template <class T>
  std::optional<T> keep(Result<std::optional<T>> read);

  const PgResult& result_;
  int row_;
};

// Every row of `result` turned into a record by `map(PgRowReader&)`; the first cell that could
// not be read fails the whole list.
template <class Map>
auto pg_map_rows(const PgResult& result, Map map)
    -> Result<std::vector<decltype(map(std::declval<PgRowReader&>()))>> {
  std::vector<decltype(map(std::declval<PgRowReader&>()))> records;
  records.reserve(result.rows());
  for (int row = 0; row < result.rows(); ++row) {
    PgRowReader reader(result, row);
    auto record = map(reader);
    if (reader.error) return fail(*reader.error);
    records.push_back(std::move(record));
  }
  return records;
}

}  // namespace marovent::db
