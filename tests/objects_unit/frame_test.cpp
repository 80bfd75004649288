/*
 * Fixes which refusal an object command gives when several would apply, without needing a
 * PostgreSQL server. Argument errors come first, then the name check of the schema commands, then
 * the connection lookup, then the engine check. The list from object_commands drives both the test
 * of connections that are not open and the SQLite test, so a command added there is tried against
 * both, and it needs a refusal text or a special case in the SQLite test.
 */
#include <gtest/gtest.h>

#include "../support/live_app.hpp"
#include "../support/sqlite_probe.hpp"

namespace marovent {
namespace {

// Every object command, with the arguments it needs besides the connection.
std::vector<std::pair<std::string, Json>> object_commands() {
  // The schema commands need acceptable names here, because a bad name would be reported before
  // the missing connection. The DDL entry asks for a view because a table would be served for
  // SQLite.
  return {
      {"run_maintenance", {{"schema", "s"}, {"table", "t"}, {"action", "vacuum"}}},
      {"get_tablespaces", Json::object()},
      {"get_role_privileges", {{"role", "r"}}},
      {"get_roles", Json::object()},
      {"get_available_extensions", Json::object()},
      {"get_object_dependencies", {{"schema", "main"}, {"objectType", "view"}, {"name", "t"}}},
      {"get_object_ddl", {{"schema", "main"}, {"objectType", "view"}, {"name", "t"}}},
      {"search_objects", {{"schema", "main"}, {"query", "t"}}},
      {"drop_schema", {{"name", "s"}, {"cascade", false}}},
      {"rename_schema", {{"oldName", "s"}, {"newName", "u"}}},
      {"create_schema", {{"name", "s"}}},
  };
}

class ObjectFrame : public LiveAppTest {
 protected:
  // The arguments are taken by value, so adding the id leaves the caller's entry unchanged for the
  // next id.
  Json with_id(Json args, const std::string& id) {
    args["connectionId"] = id;
    return args;
  }
  // An unexpected success comes back as "replied " and the JSON, so the comparison with an error
  // text fails and shows what the command returned.
  std::string failure(const std::string& name, const Json& args) {
    auto r = call(name, args);
    return r ? "replied " + r->dump() : r.error();
  }
};

TEST_F(ObjectFrame, ConnectionsNotOpenAreNotFound) {
  // One id that was never stored, followed by three connections that are saved but not opened.
  // Both situations must give the same error.
  std::vector<std::string> ids{"nope"};
  // Port 0 means that the input carries no port at all, as for SQLite, whose host is a file path.
  const std::pair<const char*, int> saved[] = {
      {"sqlite", 0}, {"mariadb", 3306}, {"postgresql", 5432}};
  for (const auto& [engine, port] : saved) {
    Json input{{"name", engine}, {"db_type", engine}, {"host", "h"}, {"tag_ids", Json::array()}};
    if (port) input["port"] = port;
    ids.push_back(ok("create_connection", {{"input", input}})["id"]);
  }
  // Four ids times eleven commands make 44 calls.
  for (const auto& id : ids)
    for (const auto& [command, args] : object_commands())
      EXPECT_EQ(failure(command, with_id(args, id)), "Connection not found") << command;
  // The table routine's own text, which is the same.
  EXPECT_EQ(failure("get_object_ddl",
                    with_id({{"schema", "main"}, {"objectType", "TABLE"}, {"name", "t"}}, "nope")),
            failure("get_table_ddl", with_id({{"schema", "main"}, {"table", "t"}}, "nope")));
}

TEST_F(ObjectFrame, NamesOfSchemaCommandsAreCheckedBeforeTheLookup) {
  // The id is unknown throughout this test, so a lookup made first would answer "Connection not
  // found" in place of the name error.
  EXPECT_EQ(failure("drop_schema", {{"connectionId", "nope"}, {"name", "a;b"}, {"cascade", true}}),
            "Name contains forbidden character(s): ;");
  // The single quote passes the check; only the two dashes are reported.
  EXPECT_EQ(failure("create_schema", {{"connectionId", "nope"}, {"name", "it's--"}}),
            "Name contains forbidden character(s): --");
  // The name is a space, a tab and the UTF-8 bytes of U+2003, an em space. A name made of blanks
  // alone counts as empty, and blanks are not limited to ASCII.
  EXPECT_EQ(failure("create_schema", {{"connectionId", "nope"}, {"name", " \t\xE2\x80\x83"}}),
            "Name must not be empty");
  // Both names are bad and the old one is reported. In the next call the old name is good, so the
  // new one's error appears.
  EXPECT_EQ(
      failure("rename_schema", {{"connectionId", "nope"}, {"oldName", "a/*"}, {"newName", "b\\"}}),
      "Name contains forbidden character(s): /*");
  EXPECT_EQ(
      failure("rename_schema", {{"connectionId", "nope"}, {"oldName", "a"}, {"newName", "b\\"}}),
      "Name contains forbidden character(s): \\");
  // Maintenance and privileges check theirs after the lookup.
  EXPECT_EQ(
      failure("run_maintenance",
              {{"connectionId", "nope"}, {"schema", "s"}, {"table", "a\"b"}, {"action", "x"}}),
      "Connection not found");
  // A missing or mistyped argument is the bridge's error, before anything else.
  EXPECT_NE(
      failure("drop_schema", {{"connectionId", "nope"}, {"name", "a;b"}, {"cascade", "true"}}),
      "Name contains forbidden character(s): ;");
}

TEST_F(ObjectFrame, SqliteIsRefusedWithEachCommandsText) {
  const auto file = dir.path() / "data.db";
  // The table is created before the connection opens, so the count at the end of the test can show
  // that no command added or removed anything.
  SqliteProbe(file, true).exec("CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT)");
  connect("db", {{"db_type", "sqlite"}, {"host", file.string()}});
  // There is no entry for search_objects, which succeeds on SQLite with an empty list. For any
  // other command missing here, at() throws and the test fails.
  const std::map<std::string, std::string> refusals{
      {"run_maintenance", "Maintenance is PostgreSQL-only"},
      {"get_tablespaces", "Tablespaces are PostgreSQL-only"},
      {"get_role_privileges", "Privileges are PostgreSQL-only"},
      {"get_roles", "Roles are PostgreSQL-only"},
      {"get_available_extensions", "Extensions are PostgreSQL-only"},
      {"get_object_dependencies", "Dependencies are PostgreSQL-only"},
      {"get_object_ddl", "Copy-as-DDL is PostgreSQL-only"},
      {"drop_schema", "Schema CRUD is PostgreSQL-only"},
      {"rename_schema", "Schema CRUD is PostgreSQL-only"},
      {"create_schema", "Schema CRUD is PostgreSQL-only"},
  };
  for (const auto& [command, args] : object_commands()) {
    if (command == "search_objects") {
      EXPECT_EQ(ok(command, with_id(args, "db")), Json::array());
      continue;
    }
    EXPECT_EQ(failure(command, with_id(args, "db")), refusals.at(command)) << command;
  }
  // Even a bad name or kind: the engine comes first.
  EXPECT_EQ(failure("run_maintenance",
                    {{"connectionId", "db"}, {"schema", "a;"}, {"table", "t"}, {"action", "x"}}),
            "Maintenance is PostgreSQL-only");
  // The kind is not matched in every spelling: "Table" is refused like an unknown kind, while
  // "table" and "TABLE" are served below.
  for (const char* kind : {"Table", "role"})
    EXPECT_EQ(
        failure("get_object_ddl",
                {{"connectionId", "db"}, {"schema", "main"}, {"objectType", kind}, {"name", "t"}}),
        "Copy-as-DDL is PostgreSQL-only");
  // A table, spelled as the search and the explorer spell it, is served for SQLite too.
  for (const char* kind : {"table", "TABLE"})
    EXPECT_EQ(ok("get_object_ddl",
                 {{"connectionId", "db"}, {"schema", "main"}, {"objectType", kind}, {"name", "t"}}),
              "CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT)");
  // Nothing ran: the file holds its one table.
  EXPECT_EQ(SqliteProbe(file).rows("SELECT count(*) FROM sqlite_master")[0][0], "1");
}

}  // namespace
}  // namespace marovent
