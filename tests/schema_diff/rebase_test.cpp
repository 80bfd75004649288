/*
 * Tests how schema text is carried over as SQL: schema qualifiers are swapped when a snapshot
 * moves to a target schema, and MySQL or MariaDB catalog values are turned into column
 * definitions. The text cases give rebase_schema literal input and compare its whole output; the
 * snapshot case then shows rebase_snapshot making the same swap in the columns, checks, keys and
 * views of its source. Input is built in memory, and the tests share no state.
 */
#include <gtest/gtest.h>

#include "db/schema/compare/mysql_column_sql.hpp"
#include "db/schema/compare/rebase_schema.hpp"

namespace marovent::db::schema_diff {
namespace {

// Sets just the four fields passed in. Tests that need extra, collation or comment assign them
// afterwards.
SnapshotColumn column(std::string name, std::string type, bool nullable,
                      std::optional<std::string> def) {
  SnapshotColumn c;
  c.name = std::move(name);
  c.data_type = std::move(type);
  c.nullable = nullable;
  c.default_value = std::move(def);
  return c;
}

// A name counts as the schema only where it is a whole identifier at the head of a dotted name:
// p34ab.t and xp34a.t merely contain the text, and in x.p34a.y it stands second. Literals are left
// alone unless cast to regclass, where the content is itself a name.
TEST(RebaseSchema, PostgresQualifiersOutsideLiterals) {
  struct Case {
    // from and to are spelled as in SQL, quotes included, so a bare p34a does not match "p34a".t.
    // Inside a literal the name's own quotes are doubled: "it's" is found there as "it''s".
    std::string from, to, text, expected;
  };
  // The last two rows depend on where a literal ends: neither the doubled quote nor the backslash
  // quote of the E string closes it, so only the p34a after || changes.
  const Case cases[] = {
      {"p34a", "p34b", "SELECT t.id FROM p34a.t", "SELECT t.id FROM p34b.t"},
      {"p34a", "p34b", "p34a.mood", "p34b.mood"},
      {"p34a", "p34b", "p34ab.t, xp34a.t, \"p34a\".t", "p34ab.t, xp34a.t, \"p34a\".t"},
      {"p34a", "p34b", "nextval('p34a.t_id_seq'::regclass)", "nextval('p34b.t_id_seq'::regclass)"},
      {"p34a", "p34b", "'p34a.x'::text", "'p34a.x'::text"},
      {"p34a", "p34b", "x.p34a.y", "x.p34a.y"},
      {"\"A b\"", "\"C\"", "SELECT \"A b\".t.c FROM \"A b\".t", "SELECT \"C\".t.c FROM \"C\".t"},
      {"\"A b\"", "p34b", "nextval('\"A b\".s'::regclass)", "nextval('p34b.s'::regclass)"},
      {"\"it's\"", "q", "nextval('\"it''s\".s'::regclass), 'it''s'",
       "nextval('q.s'::regclass), 'it''s'"},
      {"p34a", "p34b", "'a''p34a.x' || p34a.f()", "'a''p34a.x' || p34b.f()"},
      {"p34a", "p34b", "E'\\'p34a.x' || p34a.t", "E'\\'p34a.x' || p34b.t"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(rebase_schema(Dialect::Postgres, c.text, c.from, c.to), c.expected) << c.text;
}

TEST(RebaseSchema, MySqlBacktickQualifiers) {
  // In `p34s`.`p34s` the second part is a table that shares the schema's name and must stay.
  EXPECT_EQ(rebase_schema(Dialect::MySql,
                          "select `p34s`.`p`.`id` AS `id`,'`p34s`.x' AS `s` from `p34s`.`p` "
                          "join `p34s`.`p34s`",
                          "`p34s`", "`t34`"),
            "select `t34`.`p`.`id` AS `id`,'`p34s`.x' AS `s` from `t34`.`p` join `t34`.`p34s`");
  // Double quotes delimit a string here as well, and \' does not end the second one.
  EXPECT_EQ(rebase_schema(Dialect::MySql, "\"`p34s`.x\", 'a\\'`p34s`.y'", "`p34s`", "`t`"),
            "\"`p34s`.x\", 'a\\'`p34s`.y'");
}

TEST(RebaseSchema, SnapshotTextsAndKeysMoveToTheTargetSchema) {
  SchemaSnapshot source;
  source.db_type = "postgresql";
  source.schema = "p34a";
  source.qualifier = "p34a";
  SnapshotTable t;
  t.name = "t";
  t.columns.push_back(column("id", "p34a.mood", true, "nextval('p34a.s'::regclass)"));
  t.check_constraints.push_back({"c", "check", "CHECK ((p34a.f(id) > 0))"});
  t.foreign_keys.push_back({"f", {"id"}, "p34a", "u", {"id"}, "NO ACTION", "NO ACTION"});
  t.foreign_keys.push_back({"g", {"id"}, "other", "u", {"id"}, "NO ACTION", "NO ACTION"});
  source.tables.push_back(t);
  source.views.push_back({"p34a", "v", "SELECT id FROM p34a.t;", false});
  SchemaSnapshot target;
  target.schema = "p34b";
  target.qualifier = "p34b";
  rebase_snapshot(source, target);
  // The result is read from source itself: the call rewrites its first argument in place.
  const auto& r = source.tables[0];
  EXPECT_EQ(r.columns[0].data_type, "p34b.mood");
  EXPECT_EQ(*r.columns[0].default_value, "nextval('p34b.s'::regclass)");
  EXPECT_EQ(r.check_constraints[0].definition, "CHECK ((p34b.f(id) > 0))");
  EXPECT_EQ(r.foreign_keys[0].ref_schema, "p34b");
  EXPECT_EQ(r.foreign_keys[1].ref_schema, "other");
  EXPECT_EQ(source.views[0].definition, "SELECT id FROM p34b.t;");
}

// The MariaDB rows arrive as SQL already, with the word NULL meaning no default. The MySQL rows
// arrive as bare values, which type and extra decide how to quote.
TEST(MySqlDefaults, CatalogTextAsSql) {
  struct Case {
    bool mariadb;
    std::optional<std::string> raw;
    std::string type, extra;
    std::optional<std::string> expected;
  };
  // For MySQL an empty text is a real default, '', while a missing one means none.
  // DEFAULT_GENERATED marks an expression, which gets brackets of its own, so (rand() * 10)
  // becomes ((rand() * 10)); CURRENT_TIMESTAMP goes without.
  const Case cases[] = {
      {true, std::nullopt, "int(11)", "", std::nullopt},
      {true, "NULL", "varchar(5)", "", std::nullopt},
      {true, "'NULL'", "varchar(5)", "", "'NULL'"},
      {true, "''", "varchar(5)", "", "''"},
      {true, "current_timestamp()", "timestamp", "on update current_timestamp()",
       "current_timestamp()"},
      {false, std::nullopt, "int", "", std::nullopt},
      {false, "", "varchar(5)", "", "''"},
      {false, "x'; DROP TABLE t; --", "varchar(50)", "", "'x''; DROP TABLE t; --'"},
      {false, "a\\b", "text", "", "'a\\\\b'"},
      {false, "42", "int unsigned", "", "42"},
      {false, "1.50", "decimal(5,2)", "", "1.50"},
      {false, "CURRENT_TIMESTAMP", "timestamp", "DEFAULT_GENERATED", "CURRENT_TIMESTAMP"},
      {false, "(rand() * 10)", "double", "DEFAULT_GENERATED", "((rand() * 10))"},
      {false, "uuid()", "varchar(36)", "DEFAULT_GENERATED", "(uuid())"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(mysql_default_sql(c.mariadb, c.raw, c.type, c.extra), c.expected)
        << c.raw.value_or("(null)");
}

TEST(MySqlColumns, WholeDefinition) {
  auto c = column("n", "int(11)", false, std::nullopt);
  c.extra = "auto_increment";
  EXPECT_EQ(mysql_column_sql(c), "int(11) NOT NULL AUTO_INCREMENT");
  // The default 'a' is SQL already and goes in unchanged, whereas the comment c is quoted on the
  // way out.
  auto s = column("s", "varchar(10)", true, "'a'");
  s.collation = "utf8mb4_bin";
  s.extra = "INVISIBLE";
  s.comment = "c";
  EXPECT_EQ(mysql_column_sql(s),
            "varchar(10) COLLATE utf8mb4_bin NULL DEFAULT 'a' INVISIBLE COMMENT 'c'");
  auto t = column("t", "timestamp(3)", false, "CURRENT_TIMESTAMP(3)");
  // DEFAULT_GENERATED is a catalog marker, not SQL, so it is dropped and the on update clause
  // behind it kept.
  t.extra = "DEFAULT_GENERATED on update CURRENT_TIMESTAMP(3)";
  EXPECT_EQ(mysql_column_sql(t),
            "timestamp(3) NOT NULL DEFAULT CURRENT_TIMESTAMP(3) ON UPDATE CURRENT_TIMESTAMP(3)");
  // The word GENERATED alone does not make a computed column; here it only describes the default.
  EXPECT_FALSE(mysql_generated(t));
  t.extra = "VIRTUAL GENERATED";
  EXPECT_TRUE(mysql_generated(t));
}

}  // namespace
}  // namespace marovent::db::schema_diff
