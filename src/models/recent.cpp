/*
 * Turns a recently opened connection into a JSON object of two strings.
 */
#include "models/recent.hpp"

namespace marovent {

Json to_json(const RecentConnection& r) {
  Json j = Json::object();
  j["connection_id"] = r.connection_id;
  j["opened_at"] = r.opened_at;
  return j;
}

}  // namespace marovent
