/*
 * Describes a request to create or drop one index, as read from JSON. IndexParams identifies the
 * index and its table, while the definition itself travels only with the create alternative
 * selected by "op".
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

struct IndexCreate {
  bool unique = false;
  std::string method;                    // blank: the server's default access method
  std::vector<std::string> columns;      // key order, as picked
  std::optional<std::string> predicate;  // of a partial index, without WHERE
  // Only predicate is an optional, so its absence means an index over all rows. The method is a
  // plain string, and its "use the default" case is a blank text instead.
  static auto fields() {
    return record("Create", field("unique", &IndexCreate::unique),
                  field("method", &IndexCreate::method), field("columns", &IndexCreate::columns),
                  field("predicate", &IndexCreate::predicate));
  }
};

// Needs nothing beyond the names in IndexParams. The table is listed there for both actions,
// although PostgreSQL's DROP INDEX names only the schema and the index.
struct IndexDrop {
  static auto fields() { return no_fields<IndexDrop>("Drop"); }
};

struct IndexAction {
  std::variant<IndexCreate, IndexDrop> value;
  static auto variants() {
    return tagged_union("IndexAction", "op", &IndexAction::value,
                        alternative<IndexCreate>("create"), alternative<IndexDrop>("drop"));
  }
};

struct IndexParams {
  std::string schema;
  std::string table;
  std::string name;
  IndexAction action;
  static auto fields() {
    return record("IndexParams", field("schema", &IndexParams::schema),
                  field("table", &IndexParams::table), field("name", &IndexParams::name),
                  field("action", &IndexParams::action));
  }
  static Result<IndexParams> read(const Json& value);
};

}  // namespace marovent
