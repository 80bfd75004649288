#include "models/multi_query_result.hpp"

#include "models/json_fields.hpp"

namespace marovent {

Json to_json(const MultiQueryResult& result) {
  Json j = Json::object();
  j["result_sets"] = to_json_array(result.result_sets);
  j["notices"] = to_json_array(result.notices);
  j["execution_time_ms"] = result.execution_time_ms;
  return j;
}

}  // namespace marovent
