/*
 * Turns one table request into the SQLite statements that would carry it out. The request is
 * checked first: kind, action, op, the two optional lists, then the name. A create is written from
 * the request alone, while an edit or rebuild goes through change_live, which reads the table's
 * current columns and facts and hands them to the statement builder. Each successful reply is a
 * JSON array of statements.
 */
#include "commands/objects/sqlite_object_ddl.hpp"

#include <fmt/format.h>

#include "commands/objects/statements_reply.hpp"
#include "db/schema/objects/sqlite_live_columns.hpp"
#include "db/schema/objects/sqlite_table_facts.hpp"
#include "db/schema/objects/sqlite_table_sql.hpp"
#include "models/object_params/table_params.hpp"

namespace marovent::commands {
namespace {

// Gives nullptr when the value is not an object or lacks the key; a key holding null still gives a
// pointer. The pointer leads into the value passed in, so it is usable only as long as that value
// lives.
const Json* member(const Json& value, const char* key) {
  if (!value.is_object()) return nullptr;
  auto it = value.find(key);
  return it == value.end() ? nullptr : &*it;
}

// A list member of the action: absent is empty, anything else is read (null included, which
// the reader refuses as a wrong type).
template <class T, class Read>
Result<std::vector<T>> optional_list(const Json& action, const char* key, Read&& read) {
  const Json* value = member(action, key);
  if (!value) return std::vector<T>();
  return read(*value);
}

Result<std::vector<ForeignKeyFields>> read_keys(const Json& value) {
  // Parsed as TableForeignKey, the request's form, then converted one by one to the type the
  // statement builders take.
  auto keys = read_json<std::vector<TableForeignKey>>(value);
  if (!keys) return fail(std::move(keys.error()));
  return std::vector<ForeignKeyFields>(keys->begin(), keys->end());
}

// An edit or rebuild reads the table as it is now, then writes the change from it.
template <class Build>
Result<Json> change_live(db::SqliteConnection& db, const std::string& name, Build&& build) {
  auto live = db::sqlite_live_columns(db, name);
  if (!live) return fail(std::move(live.error()));
  auto facts = db::sqlite_table_facts(db, name);
  if (!facts) return fail(std::move(facts.error()));
  return statements_reply(build(*live, *facts));
}

}  // namespace

Result<Json> sqlite_object_ddl(db::SqliteConnection& db, const std::string& kind,
                               const Json& params) {
  if (kind != "table")
    return fail(fmt::format("Only table changes are supported on SQLite (kind {})", kind));
  const Json* action = member(params, "action");
  if (!action) return fail("missing action");
  const Json* op = member(*action, "op");
  if (!op || !op->is_string()) return fail("missing op");
  // Both lists are read before the op is compared, so a malformed list is reported even when the
  // op is unknown.
  auto columns = optional_list<SqliteColumn>(*action, "columns", SqliteColumn::read_list);
  if (!columns) return fail(std::move(columns.error()));
  auto keys = optional_list<ForeignKeyFields>(*action, "foreign_keys", read_keys);
  if (!keys) return fail(std::move(keys.error()));
  const Json* name_value = member(params, "name");
  if (!name_value || !name_value->is_string()) return fail("missing name");
  const auto name = name_value->get<std::string>();

  const auto& text = op->get_ref<const std::string&>();
  if (text == "create") {
    auto statement = db::sqlite_create_table_sql(name, *columns, *keys);
    if (!statement) return fail(std::move(statement.error()));
    // Wrapped in an array so that a create has the same reply shape as an edit or rebuild, which
    // may need several statements.
    return Json::array({std::move(*statement)});
  }
  if (text == "edit" || text == "rebuild") {
    bool edit = text == "edit";
    return change_live(db, name, [&](const auto& live, const db::SqliteTableFacts& facts) {
      db::SqliteTableChange change{facts, *keys};
      // Both builders get the same inputs: "edit" asks for the statements that turn the live
      // columns into the requested ones, "rebuild" for the script that rebuilds the table.
      return edit ? db::sqlite_column_diff_sql(name, live, *columns, change)
                  : db::sqlite_rebuild_script(name, live, *columns, change);
    });
  }
  return fail(fmt::format("unknown op {}", text));
}

}  // namespace marovent::commands
