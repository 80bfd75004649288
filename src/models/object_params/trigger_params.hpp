/*
 * Describes a request to create, enable, disable or drop one trigger, in structs that a JSON
 * reader fills through their field lists. TriggerParams names the schema and the trigger, and the
 * "op" key of its action picks which of the four structs ends up in the variant. The table travels
 * inside the action, as PostgreSQL trigger names are unique only within their table.
 */
#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "models/object_params/shared_fields.hpp"
#include "util/json.hpp"
#include "util/result.hpp"
#include "util/tagged_union_reader.hpp"

namespace marovent {

struct TriggerCreate {
  std::string table;
  std::string timing;               // BEFORE, AFTER or INSTEAD OF
  std::vector<std::string> events;  // INSERT, UPDATE, DELETE, TRUNCATE
  std::string orientation;          // ROW or STATEMENT
  std::string function_schema;
  std::string function_name;
  std::vector<std::string> function_args;  // written as string constants
  std::optional<std::string> when;         // the condition, without WHEN and parentheses
  static auto fields() {
    using T = TriggerCreate;
    // `when` is the one optional member here, so null or no key stands for a trigger without a
    // condition.
    return record("Create", field("table", &T::table), field("timing", &T::timing),
                  field("events", &T::events), field("orientation", &T::orientation),
                  field("function_schema", &T::function_schema),
                  field("function_name", &T::function_name),
                  field("function_args", &T::function_args), field("when", &T::when));
  }
};

// Same members as TriggerDisable and TriggerDrop; the separate type is what records the op once
// the key itself has been read.
struct TriggerEnable {
  std::string table;
  static auto fields() { return record("Enable", field("table", &TriggerEnable::table)); }
};

struct TriggerDisable {
  std::string table;
  static auto fields() { return record("Disable", field("table", &TriggerDisable::table)); }
};

struct TriggerDrop {
  std::string table;
  static auto fields() { return record("Drop", field("table", &TriggerDrop::table)); }
};

struct TriggerAction {
  std::variant<TriggerCreate, TriggerEnable, TriggerDisable, TriggerDrop> value;
  static auto variants() {
    // For example {"op": "disable", "table": "orders"} is read as a TriggerDisable whose table is
    // "orders".
    return tagged_union("TriggerAction", "op", &TriggerAction::value,
                        alternative<TriggerCreate>("create"), alternative<TriggerEnable>("enable"),
                        alternative<TriggerDisable>("disable"), alternative<TriggerDrop>("drop"));
  }
};

struct TriggerParams {
  std::string schema;
  std::string name;
  TriggerAction action;
  static auto fields() {
    return record("TriggerParams", field("schema", &TriggerParams::schema),
                  field("name", &TriggerParams::name), field("action", &TriggerParams::action));
  }
  static Result<TriggerParams> read(const Json& value);
};

}  // namespace marovent
