/*
 * Describes the staged edits and how they are read from JSON. Each edit struct pairs keys with
 * members in fields(), and Change::variants() says which "type" text selects which struct. A new
 * kind needs a struct, a place in the variant and a tag in variants(). The bodies of fields() and
 * variants() stay in the header because their return types are deduced, so callers must see them.
 */
#pragma once

#include <string>
#include <variant>
#include <vector>

#include "util/json.hpp"
#include "util/record_reader.hpp"
#include "util/result.hpp"
#include "util/tagged_union_reader.hpp"

namespace marovent {

// One staged edit of the pending-changes queue, applied by execute_change. The JSON members
// (primary_key, old_data, new_data, data) stay text here; the executor parses them.

struct UpdateChange {
  std::string id, schema, table, primary_key, old_data, new_data;
  static auto fields() {
    return record(
        "Update", field("id", &UpdateChange::id), field("schema", &UpdateChange::schema),
        field("table", &UpdateChange::table), field("primary_key", &UpdateChange::primary_key),
        field("old_data", &UpdateChange::old_data), field("new_data", &UpdateChange::new_data));
  }
};

struct InsertChange {
  // One row, kept as JSON text, where BulkInsertChange keeps its rows as parsed values.
  std::string id, schema, table, data;
  static auto fields() {
    return record("Insert", field("id", &InsertChange::id), field("schema", &InsertChange::schema),
                  field("table", &InsertChange::table), field("data", &InsertChange::data));
  }
};

struct DeleteChange {
  // old_data: the row as the user saw it, which a row located by position must still hold; may
  // be left out.
  std::string id, schema, table, primary_key, old_data;
  static auto fields() {
    return record("Delete", field("id", &DeleteChange::id), field("schema", &DeleteChange::schema),
                  field("table", &DeleteChange::table),
                  field("primary_key", &DeleteChange::primary_key),
                  field("old_data", &DeleteChange::old_data).may_be_absent());
  }
};

struct AlterTableChange {
  // The rollback statement comes with the edit; it is not derived here from sql.
  std::string id, schema, table, sql, rollback_sql;
  static auto fields() {
    return record("AlterTable", field("id", &AlterTableChange::id),
                  field("schema", &AlterTableChange::schema),
                  field("table", &AlterTableChange::table), field("sql", &AlterTableChange::sql),
                  field("rollback_sql", &AlterTableChange::rollback_sql));
  }
};

struct BulkInsertChange {
  std::string id, schema, table;
  std::vector<std::string> columns;
  // A row carries no column names; columns holds them once for the whole batch. Nothing in this
  // record ties a row's length to it, so equal lengths cannot be taken for granted.
  std::vector<std::vector<Json>> rows;
  static auto fields() {
    return record(
        "BulkInsert", field("id", &BulkInsertChange::id),
        field("schema", &BulkInsertChange::schema), field("table", &BulkInsertChange::table),
        field("columns", &BulkInsertChange::columns), field("rows", &BulkInsertChange::rows));
  }
};

struct DropTableChange {
  std::string id, schema, table;
  static auto fields() {
    return record("DropTable", field("id", &DropTableChange::id),
                  field("schema", &DropTableChange::schema),
                  field("table", &DropTableChange::table));
  }
};

struct EmptyTableChange {
  // Same members as DropTableChange; the separate type lets a visitor of the variant tell emptying
  // from dropping.
  std::string id, schema, table;
  static auto fields() {
    return record("EmptyTable", field("id", &EmptyTableChange::id),
                  field("schema", &EmptyTableChange::schema),
                  field("table", &EmptyTableChange::table));
  }
};

struct DdlChange {
  // No schema or table is given: the target is known only from the statement itself.
  std::string id, sql;
  static auto fields() {
    return record("Ddl", field("id", &DdlChange::id), field("sql", &DdlChange::sql));
  }
};

struct RebuildTableChange {
  // Same members as DdlChange, told apart by the type and the tag "rebuild_table".
  std::string id, sql;
  static auto fields() {
    return record("RebuildTable", field("id", &RebuildTableChange::id),
                  field("sql", &RebuildTableChange::sql));
  }
};

struct Change {
  // UpdateChange comes first, so a default-constructed Change holds an empty update rather than no
  // edit.
  std::variant<UpdateChange, InsertChange, DeleteChange, AlterTableChange, BulkInsertChange,
               DropTableChange, EmptyTableChange, DdlChange, RebuildTableChange>
      value;

  static auto variants() {
    // The tags differ from the record names given in fields(): "alter_table" here, "AlterTable"
    // there.
    return tagged_union(
        "Change", "type", &Change::value, alternative<UpdateChange>("update"),
        alternative<InsertChange>("insert"), alternative<DeleteChange>("delete"),
        alternative<AlterTableChange>("alter_table"), alternative<BulkInsertChange>("bulk_insert"),
        alternative<DropTableChange>("drop_table"), alternative<EmptyTableChange>("empty_table"),
        alternative<DdlChange>("ddl"), alternative<RebuildTableChange>("rebuild_table"));
  }
  static Result<Change> read(const Json& value);
};

}  // namespace marovent
