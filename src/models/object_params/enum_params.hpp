/*
 * Describes a request to create, change or drop a PostgreSQL enum type, as read from JSON.
 * EnumParams names the type, and the "op" text of its action selects the struct that holds the
 * rest. Renaming the type and renaming one of its labels are separate actions with separate
 * structs.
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

// Labels are as typed, unquoted; the builder trims and quotes them.
struct EnumCreate {
  std::vector<std::string> labels;
  static auto fields() { return record("Create", field("labels", &EnumCreate::labels)); }
};

struct EnumRenameType {
  std::string new_name;  // bare, in the same schema
  static auto fields() {
    return record("RenameType", field("new_name", &EnumRenameType::new_name));
  }
};

struct EnumAddValue {
  std::string value;
  bool if_not_exists = false;
  // PostgreSQL's ADD VALUE takes at most one of BEFORE and AFTER, each naming an existing label;
  // with neither, the new label goes last in the sort order.
  std::optional<std::string> before;
  std::optional<std::string> after;
  static auto fields() {
    // Only if_not_exists needs may_be_absent, and it then stays false; before and after are
    // optionals, so a missing key already reads as no value.
    return record("AddValue", field("value", &EnumAddValue::value),
                  field("if_not_exists", &EnumAddValue::if_not_exists).may_be_absent(),
                  field("before", &EnumAddValue::before), field("after", &EnumAddValue::after));
  }
};

struct EnumRenameValue {
  std::string from;
  std::string to;
  static auto fields() {
    return record("RenameValue", field("from", &EnumRenameValue::from),
                  field("to", &EnumRenameValue::to));
  }
};

// Drops the whole type, so it has no label to name; PostgreSQL has no statement that removes a
// single label.
struct EnumDrop {
  static auto fields() { return no_fields<EnumDrop>("Drop"); }
};

// A variant starts out as its first alternative, so an EnumAction that was never read holds an
// EnumCreate with no labels, not an empty state. Reordering the alternatives would change that
// default.
struct EnumAction {
  std::variant<EnumCreate, EnumRenameType, EnumAddValue, EnumRenameValue, EnumDrop> value;
  static auto variants() {
    return tagged_union(
        "EnumAction", "op", &EnumAction::value, alternative<EnumCreate>("create"),
        alternative<EnumRenameType>("rename_type"), alternative<EnumAddValue>("add_value"),
        alternative<EnumRenameValue>("rename_value"), alternative<EnumDrop>("drop"));
  }
};

struct EnumParams {
  std::string schema;
  std::string name;
  EnumAction action;
  static auto fields() {
    return record("EnumParams", field("schema", &EnumParams::schema),
                  field("name", &EnumParams::name), field("action", &EnumParams::action));
  }
  static Result<EnumParams> read(const Json& value);
};

}  // namespace marovent
