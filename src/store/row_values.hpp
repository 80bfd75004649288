#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "drivers/sqlite/statement.hpp"

namespace marovent::catalog {

// Reads the current row's columns strictly by storage class: a NULL where a value is required,
// or a value of another class (text in an integer column), makes the row unreadable, and lists
// leave such rows out.
class RowValues {
 public:
  explicit RowValues(const db::SqliteStatement& statement) : statement_(statement) {}

  std::string text(int column);
  std::optional<std::string> optional_text(int column);
  std::optional<std::int64_t> optional_integer(int column);
  bool flag(int column);  // an integer, true when not zero

  bool readable() const { return readable_; }

 private:
  const db::SqliteStatement& statement_;
  bool readable_ = true;
};

}  // namespace marovent::catalog
