/*
 * Each name is quoted separately, so schema a.b stays one name: `a.b`.`t`.
 */
#include "db/dialect/mysql/qualified.hpp"

#include "db/dialect/sql_quote.hpp"

namespace marovent::db {

std::string qualified(std::string_view schema, std::string_view table) {
  return quote_backtick(schema) + '.' + quote_backtick(table);
}

}  // namespace marovent::db
