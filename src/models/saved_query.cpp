/*
 * Turns a saved query into JSON, sending null for a missing connection_id but an empty string for
 * no folder.
 */
#include "models/saved_query.hpp"

#include "models/json_fields.hpp"

namespace marovent {

Json to_json(const SavedQueryCommand& q) {
  Json j = Json::object();
  j["id"] = q.id;
  j["connection_id"] = nullable(q.connection_id);
  j["name"] = q.name;
  j["query_text"] = q.query_text;
  j["folder"] = q.folder;
  j["created_at"] = q.created_at;
  j["updated_at"] = q.updated_at;
  return j;
}

}  // namespace marovent
