/*
 * Quotes names and literals for SQL through one helper that differs by quote character alone.
 */
#include "db/dialect/sql_quote.hpp"

namespace marovent::db {
namespace {

std::string enclose(std::string_view text, char quote) {
  std::string out;
  out.reserve(text.size() + 2);
  out += quote;
  for (char c : text) {
    // Doubling keeps the character inside the quotes: it's becomes 'it''s' as a literal, and a"b
    // becomes "a""b" as a name.
    if (c == quote) out += quote;
    out += c;
  }
  out += quote;
  return out;
}

}  // namespace

std::string quote_ident(std::string_view name) {
  return enclose(name, '"');
}

std::string quote_qualified(std::string_view schema, std::string_view name) {
  return quote_ident(schema) + "." + quote_ident(name);
}

std::string sql_string_literal(std::string_view text) {
  return enclose(text, '\'');
}

std::string quote_backtick(std::string_view name) {
  return enclose(name, '`');
}

}  // namespace marovent::db
