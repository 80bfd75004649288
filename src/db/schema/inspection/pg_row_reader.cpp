/*
 * Reads the cells of one result row through typed getters that all pass through keep, which notes
 * a failure in `error` and carries on with an empty value, so a caller can read a whole row and
 * check once afterwards.
 */
#include "db/schema/inspection/pg_row_reader.hpp"

namespace marovent::db {

template <class T>
std::optional<T> PgRowReader::keep(Result<std::optional<T>> read) {
  if (read) return std::move(*read);
  // Later failures do not replace the first.
  if (!error) error = std::move(read.error());
  return std::nullopt;
}

std::string PgRowReader::text(int col) {
  return optional_text(col).value_or("");
}

std::optional<std::string> PgRowReader::optional_text(int col) {
  return keep(result_.text(row_, col));
}

bool PgRowReader::boolean(int col) {
  return keep(result_.boolean(row_, col)).value_or(false);
}

std::int64_t PgRowReader::integer(int col) {
  return optional_integer(col).value_or(0);
}

std::optional<std::int64_t> PgRowReader::optional_integer(int col) {
  return keep(result_.integer(row_, col));
}

std::vector<std::string> PgRowReader::text_list(int col) {
  return keep(result_.text_array(row_, col)).value_or(std::vector<std::string>{});
}

}  // namespace marovent::db
