#include <gtest/gtest.h>

#include <algorithm>

#include "inspection_app.hpp"

namespace marovent {
namespace {

class PgRoles : public PgInspectionTest {
 protected:
  Json role(const Json& roles, const std::string& name) {
    for (const auto& r : roles)
      if (r["name"] == name) return r;
    ADD_FAILURE() << name << " not listed in " << roles;
    return Json();
  }
  Result<Json> privileges(const std::string& name) {
    return call("get_role_privileges", args({{"role", name}}));
  }
};

TEST_F(PgRoles, RolesWithTheirAttributesAndMemberships) {
  Json roles = ok("get_roles", args({}));
  std::vector<std::string> names;
  for (const auto& r : roles) names.push_back(r["name"]);
  EXPECT_TRUE(std::ranges::is_sorted(names)) << roles;
  // The predefined roles are left out; the pattern is case-sensitive.
  for (const auto& n : names) EXPECT_FALSE(n.starts_with("pg_")) << n;
  EXPECT_EQ(role(roles, "PG_xinsp")["valid_until"], "infinity");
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
  EXPECT_EQ(role(roles, "Group A")["memberships"], Json::array());
}

TEST_F(PgRoles, PrivilegesOfEveryClassInClassOrder) {
  auto entries = privileges("insp_reader");
  ASSERT_TRUE(entries) << entries.error();
  ASSERT_EQ(entries->size(), 5u) << *entries;
  // SELECT plain and INSERT with grant option: one entry, grantable.
  Json table = (*entries)[0];
  std::vector<std::string> held = table["privileges"];
  std::ranges::sort(held);
  EXPECT_EQ(held, (std::vector<std::string>{"INSERT", "SELECT"}));
  table.erase("privileges");
  EXPECT_EQ(
      table,
      (Json{
          {"object_class", "table"}, {"schema", "insp"}, {"name", "orders"}, {"grantable", true}}));
  EXPECT_EQ((*entries)[1], (Json{{"object_class", "sequence"},
                                 {"schema", "insp"},
                                 {"name", "cycling_seq"},
                                 {"privileges", {"USAGE"}},
                                 {"grantable", false}}));
  // The two overloads of f fold into one entry.
  EXPECT_EQ((*entries)[2], (Json{{"object_class", "routine"},
                                 {"schema", "insp"},
                                 {"name", "f"},
                                 {"privileges", {"EXECUTE", "EXECUTE"}},
                                 {"grantable", false}}));
  EXPECT_EQ((*entries)[3], (Json{{"object_class", "schema"},
                                 {"schema", nullptr},
                                 {"name", "insp"},
                                 {"privileges", {"USAGE"}},
                                 {"grantable", false}}));
  // Not template1, though it was granted too.
  EXPECT_EQ((*entries)[4], (Json{{"object_class", "database"},
                                 {"schema", nullptr},
                                 {"name", inspection_db()},
                                 {"privileges", {"CONNECT"}},
                                 {"grantable", false}}));
}

TEST_F(PgRoles, RoleNamesAreCheckedThenComparedAsGiven) {
  EXPECT_EQ(privileges("nobody_at_all").value_or(Json()), Json::array());
  // A trailing space is part of the name.
  EXPECT_EQ(privileges("insp_reader ").value_or(Json()), Json::array());
  EXPECT_EQ(privileges("Group A").value_or(Json()), Json::array());
  EXPECT_EQ(failure(privileges("")), "Name must not be empty");
  EXPECT_EQ(failure(privileges(" \t")), "Name must not be empty");
  EXPECT_EQ(failure(privileges("a'b--c")), "Name contains forbidden character(s): --");
  EXPECT_EQ(failure(privileges("We\"ird")), "Name contains forbidden character(s): \"");
  // The connection is looked up first.
  EXPECT_EQ(failure(call("get_role_privileges", {{"connectionId", "nope"}, {"role", "a;b"}})),
            "Connection not found");
}

}  // namespace
}  // namespace marovent
