#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "util/json.hpp"

namespace marovent::exports {

// A nested JSON value (a JSON column), written compactly with its keys in byte order.
struct NestedJson {
  const Json* value;
};

// A number in the server's text form (a PostgreSQL numeric or integer, a MySQL DECIMAL): its
// digits go into CSV as they are, never behind the guard of text; JSON keeps it a string.
struct NumberText {
  std::string_view digits;
};

// One cell of a result row as a runner reads it. Text refers to the driver's own buffer, so a
// row reaches the file without a copy or a JSON value per cell. Ill-formed UTF-8 in text is
// written as U+FFFD; a non-finite double is null.
using ExportCell = std::variant<std::monostate, bool, std::int64_t, std::uint64_t, double,
                                std::string_view, NestedJson, NumberText>;

// A converted value as a cell; strings and nested values still belong to `value`.
ExportCell export_cell_of(const Json& value);

// The result's column names in result order, with the order in which a JSON object lists them
// worked out once for every row.
class ExportColumns {
 public:
  ExportColumns() = default;
  explicit ExportColumns(std::vector<std::string> names);

  std::span<const std::string> names() const { return names_; }
  std::size_t size() const { return names_.size(); }
  bool empty() const { return names_.empty(); }
  // Column positions in ascending byte order of their names; of columns sharing a name only the
  // last, whose value an object keeps.
  std::span<const std::size_t> members() const { return members_; }

 private:
  std::vector<std::string> names_;
  std::vector<std::size_t> members_;
};

}  // namespace marovent::exports
