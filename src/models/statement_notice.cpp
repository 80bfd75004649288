/*
 * Builds the JSON object for one statement's notice, passing the optional `affected` through
 * `nullable`.
 */
#include "models/statement_notice.hpp"

#include "models/json_fields.hpp"

namespace marovent {

Json to_json(const StatementNotice& n) {
  Json j = Json::object();
  j["statement_index"] = n.statement_index;
  j["kind"] = n.kind;
  j["text"] = n.text;
  j["affected"] = nullable(n.affected);
  return j;
}

}  // namespace marovent
