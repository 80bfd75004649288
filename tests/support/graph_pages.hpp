#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "commands/schema_graph/schema_graph.hpp"
#include "util/json.hpp"

namespace marovent::test_support {

// A schema's graph as the diagram takes it, a page of `limit` tables after another until one
// comes short (or does not move on), its tables and relationships put together in order; the
// first failure is the reply.
inline Result<Json> graph_in_pages(AppState& state, const std::string& connection_id,
                                   const std::string& schema, std::int64_t limit) {
  Json whole{{"tables", Json::array()}, {"relationships", Json::array()}};
  std::optional<std::string> after;
  for (;;) {
    auto page = commands::get_schema_graph(state, connection_id, schema, after, limit);
    if (!page) return page;
    for (auto& table : (*page)["tables"]) whole["tables"].push_back(table);
    for (auto& relationship : (*page)["relationships"])
      whole["relationships"].push_back(relationship);
    if ((*page)["tables"].size() < static_cast<std::size_t>(limit)) return whole;
    auto last = (*page)["tables"].back()["name"].get<std::string>();
    // A page that does not move on would repeat forever: what was taken so far is the answer.
    if (after && last <= *after) return whole;
    after = std::move(last);
  }
}

}  // namespace marovent::test_support
