#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "lib/registry.hpp"
#include "models/query_result.hpp"
#include "util/result.hpp"

namespace marovent {

class AppState;

namespace commands {

// One page of a table or view: the rows matching the filters, in the sorts' order, with the
// count of all matching rows and the table's columns. Written as JSON text, cell by cell.
// `count_rows` false (a lookup of the first rows) leaves the count out: total_rows is null.
// The page runs as a run of the connection, under `run_id` when given, so cancel_query stops
// it; a stopped page fails with "Query cancelled". `sort_hints` adds what an unasked sort of
// the table would cost (its indexed columns and its catalog row estimate) as sort_hints.
Result<JsonText> get_table_data(
    AppState& state, const std::string& connection_id, const std::string& schema,
    const std::string& table, std::optional<std::int64_t> page,
    std::optional<std::int64_t> page_size, const std::optional<std::vector<FilterRule>>& filters,
    const std::optional<std::vector<SortRule>>& sorts, std::optional<bool> count_rows,
    const std::optional<std::string>& run_id, std::optional<bool> sort_hints);

// The row of `table` whose `column` has the text `value`, at most one, with the table's
// columns: what a foreign-key cell points at.
Result<JsonText> get_fk_preview(AppState& state, const std::string& connection_id,
                                const std::string& schema, const std::string& table,
                                const std::string& column, const std::string& value);

// One cell of `table` whole, in the row that `key` (the row locator of a staged update) finds:
// what the page asks for when it opens a cell that reached it cut.
Result<Json> get_cell_value(AppState& state, const std::string& connection_id,
                            const std::string& schema, const std::string& table,
                            const std::string& column, const Json& key);

}  // namespace commands
}  // namespace marovent
