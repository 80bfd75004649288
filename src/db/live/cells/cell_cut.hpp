#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "models/query_result.hpp"
#include "util/json.hpp"

namespace marovent::db {

// The most bytes of one cell's text that a page carries. A longer text, document or binary
// value reaches the page as its first bytes, marked as cut with its whole length; the page asks
// for the whole value of the one cell it opens. Exports and jobs never go through the page.
inline constexpr std::size_t kCellPrefixBytes = 64 * 1024;

// The cells of one page that were cut, as they are written.
class CellCuts {
 public:
  explicit CellCuts(std::size_t limit = kCellPrefixBytes) : limit_(limit) {}

  std::size_t limit() const { return limit_; }
  // What the page gets of a cell's `text`: the text itself when it fits, else its prefix of at
  // most the limit, never ending inside a character, and the cell is recorded with
  // `whole_length` (the text's own length unless the caller knows better).
  std::string_view fit(std::string_view text, std::int64_t row, std::int64_t column);
  std::string_view fit(std::string_view text, std::int64_t row, std::int64_t column,
                       std::int64_t whole_length);
  const std::vector<CutCell>& cells() const { return cells_; }
  std::vector<CutCell> take() { return std::move(cells_); }

 private:
  std::size_t limit_;
  std::vector<CutCell> cells_;
};

// Where a result holds one cell: the field of its value and, for a value the statement selected
// as its first characters, the field of its whole length in bytes (else -1).
struct CellFields {
  int value = 0;
  int whole_length = -1;
};

// Cuts the built rows of a page the same way: a string longer than the limit, or an object or
// array whose compact text is, becomes the text's prefix; the cuts are added to `page`.
void cut_long_cells(QueryResult& page, std::size_t limit = kCellPrefixBytes);

}  // namespace marovent::db
