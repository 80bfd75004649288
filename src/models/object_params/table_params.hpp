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

// One column of a table form: also the column list of the PostgreSQL rebuild.
struct TableColumn {
  std::string name;
  std::string type;  // SQL text, trimmed and checked before use
  bool nullable = true;
  std::optional<std::string> default_value;  // key "default": SQL text
  bool is_pk = false;
  std::optional<bool> unique;

  static auto fields() {
    return record("TableColumn", field("name", &TableColumn::name),
                  field("type", &TableColumn::type), field("nullable", &TableColumn::nullable),
                  field("default", &TableColumn::default_value),
                  field("is_pk", &TableColumn::is_pk), field("unique", &TableColumn::unique));
  }
};

struct TableForeignKey : ForeignKeyFields {
  static auto fields() { return fields_as<TableForeignKey>("TableForeignKey"); }
};

struct TableCreate {
  std::vector<TableColumn> columns;
  std::optional<std::string> tablespace;
  std::vector<TableForeignKey> foreign_keys;  // absent: none; null is refused
  static auto fields() {
    return record("Create", field("columns", &TableCreate::columns),
                  field("tablespace", &TableCreate::tablespace),
                  field("foreign_keys", &TableCreate::foreign_keys).may_be_absent());
  }
};

struct TableEdit {
  std::vector<TableColumn> columns;      // as they are to be
  std::vector<TableColumn> old_columns;  // as the form found them
  static auto fields() {
    return record("Edit", field("columns", &TableEdit::columns),
                  field("old_columns", &TableEdit::old_columns));
  }
};

struct TableOptions {
  std::optional<std::string> tablespace;
  std::optional<std::string> rls;  // "enable", "force" or "disable"
  static auto fields() {
    return record("Options", field("tablespace", &TableOptions::tablespace),
                  field("rls", &TableOptions::rls));
  }
};

struct TableDrop {
  // With CASCADE: what depends on the table goes with it (the user was shown the list).
  bool cascade = false;
  static auto fields() {
    return record("Drop", field("cascade", &TableDrop::cascade).may_be_absent());
  }
};

struct TableAction {
  std::variant<TableCreate, TableEdit, TableOptions, TableDrop> value;
  static auto variants() {
    return tagged_union("TableAction", "op", &TableAction::value,
                        alternative<TableCreate>("create"), alternative<TableEdit>("edit"),
                        alternative<TableOptions>("options"), alternative<TableDrop>("drop"));
  }
};

struct TableParams {
  std::string schema;
  std::string name;
  TableAction action;
  static auto fields() {
    return record("TableParams", field("schema", &TableParams::schema),
                  field("name", &TableParams::name), field("action", &TableParams::action));
  }
  static Result<TableParams> read(const Json& value);
};

}  // namespace marovent
