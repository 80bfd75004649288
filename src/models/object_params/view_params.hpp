/*
 * Describes a request to create, replace, refresh or drop a view or materialized view, in structs
 * filled from JSON through their field lists. ViewParams carries the name and kind of the view,
 * and the "op" key of its action selects the variant's struct, which holds a definition for create
 * and replace alone.
 */
#pragma once

#include <string>
#include <variant>

#include "models/object_params/shared_fields.hpp"
#include "util/json.hpp"
#include "util/result.hpp"
#include "util/tagged_union_reader.hpp"

namespace marovent {

// `definition` is the query after AS, carried verbatim.
struct ViewCreate {
  std::string definition;
  static auto fields() { return record("Create", field("definition", &ViewCreate::definition)); }
};

struct ViewReplace {
  std::string definition;
  static auto fields() { return record("Replace", field("definition", &ViewReplace::definition)); }
};

struct ViewRefresh {
  // There is no member from which the record type could be deduced, so it is named as a template
  // argument.
  static auto fields() { return no_fields<ViewRefresh>("Refresh"); }
};

struct ViewDrop {
  static auto fields() { return no_fields<ViewDrop>("Drop"); }
};

struct ViewAction {
  std::variant<ViewCreate, ViewReplace, ViewRefresh, ViewDrop> value;
  static auto variants() {
    return tagged_union("ViewAction", "op", &ViewAction::value, alternative<ViewCreate>("create"),
                        alternative<ViewReplace>("replace"), alternative<ViewRefresh>("refresh"),
                        alternative<ViewDrop>("drop"));
  }
};

struct ViewParams {
  std::string schema;
  std::string name;
  // The request states this itself: the field is not marked may_be_absent.
  bool materialized = false;
  ViewAction action;
  static auto fields() {
    return record(
        "ViewParams", field("schema", &ViewParams::schema), field("name", &ViewParams::name),
        field("materialized", &ViewParams::materialized), field("action", &ViewParams::action));
  }
  static Result<ViewParams> read(const Json& value);
};

}  // namespace marovent
