/*
 * Reads the grid's filter and sort rules from JSON and writes a page of rows back as JSON, in two
 * ways. to_json builds the whole object in memory, while open and close write the text around a
 * rows array that write_query_result has appended in between. Both ways must keep the same keys in
 * the same order.
 */
#include "models/query_result.hpp"

#include <fmt/format.h>

#include "models/json_fields.hpp"

namespace marovent {
namespace {

// An array form holds exactly one value per field: too many is refused with the same
// "struct {Name} with {N} elements" text as too few, not the generic "fewer elements" one.
template <class T>
Result<T> read_rule(const Json& v, std::string_view name, std::size_t fields) {
  // Five values for a FilterRule give "invalid length 5, expected struct FilterRule with 4
  // elements"; shorter arrays and objects go on to read_json.
  if (v.is_array() && v.size() > fields)
    return fail(fmt::format("invalid length {}, expected struct {} with {} elements", v.size(),
                            name, fields));
  return read_json<T>(v);
}

Json cut_cells_json(const std::vector<CutCell>& cells) {
  Json out = Json::array();
  for (const auto& cell : cells)
    out.push_back({{"row", cell.row}, {"column", cell.column}, {"length", cell.length}});
  return out;
}

}  // namespace

Json to_json(const SortHints& hints) {
  return {{"indexed_columns", hints.indexed_columns},
          {"estimated_rows", nullable(hints.estimated_rows)}};
}

Json to_json(const QueryResult& result) {
  Json columns = Json::array();
  for (const auto& c : result.columns) columns.push_back(to_json(c));
  Json j = Json::object();
  j["columns"] = std::move(columns);
  j["rows"] = result.rows;
  j["total_rows"] = result.total_rows;
  j["page"] = result.page;
  j["page_size"] = result.page_size;
  j["execution_time_ms"] = nullable(result.execution_time_ms);
  if (!result.cut_cells.empty()) j["cut_cells"] = cut_cells_json(result.cut_cells);
  return j;
}

namespace query_result_detail {

void open(std::string& out, const QueryResultHead& head, std::size_t rows_bytes) {
  // Column records keep their field order, which the writer's sorted objects would not.
  Json columns = Json::array();
  for (const auto& c : head.columns) columns.push_back(to_json(c));
  // Replaces invalid UTF-8 with U+FFFD; the default handler would throw.
  std::string columns_text = columns.dump(-1, ' ', false, Json::error_handler_t::replace);
  out.reserve(columns_text.size() + rows_bytes + 128);
  out += R"({"columns":)";
  out += columns_text;
  // Stops after the key, so a complete array value must be appended before close runs.
  out += R"(,"rows":)";
}

void close(std::string& out, const QueryResultHead& head) {
  out += R"(,"total_rows":)";
  out += head.total_rows ? std::to_string(*head.total_rows) : "null";
  out +=
      fmt::format(R"(,"page":{},"page_size":{},"execution_time_ms":)", head.page, head.page_size);
  out += head.execution_time_ms ? std::to_string(*head.execution_time_ms) : "null";
  if (head.cut_cells && !head.cut_cells->empty()) {
    out += R"(,"cut_cells":)";
    // Plain dump is enough here, as the cells hold integers under fixed keys.
    out += cut_cells_json(*head.cut_cells).dump();
  }
  if (head.sort_hints) {
    out += R"(,"sort_hints":)";
    out += to_json(*head.sort_hints).dump(-1, ' ', false, Json::error_handler_t::replace);
  }
  out += '}';
}

}  // namespace query_result_detail

Result<FilterRule> FilterRule::read(const Json& v) {
  // The count must equal the entries in FilterRule::fields(): a smaller one would refuse full
  // arrays, a larger one would let a surplus value past the check in read_rule.
  return read_rule<FilterRule>(v, "FilterRule", 4);
}

Result<SortRule> SortRule::read(const Json& v) {
  return read_rule<SortRule>(v, "SortRule", 3);
}

}  // namespace marovent
