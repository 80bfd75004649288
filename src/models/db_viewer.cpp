/*
 * Builds the JSON records for listed tables and columns. Table records gain the partition keys
 * only when set, while column records carry the same nine keys each time, with null for what is
 * absent.
 */
#include "models/db_viewer.hpp"

#include "models/json_fields.hpp"

namespace marovent {

Json to_json(const TableInfo& t) {
  Json j = Json::object();
  j["name"] = t.name;
  j["schema"] = t.schema;
  j["table_type"] = t.table_type;
  // Only where they say something: the other engines' records stay as they were.
  if (t.partitioned) j["partitioned"] = true;
  if (t.partition_of)
    j["partition_of"] = {{"schema", t.partition_of->schema},
                         {"name", t.partition_of->name},
                         {"bound", t.partition_of->bound}};
  return j;
}

Json to_json(const ColumnInfo& c) {
  Json j = Json::object();
  j["name"] = c.name;
  j["data_type"] = c.data_type;
  j["is_nullable"] = c.is_nullable;
  j["is_pk"] = c.is_pk;
  j["is_fk"] = c.is_fk;
  // The pair becomes a two-element array, such as ["users", "id"]; Json() is null.
  j["fk_ref"] = c.fk_ref ? Json::array({c.fk_ref->first, c.fk_ref->second}) : Json();
  j["default_value"] = nullable(c.default_value);
  j["editable"] = c.editable;
  j["is_generated"] = c.is_generated;
  return j;
}

}  // namespace marovent
