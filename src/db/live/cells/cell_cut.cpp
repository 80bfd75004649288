/*
 * Shortens cell text to a byte limit and keeps a list of what was cut, either cell by cell as a
 * page is written or over rows already built.
 */
#include "db/live/cells/cell_cut.hpp"

#include "util/utf8.hpp"

namespace marovent::db {

std::string_view CellCuts::fit(std::string_view text, std::int64_t row, std::int64_t column) {
  return fit(text, row, column, static_cast<std::int64_t>(text.size()));
}

std::string_view CellCuts::fit(std::string_view text, std::int64_t row, std::int64_t column,
                               std::int64_t whole_length) {
  // Both lengths must fit. A text that is already a prefix may be within the limit while its whole
  // length is not: 100 bytes of a 200000-byte value come back unchanged, yet the cell is recorded
  // as cut.
  if (static_cast<std::size_t>(whole_length) <= limit_ && text.size() <= limit_) return text;
  cells_.push_back(CutCell{row, column, whole_length});
  return cut_at_char_boundary(text, limit_);
}

void cut_long_cells(QueryResult& page, std::size_t limit) {
  if (!page.rows.is_array()) return;
  CellCuts cuts(limit);
  std::int64_t r = 0;
  for (auto& row : page.rows) {
    if (!row.is_array()) continue;
    std::int64_t c = 0;
    for (auto& cell : row) {
      if (cell.is_string()) {
        const auto& text = cell.get_ref<const std::string&>();
        // The view points into the cell's own string, so the prefix is copied before the
        // assignment replaces that string.
        if (text.size() > limit) cell = std::string(cuts.fit(text, r, c));
      } else if (cell.is_structured()) {
        // A document that is long is long in its text; a short one costs a short dump.
        std::string text = cell.dump(-1, ' ', false, Json::error_handler_t::replace);
        if (text.size() > limit) cell = std::string(cuts.fit(text, r, c));
      }
      ++c;
    }
    ++r;
  }
  auto cut = cuts.take();
  // Appended, so cuts already noted on the page stay.
  page.cut_cells.insert(page.cut_cells.end(), cut.begin(), cut.end());
}

}  // namespace marovent::db
