/*
 * Checks how the object commands answer on a MySQL connection: the ones meant for PostgreSQL
 * refuse with a fixed text, the object search returns an empty list, and the DDL of a table is the
 * text the table command gives. Each call goes through the application's command layer to the
 * connection named "my".
 */
#include <gtest/gtest.h>

#include "../mysql/schema_app.hpp"

namespace marovent {
namespace {

class MySqlObjectCommands : public MySqlSchemaTest {
 protected:
  // A call that succeeds by mistake comes back as "replied" plus its JSON, so the comparison fails
  // and shows the reply. The arguments are a copy, so adding the connection leaves the caller's
  // table of cases unchanged.
  std::string failure(const std::string& name, Json args) {
    args["connectionId"] = "my";
    auto r = call(name, args);
    return r ? "replied " + r->dump() : r.error();
  }
};

TEST_F(MySqlObjectCommands, EachCommandRefusesWithItsTextAndSearchFindsNothing) {
  // The object type "Table" in mixed case is refused, although the next test has "table" and
  // "TABLE" served.
  const std::pair<const char*, Json> refusals[] = {
      {"run_maintenance", {{"schema", kSchema}, {"table", "items"}, {"action", "vacuum"}}},
      {"get_tablespaces", Json::object()},
      {"get_role_privileges", {{"role", "r"}}},
      {"get_roles", Json::object()},
      {"get_available_extensions", Json::object()},
      {"get_object_dependencies", {{"schema", kSchema}, {"objectType", "role"}, {"name", "x"}}},
      {"get_object_ddl", {{"schema", kSchema}, {"objectType", "Table"}, {"name", "items"}}},
      {"drop_schema", {{"name", "s"}, {"cascade", false}}},
      {"rename_schema", {{"oldName", "s"}, {"newName", "u"}}},
      {"create_schema", {{"name", "marovent_never_made"}}},
  };
  // Matched to the calls above by position, so a new call needs its text at the same index; the
  // loop counts the calls, not the texts.
  const char* texts[] = {"Maintenance is PostgreSQL-only", "Tablespaces are PostgreSQL-only",
                         "Privileges are PostgreSQL-only", "Roles are PostgreSQL-only",
                         "Extensions are PostgreSQL-only", "Dependencies are PostgreSQL-only",
                         "Copy-as-DDL is PostgreSQL-only", "Schema CRUD is PostgreSQL-only",
                         "Schema CRUD is PostgreSQL-only", "Schema CRUD is PostgreSQL-only"};
  for (std::size_t i = 0; i < std::size(refusals); ++i)
    EXPECT_EQ(failure(refusals[i].first, refusals[i].second), texts[i]) << refusals[i].first;
  EXPECT_EQ(ok("search_objects", {{"connectionId", "my"}, {"schema", kSchema}, {"query", ""}}),
            Json::array());
  // Nothing was sent: no database of that name was made.
  EXPECT_EQ(run({"USE marovent_never_made"}).empty(), false);
}

TEST_F(MySqlObjectCommands, TablesAreServedByTheTableRoutine) {
  // The reference text: the object command must return exactly this for both spellings of the
  // type.
  auto routine =
      call("get_table_ddl", {{"connectionId", "my"}, {"schema", kSchema}, {"table", "items"}});
  ASSERT_TRUE(routine) << routine.error();
  EXPECT_TRUE(routine->get<std::string>().starts_with("CREATE TABLE `items`")) << *routine;
  for (const char* kind : {"table", "TABLE"})
    EXPECT_EQ(
        ok("get_object_ddl",
           {{"connectionId", "my"}, {"schema", kSchema}, {"objectType", kind}, {"name", "items"}}),
        *routine)
        << kind;
}

}  // namespace
}  // namespace marovent
