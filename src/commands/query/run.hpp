#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "lib/app_state.hpp"
#include "util/json.hpp"
#include "util/result.hpp"

// Running the user's SQL on a live connection: a script statement by statement, or one query,
// each page of rows kept and the rest only counted, every run that reached the connection
// recorded in the history.
namespace marovent::commands {

inline constexpr std::size_t kMaxStatements = 50;

// `run_id`, chosen by the page, names the run for cancel_query.

// A MultiQueryResult; a failing or cancelled statement stops the run without failing it.
Result<Json> execute_query_multi(AppState& state, const std::string& connection_id,
                                 const std::string& query, std::optional<std::int64_t> page,
                                 std::optional<std::int64_t> page_size,
                                 const std::optional<std::string>& run_id);

// One QueryResult page with its execution time; a failing statement fails the command.
Result<Json> execute_query(AppState& state, const std::string& connection_id,
                           const std::string& query, std::optional<std::int64_t> page,
                           std::optional<std::int64_t> page_size,
                           const std::optional<std::string>& run_id);

}  // namespace marovent::commands
