/*
 * Pins the SQL for roles and for privileges, which share the "role" kind and differ by op. Create
 * writes a full attribute list and then one GRANT per member, while edit compares against an
 * optional previous state and writes only the differences. Grant and revoke use the record's
 * action alone to name the object, the privileges and the grantee. The helpers build the JSON from
 * one set of default attributes, so each case shows only what it changes. A single bad value fails
 * the whole request, so no partial list of statements comes back.
 */
#include <gtest/gtest.h>

#include "build_case.hpp"

namespace marovent::db::object_crud {
namespace {

using testing::build;
using testing::error;
using testing::expect_cases;
using testing::Outcome;

// The attributes of a create or an edit, each overridable by a key of `extra`.
std::string attributes(const std::string& extra = "") {
  // The defaults write as little as possible: false flags and empty strings add no clause to a
  // create, which leaves just INHERIT and the connection limit.
  std::string fields = R"("login":false,"superuser":false,"createdb":false,"createrole":false,)"
                       R"("inherit":true,"replication":false,"bypassrls":false,)"
                       R"("connection_limit":-1,"valid_until":"","password":"","members":[])";
  return extra.empty() ? fields : fields + "," + extra;  // of two equal keys the last counts
}

// Here `extra` goes after the default attributes, so it can override them as well as add keys such
// as admin_members or previous.
std::string role(const std::string& op, const std::string& extra = "",
                 const std::string& name = "app") {
  return R"({"schema":"public","name":")" + name + R"(","action":{"op":")" + op + R"(",)" +
         attributes() + (extra.empty() ? "" : "," + extra) + "}}";
}

TEST(RoleStatements, CreateAndDrop) {
  // A false flag is left out of a create, except inherit, which is written either way as INHERIT
  // or NOINHERIT. The password appears as an encoded verifier, never as typed; in these tests it
  // ends with the role's name and the password's length, so "pw" for app gives app:2. An empty
  // expiry writes no clause, but one of two spaces does. Admin members count only if they are
  // members too: b gets the admin option, while zz is in no member list and writes nothing.
  expect_cases(
      "role",
      {
          {"inherit and the limit only",
           role("create"),
           {"CREATE ROLE \"app\" INHERIT CONNECTION LIMIT -1"}},
          {"every item in order",
           role("create",
                R"("login":true,"superuser":true,"createdb":true,"createrole":true,"inherit":false,
                         "replication":true,"bypassrls":true,"connection_limit":5,"password":"pw",
                         "valid_until":"2030-01-01 it's")"),
           {"CREATE ROLE \"app\" LOGIN SUPERUSER CREATEDB CREATEROLE NOINHERIT REPLICATION "
            "BYPASSRLS "
            "CONNECTION LIMIT 5 PASSWORD 'SCRAM-SHA-256$4096:fixed:app:2' VALID UNTIL '2030-01-01 "
            "it''s'"}},
          {"a blank validity is written",
           role("create", R"("valid_until":"  ")"),
           {"CREATE ROLE \"app\" INHERIT CONNECTION LIMIT -1 VALID UNTIL '  '"}},
          {"members, admin on one",
           role("create", R"("members":["a","b"],"admin_members":["b","zz"])"),
           {"CREATE ROLE \"app\" INHERIT CONNECTION LIMIT -1", "GRANT \"a\" TO \"app\"",
            "GRANT \"b\" TO \"app\" WITH ADMIN OPTION"}},
          {"a bad member fails the whole request", role("create", R"("members":["a",""])"),
           error("Name must not be empty")},
          {"a member with a quote", role("create", R"("members":["a'b"])"),
           error("Name contains forbidden character(s): '")},
          {"an empty name is not checked",
           role("create", "", ""),
           {"CREATE ROLE \"\" INHERIT CONNECTION LIMIT -1"}},
          {"a blank name is", role("create", "", "   "), error("Name must not be empty")},
          {"drop",
           R"({"schema":"","name":"app","action":{"op":"drop","login":5}})",
           {"DROP ROLE \"app\""}},
      });
}

TEST(RoleStatements, EditWithoutPreviousWritesEveryAttribute) {
  // With no previous state there is nothing to compare with, so the attributes are written as for
  // a create. Memberships are left alone, since it can't be known which ones exist or should end.
  expect_cases("role", {
                           {"login and a limit",
                            role("edit", R"("login":true,"connection_limit":3)"),
                            {"ALTER ROLE \"app\" LOGIN INHERIT CONNECTION LIMIT 3"}},
                           {"members write nothing",
                            role("edit", R"("members":["a"])"),
                            {"ALTER ROLE \"app\" INHERIT CONNECTION LIMIT -1"}},
                       });
}

// Builds the state before the edit from the same defaults as the edit itself, so with no arguments
// on either side the two are equal. What is passed here is the old value, not the new one.
std::string previous(const std::string& extra = "") {
  return R"("previous":{)" + attributes(extra) + "}";
}

TEST(RoleStatements, EditAgainstPreviousWritesOnlyWhatChanged) {
  // Two complete sets of flags, used in both directions, make each flag change once to its plain
  // form and once to its NO form.
  const std::string all_true =
      R"("login":true,"superuser":true,"createdb":true,"createrole":true,"inherit":true,"replication":true,"bypassrls":true)";
  const std::string all_false =
      R"("login":false,"superuser":false,"createdb":false,"createrole":false,"inherit":false,"replication":false,"bypassrls":false)";
  // A flag that changed is written in either direction, so superuser going from true to false
  // gives NOSUPERUSER, where a create would stay silent. An unchanged role gives an empty list,
  // not an ALTER ROLE without clauses. Clearing an expiry needs the value 'infinity', as leaving
  // the clause out would keep the old date. Memberships are compared as sets: from a, b to a, c
  // writes a GRANT for c and a REVOKE for b, and nothing for a. Losing only the admin option
  // revokes that option and keeps the membership. Previous members are checked too, since their
  // names can end up in a REVOKE.
  expect_cases(
      "role",
      {
          {"nothing changed", role("edit", previous()), {}},
          {"superuser taken away",
           role("edit", previous(R"("superuser":true)")),
           {"ALTER ROLE \"app\" NOSUPERUSER"}},
          {"login given",
           role("edit", R"("login":true,)" + previous()),
           {"ALTER ROLE \"app\" LOGIN"}},
          {"every flag taken away",
           role("edit", all_false + "," + previous(all_true)),
           {"ALTER ROLE \"app\" NOLOGIN NOSUPERUSER NOCREATEDB NOCREATEROLE NOINHERIT "
            "NOREPLICATION "
            "NOBYPASSRLS"}},
          {"every flag given",
           role("edit", all_true + "," + previous(all_false)),
           {"ALTER ROLE \"app\" LOGIN SUPERUSER CREATEDB CREATEROLE INHERIT REPLICATION "
            "BYPASSRLS"}},
          {"limit, password and expiry",
           role("edit", R"("connection_limit":4,"password":"x'y","valid_until":"2031-01-01",)" +
                            previous()),
           {"ALTER ROLE \"app\" CONNECTION LIMIT 4 PASSWORD 'SCRAM-SHA-256$4096:fixed:app:3' VALID "
            "UNTIL '2031-01-01'"}},
          {"an expiry cleared",
           role("edit", previous(R"("valid_until":"2031-01-01")")),
           {"ALTER ROLE \"app\" VALID UNTIL 'infinity'"}},
          {"a password alone",
           role("edit", R"("password":"p",)" + previous()),
           {"ALTER ROLE \"app\" PASSWORD 'SCRAM-SHA-256$4096:fixed:app:1'"}},
          {"memberships added and ended",
           role("edit", R"("members":["a","c"],"admin_members":["c"],)" +
                            previous(R"("members":["a","b"])")),
           {"GRANT \"c\" TO \"app\" WITH ADMIN OPTION", "REVOKE \"b\" FROM \"app\""}},
          {"admin given and taken",
           role("edit", R"("members":["a","b"],"admin_members":["a"],)" +
                            previous(R"("members":["a","b"],"admin_members":["b"])")),
           {"GRANT \"a\" TO \"app\" WITH ADMIN OPTION",
            "REVOKE ADMIN OPTION FOR \"b\" FROM \"app\""}},
          {"attributes before memberships",
           role("edit", R"("createdb":true,"members":["a"],)" + previous()),
           {"ALTER ROLE \"app\" CREATEDB", "GRANT \"a\" TO \"app\""}},
          {"a bad previous member", role("edit", previous(R"("members":["x;"])")),
           error("Name contains forbidden character(s): ;")},
          {"previous null is no previous",
           role("edit", R"("previous":null)"),
           {"ALTER ROLE \"app\" INHERIT CONNECTION LIMIT -1"}},
          {"previous needs its fields", role("edit", R"("previous":{"login":true})"),
           error("missing field `superuser`")},
      });
}

TEST(RoleStatements, AFailingEncoderFailsTheRequest) {
  // Stands in for the password encoder and fails at once; its message must reach the caller
  // unchanged.
  auto refuse = [](const std::string&, const std::string&) -> Result<std::string> {
    return fail("out of memory");
  };
  // build_ddl is called directly here because the encoder is its third argument, and it takes
  // parsed JSON rather than text.
  auto with_password = Json::parse(role("create", R"("password":"p")"));
  EXPECT_EQ(build_ddl("role", with_password, refuse).error(), "out of memory");
  // Without a password the encoder is never asked.
  EXPECT_TRUE(build_ddl("role", Json::parse(role("create")), refuse).has_value());
}

// The record's schema and name are not part of a grant's SQL, so both are empty by default and an
// empty name is accepted. A name that is given is still checked, as the case with "a;" shows.
std::string privilege(const std::string& op, const std::string& fields,
                      const std::string& name = "") {
  return R"({"schema":"","name":")" + name + R"(","action":{"op":")" + op + R"(",)" + fields + "}}";
}

TEST(GrantStatements, EachClassAndTheOption) {
  // Leaves out grant_option, which each case must add, as the field is required.
  const std::string orders =
      R"("object_class":"table","object_schema":"public","object_name":"orders","privileges":["SELECT","INSERT"],"grantee":"app")";
  // A table gets no keyword after ON, and a class that isn't matched exactly, such as "Database",
  // is treated as a table. Schemas and databases have no schema of their own, so object_schema is
  // ignored there, even a bad one like "x;". For the others a null or absent schema leaves the
  // name unqualified, while an empty one is refused. Privileges are matched without regard to case
  // but written as given. The grantee is checked before the object, and the object's name before
  // its schema. The j delimiter is needed where the JSON contains a parenthesis followed by a
  // quote, which would end a plain raw string.
  expect_cases("role", {
      {"a table", privilege("grant", orders + R"(,"grant_option":false)"),
       {"GRANT SELECT, INSERT ON \"public\".\"orders\" TO \"app\""}},
      {"with the option", privilege("grant", orders + R"(,"grant_option":true)"),
       {"GRANT SELECT, INSERT ON \"public\".\"orders\" TO \"app\" WITH GRANT OPTION"}},
      {"revoke the option", privilege("revoke", orders + R"(,"grant_option":true)"),
       {"REVOKE GRANT OPTION FOR SELECT, INSERT ON \"public\".\"orders\" FROM \"app\""}},
      {"revoke", privilege("revoke", orders + R"(,"grant_option":false)"),
       {"REVOKE SELECT, INSERT ON \"public\".\"orders\" FROM \"app\""}},
      {"a table without a schema",
       privilege("grant", R"("object_class":"table","object_schema":null,"object_name":"t","privileges":["select"],"grantee":"g","grant_option":false)"),
       {"GRANT select ON \"t\" TO \"g\""}},
      {"a schema ignores its schema",
       privilege("grant", R"("object_class":"schema","object_schema":"x;","object_name":"public","privileges":["USAGE","CREATE"],"grantee":"g","grant_option":false)"),
       {"GRANT USAGE, CREATE ON SCHEMA \"public\" TO \"g\""}},
      {"a database",
       privilege("grant", R"("object_class":"database","object_schema":"","object_name":"db","privileges":["CONNECT","TEMP","Temporary"],"grantee":"g","grant_option":false)"),
       {"GRANT CONNECT, TEMP, Temporary ON DATABASE \"db\" TO \"g\""}},
      {"a routine",
       privilege("grant", R"("object_class":"routine","object_schema":"s","object_name":"f","privileges":["EXECUTE"],"grantee":"g","grant_option":false)"),
       {"GRANT EXECUTE ON ROUTINE \"s\".\"f\" TO \"g\""}},
      {"a sequence",
       privilege("revoke", R"("object_class":"sequence","object_schema":"s","object_name":"q","privileges":["USAGE","ALL"],"grantee":"g","grant_option":false)"),
       {"REVOKE USAGE, ALL ON SEQUENCE \"s\".\"q\" FROM \"g\""}},
      {"Database with a capital is a table",
       privilege("grant", R"("object_class":"Database","object_schema":"s","object_name":"d","privileges":["SELECT"],"grantee":"g","grant_option":false)"),
       {"GRANT SELECT ON \"s\".\"d\" TO \"g\""}},
      {"an empty schema for a table",
       privilege("grant", R"("object_class":"table","object_schema":"","object_name":"t","privileges":["SELECT"],"grantee":"g","grant_option":false)"),
       error("Name must not be empty")},
      {"a privilege with more words",
       privilege("grant", R"j("object_class":"table","object_name":"t","privileges":["SELECT","SELECT (a)"],"grantee":"g","grant_option":false)j"),
       error("Invalid privilege: SELECT (a)")},
      {"no privileges to grant",
       privilege("grant", R"("object_class":"table","object_name":"t","privileges":[],"grantee":"g","grant_option":false)"),
       error("GRANT requires at least one privilege")},
      {"no privileges to revoke",
       privilege("revoke", R"("object_class":"table","object_name":"t","privileges":[],"grantee":"g","grant_option":false)"),
       error("REVOKE requires at least one privilege")},
      {"the role's name is checked though unused",
       privilege("grant", R"("object_class":"table","object_name":"t","privileges":["SELECT"],"grantee":"g","grant_option":false)", "a;"),
       error("Name contains forbidden character(s): ;")},
      {"the grantee before the object",
       privilege("grant", R"("object_class":"table","object_name":"","privileges":["SELECT"],"grantee":"g\"h","grant_option":false)"),
       error("Name contains forbidden character(s): \"")},
      {"the object's name before its schema",
       privilege("grant", R"("object_class":"table","object_schema":"","object_name":"t'","privileges":["SELECT"],"grantee":"g","grant_option":false)"),
       error("Name contains forbidden character(s): '")},
      {"no grant option",
       privilege("grant", R"("object_class":"table","object_name":"t","privileges":["SELECT"],"grantee":"g")"),
       error("missing field `grant_option`")},
      {"a wrong variant type",
       R"({"schema":"","name":"","action":["revoke","table",null,"t",["SELECT"],"g","no"]})",
       error("invalid type: string \"no\", expected a boolean")},
  });
}

}  // namespace
}  // namespace marovent::db::object_crud
