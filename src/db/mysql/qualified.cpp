/*
 * Joins two names as `schema`.`table`; a backtick inside a name is doubled so that it cannot end
 * the quoting: a`b becomes `a``b`.
 */
#include "db/mysql/qualified.hpp"

namespace marovent::db {
namespace {

void append_quoted(std::string& out, std::string_view name) {
  out += '`';
  for (char c : name) {
    if (c == '`') out += '`';
    out += c;
  }
  out += '`';
}

}  // namespace

std::string qualified(std::string_view schema, std::string_view table) {
  std::string out;
  out.reserve(schema.size() + table.size() + 5);
  append_quoted(out, schema);
  out += '.';
  append_quoted(out, table);
  return out;
}

}  // namespace marovent::db
