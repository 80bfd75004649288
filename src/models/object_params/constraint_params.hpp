/*
 * Describes a request to add or drop one table constraint, as it arrives in JSON. ConstraintParams
 * says where the constraint lives and what it is called, and its action holds one of several
 * alternatives, picked by the "op" text. The static fields() and variants() functions map JSON
 * keys and tags to members, and the reader behind ConstraintParams::read follows them.
 */
#pragma once

#include <string>
#include <variant>
#include <vector>

#include "models/object_params/shared_fields.hpp"
#include "util/json.hpp"
#include "util/result.hpp"
#include "util/tagged_union_reader.hpp"

namespace marovent {

struct ConstraintCheck {
  std::string expression;
  static auto fields() {
    return record("Check", field("expression", &ConstraintCheck::expression));
  }
};

struct ConstraintUnique {
  std::vector<std::string> columns;
  static auto fields() { return record("Unique", field("columns", &ConstraintUnique::columns)); }
};

struct ConstraintPrimaryKey {
  std::vector<std::string> columns;
  static auto fields() {
    return record("PrimaryKey", field("columns", &ConstraintPrimaryKey::columns));
  }
};

// The members come from ForeignKeyFields, and fields_as lists them as belonging to this type, so a
// change to the shared base changes this action too.
struct ConstraintForeignKey : ForeignKeyFields {
  static auto fields() { return fields_as<ConstraintForeignKey>("ForeignKey"); }
};

// Carries no data because the constraint to drop is already named by the enclosing
// ConstraintParams.
struct ConstraintDrop {
  static auto fields() { return no_fields<ConstraintDrop>("Drop"); }
};

struct ConstraintAction {
  std::variant<ConstraintCheck, ConstraintUnique, ConstraintPrimaryKey, ConstraintForeignKey,
               ConstraintDrop>
      value;
  // The lower-case tags here are what "op" holds, not the record names such as "PrimaryKey":
  // "primary_key" selects ConstraintPrimaryKey. A new kind needs both a type in the variant and a
  // tag in this list.
  static auto variants() {
    return tagged_union(
        "ConstraintAction", "op", &ConstraintAction::value, alternative<ConstraintCheck>("check"),
        alternative<ConstraintUnique>("unique"), alternative<ConstraintPrimaryKey>("primary_key"),
        alternative<ConstraintForeignKey>("foreign_key"), alternative<ConstraintDrop>("drop"));
  }
};

struct ConstraintParams {
  std::string schema;
  std::string table;
  std::string name;  // a foreign key's may be blank: the server names it
  ConstraintAction action;
  static auto fields() {
    return record("ConstraintParams", field("schema", &ConstraintParams::schema),
                  field("table", &ConstraintParams::table), field("name", &ConstraintParams::name),
                  field("action", &ConstraintParams::action));
  }
  static Result<ConstraintParams> read(const Json& value);
};

}  // namespace marovent
