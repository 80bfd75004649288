/*
 * Turns PostgreSQL catalog records into JSON objects for the objects view, one overload per
 * struct. Strings, numbers, flags and string lists are copied under the key of their member's
 * name, and unset optionals become null, so an object has the same keys whatever the record holds.
 * HypertableListResponse is the one nested reply: its items go through the HypertableInfo
 * overload.
 */
#include "models/pg_objects.hpp"

#include "models/json_fields.hpp"

namespace marovent {

Json to_json(const IndexInfo& r) {
  return Json{{"name", r.name},
              {"schema", r.schema},
              {"table", r.table},
              {"definition", r.definition},
              {"is_unique", r.is_unique},
              {"method", r.method},
              {"columns", r.columns},
              {"size_bytes", nullable(r.size_bytes)},
              {"tablespace", nullable(r.tablespace)}};
}

Json to_json(const ConstraintInfo& r) {
  return Json{
      {"name", r.name},           {"schema", r.schema},         {"table", r.table},
      {"contype", r.contype},     {"definition", r.definition}, {"deferrable", r.deferrable},
      {"validated", r.validated}, {"columns", r.columns}};
}

Json to_json(const TriggerInfo& r) {
  return Json{{"name", r.name},
              {"schema", r.schema},
              {"table_schema", r.table_schema},
              {"table_name", r.table_name},
              {"event_manipulation", r.event_manipulation},
              {"action_timing", r.action_timing},
              {"action_orientation", r.action_orientation},
              {"action_statement", r.action_statement},
              {"enabled", r.enabled}};
}

Json to_json(const FunctionInfo& r) {
  // The three argument lists can differ in length. For one input and one output argument,
  // argument_types has 1 entry while argument_names and argument_modes have 2, so types must not
  // be paired with names by index.
  return Json{{"name", r.name},
              {"schema", r.schema},
              {"return_type", r.return_type},
              {"argument_types", r.argument_types},
              {"argument_names", r.argument_names},
              {"argument_modes", r.argument_modes},
              {"language", r.language},
              {"source", nullable(r.source)},
              {"kind", r.kind}};
}

Json to_json(const SequenceInfo& r) {
  // Text keeps a value such as 9223372036854775807, the largest bigint, exact for a reader that
  // holds numbers as doubles, which lose whole numbers beyond 2^53.
  return Json{{"name", r.name},
              {"schema", r.schema},
              {"start_value", r.start_value},
              {"min_value", r.min_value},
              {"max_value", r.max_value},
              {"increment", r.increment},
              {"current_value", r.current_value},
              {"cycle", r.cycle}};
}

Json to_json(const EnumInfo& r) {
  return Json{{"name", r.name}, {"schema", r.schema}, {"labels", r.labels}};
}

Json to_json(const ExtensionInfo& r) {
  return Json{{"name", r.name},
              {"schema", r.schema},
              {"version", r.version},
              {"comment", nullable(r.comment)}};
}

Json to_json(const HypertableInfo& r) {
  return Json{{"name", r.name},
              {"schema", r.schema},
              {"num_dimensions", r.num_dimensions},
              {"compression_enabled", r.compression_enabled},
              {"num_chunks", r.num_chunks},
              {"total_size_bytes", nullable(r.total_size_bytes)}};
}

Json to_json(const HypertableListResponse& r) {
  // reason is null when none was given, and an empty items list still goes out as an array.
  return Json{{"available", r.available},
              {"reason", nullable(r.reason)},
              {"items", to_json_array(r.items)}};
}

}  // namespace marovent
