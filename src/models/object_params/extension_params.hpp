/*
 * Describes a request to install, move or drop a PostgreSQL extension, as read from JSON.
 * ExtensionParams carries the name and schema common to the actions, and the "op" text selects the
 * alternative with the remaining data.
 */
#pragma once

#include <optional>
#include <string>
#include <variant>

#include "models/object_params/shared_fields.hpp"
#include "util/json.hpp"
#include "util/result.hpp"
#include "util/tagged_union_reader.hpp"

namespace marovent {

struct ExtensionCreate {
  std::optional<std::string> version;  // absent or null: the server's default version
  static auto fields() { return record("Create", field("version", &ExtensionCreate::version)); }
};

// The destination is kept apart from ExtensionParams::schema, which does not say where to move.
// PostgreSQL accepts such a move only for a relocatable extension.
struct ExtensionSetSchema {
  std::string new_schema;
  static auto fields() {
    return record("SetSchema", field("new_schema", &ExtensionSetSchema::new_schema));
  }
};

struct ExtensionDrop {
  static auto fields() { return no_fields<ExtensionDrop>("Drop"); }
};

struct ExtensionAction {
  std::variant<ExtensionCreate, ExtensionSetSchema, ExtensionDrop> value;
  // The tag "set_schema" selects ExtensionSetSchema. A type added to the variant cannot be chosen
  // from JSON until it has a tag here.
  static auto variants() {
    return tagged_union(
        "ExtensionAction", "op", &ExtensionAction::value, alternative<ExtensionCreate>("create"),
        alternative<ExtensionSetSchema>("set_schema"), alternative<ExtensionDrop>("drop"));
  }
};

// An extension belongs to no schema; `schema` is where "create" puts its objects.
struct ExtensionParams {
  std::string schema;
  std::string name;
  ExtensionAction action;
  static auto fields() {
    return record("ExtensionParams", field("schema", &ExtensionParams::schema),
                  field("name", &ExtensionParams::name), field("action", &ExtensionParams::action));
  }
  static Result<ExtensionParams> read(const Json& value);
};

}  // namespace marovent
