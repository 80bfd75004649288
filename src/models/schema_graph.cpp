/*
 * Turns a schema graph into JSON from the top down: the graph's tables and relationships become
 * arrays, and a table's columns an array within it, through the overloads for the element types.
 */
#include "models/schema_graph.hpp"

#include "models/json_fields.hpp"

namespace marovent {

Json to_json(const GraphColumn& c) {
  Json j = Json::object();
  j["name"] = c.name;
  j["data_type"] = c.data_type;
  j["is_pk"] = c.is_pk;
  j["is_fk"] = c.is_fk;
  j["is_unique"] = c.is_unique;
  j["is_nullable"] = c.is_nullable;
  // A foreign key gives an array such as ["public", "users", "id"]; otherwise a default Json,
  // which is null, keeps the key present.
  j["fk_ref"] = c.fk_ref ? Json(*c.fk_ref) : Json();
  return j;
}

Json to_json(const TableNode& t) {
  Json j = Json::object();
  j["name"] = t.name;
  j["schema"] = t.schema;
  j["table_type"] = t.table_type;
  j["columns"] = to_json_array(t.columns);
  return j;
}

Json to_json(const Relationship& r) {
  Json j = Json::object();
  j["source_schema"] = r.source_schema;
  j["source_table"] = r.source_table;
  j["source_column"] = r.source_column;
  j["target_schema"] = r.target_schema;
  j["target_table"] = r.target_table;
  j["target_column"] = r.target_column;
  j["cardinality"] = r.cardinality;
  return j;
}

Json to_json(const SchemaGraph& g) {
  Json j = Json::object();
  j["tables"] = to_json_array(g.tables);
  j["relationships"] = to_json_array(g.relationships);
  return j;
}

}  // namespace marovent
