/*
 * Builds the JSON of a script run. The list helper converts each page and each notice through that
 * type's own to_json, which for notices is the overload defined below.
 */
#include "models/multi_query_result.hpp"

#include "models/json_fields.hpp"
#include "models/statement_notice.hpp"

namespace marovent {

Json to_json(const MultiQueryResult& result) {
  Json j = Json::object();
  j["result_sets"] = to_json_array(result.result_sets);
  j["notices"] = to_json_array(result.notices);
  j["execution_time_ms"] = result.execution_time_ms;
  return j;
}

Json to_json(const StatementNotice& n) {
  Json j = Json::object();
  j["statement_index"] = n.statement_index;
  j["kind"] = n.kind;
  j["text"] = n.text;
  j["affected"] = nullable(n.affected);
  // An unset affected is written as null, but unset details leave the key out entirely, so readers
  // must allow for its absence.
  if (n.details) j["details"] = *n.details;
  return j;
}

}  // namespace marovent
