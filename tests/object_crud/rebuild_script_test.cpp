/*
 * Pins the script that rebuilds a table with its columns in a new order: create a table under a
 * temporary name, copy the rows, drop the old table and rename the new one. RebuildInput describes
 * what the live table carries, and the column list passed beside it gives the wanted order.
 * Whatever DROP TABLE would take along or be blocked by is detached before the copy and put back
 * after the rename. The scripts are compared whole, because the order of the statements matters as
 * much as their text.
 */
#include <gtest/gtest.h>

#include <string>

#include "db/schema/objects/identifiers.hpp"
#include "db/schema/objects/rebuild_script.hpp"

namespace marovent::db::object_crud {
namespace {

// The defaults describe a nullable column without a default value; the last two members stay at
// false and unset in these tests.
TableColumn column(std::string name, std::string type, bool nullable = true,
                   std::optional<std::string> def = std::nullopt) {
  return {std::move(name), std::move(type), nullable, std::move(def), false, std::nullopt};
}

// Describes a column as the existing table has it, in contrast to column(), which describes it as
// requested. The comment is already a quoted SQL literal and goes into the script unchanged.
RebuildColumn live(std::string name, std::string type,
                   std::optional<std::string> comment = std::nullopt) {
  RebuildColumn out;
  out.name = std::move(name);
  out.type = std::move(type);
  out.comment_literal = std::move(comment);
  return out;
}

// Everything but the two names keeps its initial value, so each test adds only what its script
// should restore.
RebuildInput input_for(const std::string& table) {
  RebuildInput input;
  input.schema = "s";
  input.table = table;
  return input;
}

// Folds success and failure into one string, so a refusal can be compared like a script.
std::string script(const RebuildInput& input, const std::vector<TableColumn>& columns) {
  auto r = rebuild_script(input, columns);
  return r ? *r : "error: " + r.error();
}

TEST(RebuildScript, APlainTableIsFourStatements) {
  RebuildInput input = input_for("orders");
  // The temporary name is the table's name behind a fixed prefix. Both column lists of the copy
  // are written out, so values are matched by name and not by the old table's order. Without an
  // owner, grants or comments nothing follows the rename.
  EXPECT_EQ(script(input, {column("b", "text"), column("a", "int", false, "1")}),
            "CREATE TABLE \"s\".\"_marovent_rb_orders\" (\n  \"b\" text,\n  \"a\" int NOT NULL "
            "DEFAULT 1\n);\n"
            "INSERT INTO \"s\".\"_marovent_rb_orders\" (\"b\", \"a\") SELECT \"b\", \"a\" FROM "
            "\"s\".\"orders\";\n"
            "DROP TABLE \"s\".\"orders\";\n"
            "ALTER TABLE \"s\".\"_marovent_rb_orders\" RENAME TO \"orders\";");
}

TEST(RebuildScript, WhatTheTableCarriesComesBackInOrder) {
  RebuildInput input = input_for("t");
  // Constraints and indexes overlap: t_pkey and t_x are in both lists because each constraint
  // brings its own index. Adding the constraint creates that index, so only t_lower gets a CREATE
  // INDEX; writing the others too would clash on the name.
  input.constraints = {{"t_pkey", "PRIMARY KEY (id)"}, {"t_x", "EXCLUDE USING gist (p WITH &&)"}};
  input.indexes = {{"t_pkey", "CREATE UNIQUE INDEX t_pkey ON s.t USING btree (id)"},
                   {"t_x", "CREATE INDEX t_x ON s.t USING gist (p)"},
                   {"t_lower", "CREATE INDEX t_lower ON s.t USING btree (lower(n))"}};
  // Foreign keys, whether from this table or to it, are added only after the primary key, as
  // PostgreSQL needs a unique key on the referenced columns. The incoming one must also be dropped
  // first, or it would block DROP TABLE.
  input.fks_out = {{"t_self", "FOREIGN KEY (up) REFERENCES s.t(id)"}};
  input.fks_in = {{"c_t", "s", "c", "FOREIGN KEY (t_id) REFERENCES s.t(id)"}};
  // A grant without a grantee goes to PUBLIC, and one with a column name is limited to that
  // column. The grantor here is the owner or unset, so no role switch is expected.
  input.grants = {{std::nullopt, {"SELECT"}, false, std::nullopt, std::nullopt},
                  {"Reader", {"INSERT", "SELECT"}, true, std::nullopt, "Owner"},
                  {"Reader", {"UPDATE"}, false, "n", "Owner"}};
  // An owned sequence is dropped together with its table. It is therefore set to OWNED BY NONE
  // first and tied to the new column at the end.
  input.owned_sequences = {{"s", "t_id_seq", "id"}};
  // The live type of n is fuller than the one requested below, and the script writes the live one,
  // so the length and collation survive the rebuild.
  input.columns = {live("id", "integer"),
                   live("n", "character varying(50) COLLATE pg_catalog.\"C\"", "'the name'"),
                   live("up", "integer"), live("p", "int4range")};
  input.owner = "Owner";
  // With an explicit access list the owner's rights are revoked before the grants. Otherwise the
  // new table would keep the owner's default rights even where the old one had lost some.
  input.has_acl = true;
  input.comment_literal = "'it''s t'";
  input.rls_enabled = input.rls_forced = true;
  input.options = {"fillfactor=70"};
  // Options of the TOAST table share the WITH list of the main table, told apart by the toast.
  // prefix.
  input.toast_options = {"autovacuum_enabled=false"};
  input.tablespace = "fast";
  // The wanted order moves id from first to last. The create and both lists of the copy follow
  // this argument, not input.columns.
  EXPECT_EQ(
      script(input,
             {column("n", "character varying"), column("up", "integer"), column("p", "int4range"),
              column("id", "integer", false, "nextval('s.t_id_seq'::regclass)")}),
      "ALTER SEQUENCE \"s\".\"t_id_seq\" OWNED BY NONE;\n"
      "ALTER TABLE \"s\".\"c\" DROP CONSTRAINT \"c_t\";\n"
      "CREATE TABLE \"s\".\"_marovent_rb_t\" (\n"
      "  \"n\" character varying(50) COLLATE pg_catalog.\"C\",\n"
      "  \"up\" integer,\n"
      "  \"p\" int4range,\n"
      "  \"id\" integer NOT NULL DEFAULT nextval('s.t_id_seq'::regclass)\n"
      ") WITH (fillfactor=70, toast.autovacuum_enabled=false) TABLESPACE \"fast\";\n"
      "INSERT INTO \"s\".\"_marovent_rb_t\" (\"n\", \"up\", \"p\", \"id\") SELECT \"n\", \"up\", "
      "\"p\", \"id\" FROM \"s\".\"t\";\n"
      "DROP TABLE \"s\".\"t\";\n"
      "ALTER TABLE \"s\".\"_marovent_rb_t\" RENAME TO \"t\";\n"
      "ALTER TABLE \"s\".\"t\" OWNER TO \"Owner\";\n"
      "ALTER TABLE \"s\".\"t\" ADD CONSTRAINT \"t_pkey\" PRIMARY KEY (id);\n"
      "ALTER TABLE \"s\".\"t\" ADD CONSTRAINT \"t_x\" EXCLUDE USING gist (p WITH &&);\n"
      "CREATE INDEX t_lower ON s.t USING btree (lower(n));\n"
      "ALTER TABLE \"s\".\"t\" ADD CONSTRAINT \"t_self\" FOREIGN KEY (up) REFERENCES s.t(id);\n"
      "ALTER TABLE \"s\".\"c\" ADD CONSTRAINT \"c_t\" FOREIGN KEY (t_id) REFERENCES s.t(id);\n"
      "REVOKE ALL ON \"s\".\"t\" FROM \"Owner\";\n"
      "GRANT SELECT ON \"s\".\"t\" TO PUBLIC;\n"
      "GRANT INSERT, SELECT ON \"s\".\"t\" TO \"Reader\" WITH GRANT OPTION;\n"
      "GRANT UPDATE (\"n\") ON \"s\".\"t\" TO \"Reader\";\n"
      "ALTER SEQUENCE \"s\".\"t_id_seq\" OWNED BY \"s\".\"t\".\"id\";\n"
      "COMMENT ON TABLE \"s\".\"t\" IS 'it''s t';\n"
      "COMMENT ON COLUMN \"s\".\"t\".\"n\" IS 'the name';\n"
      "ALTER TABLE \"s\".\"t\" ENABLE ROW LEVEL SECURITY;\n"
      "ALTER TABLE \"s\".\"t\" FORCE ROW LEVEL SECURITY;");
}

// Storage and compression take effect as values are written, so they are set between the create
// and the INSERT; set later, they would leave the copied rows as they were.
TEST(RebuildScript, ColumnSettingsComeBeforeTheCopyAndGrantsAsTheirGrantor) {
  RebuildInput input = input_for("t");
  input.owner = "Owner";
  input.has_acl = true;
  RebuildColumn body = live("body", "text");
  body.storage = "EXTERNAL";
  body.compression = "lz4";
  RebuildColumn n = live("n", "integer");
  n.statistics = "500";
  n.options = {"n_distinct=100", "n_distinct_inherited=-1"};
  // Listed in another order than the one requested below: the settings follow this list, body
  // before n, while the CREATE TABLE has n first.
  input.columns = {body, n};
  // Grants form chains: Reader can pass a right on only once it holds it with the grant option,
  // and Third only after Reader. Those from the owner or without a grantor are written first, so
  // the UPDATE on n moves up from sixth place to third. The rest keep their order, with a SET
  // LOCAL ROLE wherever the grantor changes: Reader, Third, then Reader again for the last two.
  // SET LOCAL lasts until the transaction ends, so the script needs to run inside one.
  input.grants = {{"Owner", {"SELECT"}, false, std::nullopt, "Owner"},
                  {"Reader", {"SELECT"}, true, std::nullopt, "Owner"},
                  {"Third", {"SELECT"}, true, std::nullopt, "Reader"},
                  {std::nullopt, {"SELECT"}, false, std::nullopt, "Third"},
                  {"Fourth", {"INSERT"}, false, std::nullopt, "Reader"},
                  {"Reader", {"UPDATE"}, true, "n", std::nullopt},
                  {"Third", {"UPDATE"}, false, "n", "Reader"}};
  EXPECT_EQ(script(input, {column("n", "integer"), column("body", "text")}),
            "CREATE TABLE \"s\".\"_marovent_rb_t\" (\n  \"n\" integer,\n  \"body\" text\n);\n"
            "ALTER TABLE \"s\".\"_marovent_rb_t\" ALTER COLUMN \"body\" SET STORAGE EXTERNAL;\n"
            "ALTER TABLE \"s\".\"_marovent_rb_t\" ALTER COLUMN \"body\" SET COMPRESSION lz4;\n"
            "ALTER TABLE \"s\".\"_marovent_rb_t\" ALTER COLUMN \"n\" SET STATISTICS 500;\n"
            "ALTER TABLE \"s\".\"_marovent_rb_t\" ALTER COLUMN \"n\" SET (n_distinct=100, "
            "n_distinct_inherited=-1);\n"
            "INSERT INTO \"s\".\"_marovent_rb_t\" (\"n\", \"body\") SELECT \"n\", \"body\" FROM "
            "\"s\".\"t\";\n"
            "DROP TABLE \"s\".\"t\";\n"
            "ALTER TABLE \"s\".\"_marovent_rb_t\" RENAME TO \"t\";\n"
            "ALTER TABLE \"s\".\"t\" OWNER TO \"Owner\";\n"
            "REVOKE ALL ON \"s\".\"t\" FROM \"Owner\";\n"
            "GRANT SELECT ON \"s\".\"t\" TO \"Owner\";\n"
            "GRANT SELECT ON \"s\".\"t\" TO \"Reader\" WITH GRANT OPTION;\n"
            "GRANT UPDATE (\"n\") ON \"s\".\"t\" TO \"Reader\" WITH GRANT OPTION;\n"
            "SET LOCAL ROLE \"Reader\";\n"
            "GRANT SELECT ON \"s\".\"t\" TO \"Third\" WITH GRANT OPTION;\n"
            "SET LOCAL ROLE \"Third\";\n"
            "GRANT SELECT ON \"s\".\"t\" TO PUBLIC;\n"
            "SET LOCAL ROLE \"Reader\";\n"
            "GRANT INSERT ON \"s\".\"t\" TO \"Fourth\";\n"
            "GRANT UPDATE (\"n\") ON \"s\".\"t\" TO \"Third\";");
  input.unlogged = true;
  auto unlogged = script(input, {column("n", "integer"), column("body", "text")});
  // Searching backwards from position 0 can match only at the start, so this is a prefix test; the
  // rest of the script is covered above.
  EXPECT_EQ(unlogged.rfind("CREATE UNLOGGED TABLE \"s\".\"_marovent_rb_t\" (", 0), 0u) << unlogged;
  RebuildInput bad_grantor = input_for("t");
  // The grantor ends up in a SET LOCAL ROLE, so its name is checked like a grantee's.
  bad_grantor.grants = {{"Reader", {"SELECT"}, false, std::nullopt, "x;y"}};
  EXPECT_EQ(script(bad_grantor, {column("a", "int")}),
            "error: " + validate_object_name("x;y", sql::Dialect::Postgres).error());
}

TEST(RebuildScript, NamesFromTheCatalogAreChecked) {
  // Takes the expected message from the name check itself, so this test pins which name is refused
  // and not how the refusal is worded. The name given must be a bad one, since error() is read
  // without testing for success.
  auto refused = [](const std::string& name) {
    return "error: " + validate_object_name(name, sql::Dialect::Postgres).error();
  };
  RebuildInput bad_constraint = input_for("t");
  bad_constraint.constraints = {{"a;b", "CHECK (true)"}};
  EXPECT_EQ(script(bad_constraint, {column("a", "int")}), refused("a;b"));
  RebuildInput bad_grantee = input_for("t");
  bad_grantee.grants = {{"x\"y", {"SELECT"}, false, std::nullopt, std::nullopt}};
  EXPECT_EQ(script(bad_grantee, {column("a", "int")}), refused("x\"y"));
  RebuildInput bad_sequence = input_for("t");
  bad_sequence.owned_sequences = {{"s", "q--", "a"}};
  EXPECT_EQ(script(bad_sequence, {column("a", "int")}), refused("q--"));
  // The live description is fine here; the fault is in the requested columns, whose names and
  // types are checked as well.
  RebuildInput plain = input_for("t");
  EXPECT_EQ(script(plain, {column("a;", "int")}), refused("a;"));
  EXPECT_EQ(script(plain, {column("a", "int;")}), "error: Column type must not end with ';'");
  // The prefix alone would make a valid temporary name, so this refusal has to come from checking
  // the table's own name.
  RebuildInput bad_table = input_for("");
  EXPECT_EQ(script(bad_table, {column("a", "int")}), refused(""));
}

}  // namespace
}  // namespace marovent::db::object_crud
