/*
 * Prepares result data for the export writers: ExportColumns works out once which columns a JSON
 * object lists and in what order, and export_cell_of turns a JSON value into a cell that refers to
 * its strings and nested values.
 */
#include "export/export_cell.hpp"

#include <algorithm>
#include <numeric>
#include <utility>

namespace marovent::exports {

ExportColumns::ExportColumns(std::vector<std::string> names) : names_(std::move(names)) {
  std::vector<std::size_t> order(names_.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  // Stable, so that of equal names the later column comes last, and that one is kept.
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return names_[a] < names_[b]; });
  // For names b, a, b the sorted order is 1, 0, 2; position 0 is skipped because an equal name
  // follows, leaving 1, 2.
  for (std::size_t i = 0; i < order.size(); ++i) {
    if (i + 1 < order.size() && names_[order[i + 1]] == names_[order[i]]) continue;
    members_.push_back(order[i]);
  }
}

ExportCell export_cell_of(const Json& value) {
  switch (value.type()) {
    case Json::value_t::boolean:
      return value.get<bool>();
    case Json::value_t::number_integer:
      return value.get<std::int64_t>();
    case Json::value_t::number_unsigned:
      return value.get<std::uint64_t>();
    case Json::value_t::number_float:
      return value.get<double>();
    case Json::value_t::string:
      return std::string_view(value.get_ref<const std::string&>());
    case Json::value_t::array:
    case Json::value_t::object:
      return NestedJson{&value};
    // Null lands here, as does any kind without a case above.
    default:
      return std::monostate{};
  }
}

}  // namespace marovent::exports
