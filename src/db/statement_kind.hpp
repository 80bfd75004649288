#pragma once

#include <string_view>

namespace marovent::db {

// "select", "dml" or "ddl", by the statement's first word after leading whitespace: a
// statement that opens with anything but a letter (a comment, a parenthesis) is "ddl".
std::string_view statement_kind(std::string_view statement);

}  // namespace marovent::db
