/*
 * Checks what get_roles and get_role_privileges report about the fixture database's roles. The
 * first test reads the full role list and looks up single roles in it by name; the others ask for
 * one role's privileges and examine the entries, their order and the errors. Expected values come
 * from the fixture's grants, except in one test that has the server compute the list of routines
 * from its own catalog. The tests only read, so they do not depend on each other's order.
 */
#include <gtest/gtest.h>

#include <fmt/ranges.h>

#include <algorithm>

#include "inspection_app.hpp"

namespace marovent {
namespace {

class PgRoles : public PgInspectionTest {
 protected:
  // Returns a copy of the entry. A missing role is recorded as a failure and gives a null Json, so
  // the caller's comparison runs on without a crash.
  Json role(const Json& roles, const std::string& name) {
    for (const auto& r : roles)
      if (r["name"] == name) return r;
    ADD_FAILURE() << name << " not listed in " << roles;
    return Json();
  }
  // Leaves the result unopened, so that tests can look at either the entries or the error.
  Result<Json> privileges(const std::string& name) {
    return call("get_role_privileges", args({{"role", name}}));
  }
};

TEST_F(PgRoles, RolesWithTheirAttributesAndMemberships) {
  Json roles = ok("get_roles", args({}));
  std::vector<std::string> names;
  for (const auto& r : roles) names.push_back(r["name"]);
  // std::string compares by bytes, so capitals come before small letters: "Alice" sorts before
  // "insp_reader".
  EXPECT_TRUE(std::ranges::is_sorted(names)) << roles;
  // The predefined roles are left out; the pattern is case-sensitive.
  for (const auto& n : names) EXPECT_FALSE(n.starts_with("pg_")) << n;
  // This name is kept because its prefix is in capitals. Its expiry is the text "infinity",
  // distinct from the null of a role with no expiry set, such as insp_reader below.
  EXPECT_EQ(role(roles, "PG_xinsp")["valid_until"], "infinity");
  // The whole object is compared, so an added, missing or renamed field fails as well.
  EXPECT_EQ(role(roles, "insp_reader"), (Json{{"name", "insp_reader"},
                                              {"superuser", false},
                                              {"inherit", true},
                                              {"create_db", false},
                                              {"create_role", false},
                                              {"can_login", true},
                                              {"replication", false},
                                              {"bypass_rls", false},
                                              {"connection_limit", 3},
                                              {"valid_until", nullptr},
                                              {"memberships", Json::array()}}));
  Json admin_role = role(roles, server.user);
  EXPECT_TRUE(admin_role["superuser"]);
  // PostgreSQL's value for no connection limit.
  EXPECT_EQ(admin_role["connection_limit"], -1);
  // Members whose names need quoting keep their memberships, all names plain.
  EXPECT_EQ(role(roles, "Alice")["memberships"], (Json{{{"role", "Group A"},
                                                        {"member", "Alice"},
                                                        {"grantor", server.user},
                                                        {"admin_option", false}}}));
  EXPECT_EQ(role(roles, "We\"ird")["memberships"], (Json{{{"role", "Group A"},
                                                          {"member", "We\"ird"},
                                                          {"grantor", server.user},
                                                          {"admin_option", true}}}));
  // Memberships are listed on the member, not on the group: Alice and We"ird both belong to this
  // role, yet its own list is empty.
  EXPECT_EQ(role(roles, "Group A")["memberships"], Json::array());
}

TEST_F(PgRoles, PrivilegesOfEveryClassInClassOrder) {
  auto entries = privileges("insp_reader");
  ASSERT_TRUE(entries) << entries.error();
  // Two tables, one sequence, two routines, one schema and one database. The test must stop on any
  // other count, because the entries are read by index from here on.
  ASSERT_EQ(entries->size(), 7u) << *entries;
  // Privileges on some columns are held on their table, with the columns named, after the
  // table's own (in the order the server gives those).
  auto held = [](Json entry) {
    // Splits an entry into its other fields and its privilege list, so the fields can be compared
    // exactly and the list sorted first. The entry is a copy; the reply stays as it was.
    std::vector<std::string> privileges = entry["privileges"];
    entry.erase("privileges");
    return std::pair{entry, privileges};
  };
  auto [lines, on_lines] = held((*entries)[0]);
  EXPECT_EQ(
      lines,
      (Json{
          {"object_class", "table"}, {"schema", "insp"}, {"name", "lines"}, {"grantable", false}}));
  std::ranges::sort(on_lines);
  EXPECT_EQ(on_lines, (std::vector<std::string>{"SELECT (order_id)", "UPDATE (order_id, qty)"}));
  // SELECT plain and INSERT with grant option: one entry, grantable.
  auto [orders, on_orders] = held((*entries)[1]);
  EXPECT_EQ(
      orders,
      (Json{
          {"object_class", "table"}, {"schema", "insp"}, {"name", "orders"}, {"grantable", true}}));
  // Guards the index and the pop_back() below.
  ASSERT_EQ(on_orders.size(), 3u);
  // The column privilege must be last, after the table's own two. It is then removed, and only
  // those two are sorted, since their order is left to the server.
  EXPECT_EQ(on_orders[2], "REFERENCES (code)");
  on_orders.pop_back();
  std::ranges::sort(on_orders);
  EXPECT_EQ(on_orders, (std::vector<std::string>{"INSERT", "SELECT"}));
  EXPECT_EQ((*entries)[2], (Json{{"object_class", "sequence"},
                                 {"schema", "insp"},
                                 {"name", "cycling_seq"},
                                 {"privileges", {"USAGE"}},
                                 {"grantable", false}}));
  // One entry per overload granted, named by its signature; f() was not granted.
  EXPECT_EQ((*entries)[3], (Json{{"object_class", "routine"},
                                 {"schema", "insp"},
                                 {"name", "f(integer)"},
                                 {"privileges", {"EXECUTE"}},
                                 {"grantable", false}}));
  EXPECT_EQ((*entries)[4], (Json{{"object_class", "routine"},
                                 {"schema", "insp"},
                                 {"name", "f(text)"},
                                 {"privileges", {"EXECUTE"}},
                                 {"grantable", false}}));
  // A schema belongs to no schema, so that field is null and the name identifies it; the same
  // holds for the database below.
  EXPECT_EQ((*entries)[5], (Json{{"object_class", "schema"},
                                 {"schema", nullptr},
                                 {"name", "insp"},
                                 {"privileges", {"USAGE"}},
                                 {"grantable", false}}));
  // Not template1, though it was granted too.
  EXPECT_EQ((*entries)[6], (Json{{"object_class", "database"},
                                 {"schema", nullptr},
                                 {"name", inspection_db()},
                                 {"privileges", {"CONNECT"}},
                                 {"grantable", false}}));
}

TEST_F(PgRoles, TheEntriesAgreeWithTheServersAccessLists) {
  // The owner holds EXECUTE on the routines it owns by default, with grant option, as the
  // information schema and psql's \df+ read the access list.
  auto entries = privileges(server.user);
  ASSERT_TRUE(entries) << entries.error();
  std::vector<std::string> routines;
  // Limited to the schema insp, because the query below lists only that schema's routines.
  for (const auto& e : *entries)
    if (e["object_class"] == "routine" && e["schema"] == "insp") {
      EXPECT_EQ(e["privileges"], Json{"EXECUTE"}) << e;
      EXPECT_EQ(e["grantable"], true) << e;
      routines.push_back(e["name"]);
    }
  // Builds each signature as name plus argument types, such as f(integer), and orders by name and
  // then signature. The joined strings are compared, so the reply must match in order as well as
  // in content.
  EXPECT_EQ(scalar("SELECT string_agg(signature, ',' ORDER BY proname, signature) FROM (SELECT "
                   "proname, proname || '(' || pg_get_function_identity_arguments(oid) || ')' AS "
                   "signature FROM pg_proc WHERE pronamespace = 'insp'::regnamespace) r"),
            fmt::format("{}", fmt::join(routines, ",")));
}

TEST_F(PgRoles, RoleNamesAreCheckedThenComparedAsGiven) {
  // An unknown role gives an empty list, not an error. An error would turn into null here, which
  // is not equal to an empty array, so the two cannot be confused.
  EXPECT_EQ(privileges("nobody_at_all").value_or(Json()), Json::array());
  // A trailing space is part of the name.
  EXPECT_EQ(privileges("insp_reader ").value_or(Json()), Json::array());
  // An existing role with no privileges also gives an empty list, and a space inside the name is
  // accepted.
  EXPECT_EQ(privileges("Group A").value_or(Json()), Json::array());
  EXPECT_EQ(failure(privileges("")), "Name must not be empty");
  // A name made only of white space counts as empty, although a trailing space after other text is
  // kept.
  EXPECT_EQ(failure(privileges(" \t")), "Name must not be empty");
  // Only the two dashes are reported; the single quote in the same name is not.
  EXPECT_EQ(failure(privileges("a'b--c")), "Name contains forbidden character(s): --");
  EXPECT_EQ(failure(privileges("We\"ird")), "Name contains forbidden character(s): \"");
  // The connection is looked up first.
  EXPECT_EQ(failure(call("get_role_privileges", {{"connectionId", "nope"}, {"role", "a;b"}})),
            "Connection not found");
}

}  // namespace
}  // namespace marovent
