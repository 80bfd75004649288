/*
 * Checks the SQL text built for MySql, Postgres and Sqlite: quoted names, foreign keys, index
 * drops and the numbered templates. Expected statements are written out whole, so a change of a
 * single space or quote fails. No statement is run.
 */
#include <gtest/gtest.h>

#include "db/schema/compare/sync_sql.hpp"

namespace marovent::db::schema_diff {
namespace {

TEST(SyncSql, QuotingByDialect) {
  struct Case {
    Dialect dialect;
    std::string schema, name, quoted, qualified;
  };
  // A quote character inside a name is doubled, so a`b becomes `a``b`. Sqlite leaves the schema
  // out of the qualified name, while MySql writes even an empty one, as ``.
  const Case cases[] = {
      {Dialect::MySql, "db", "a`b", "`a``b`", "`db`.`a``b`"},
      {Dialect::MySql, "", "t", "`t`", "``.`t`"},
      {Dialect::Postgres, "Pub", "a\"b", "\"a\"\"b\"", "\"Pub\".\"a\"\"b\""},
      {Dialect::Sqlite, "main", "a\"b", "\"a\"\"b\"", "\"a\"\"b\""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(quote(c.dialect, c.name), c.quoted);
    EXPECT_EQ(qualified(c.dialect, c.schema, c.name), c.qualified);
  }
  EXPECT_EQ(dialect_of("mariadb"), Dialect::MySql);
  EXPECT_EQ(dialect_of("mysql"), Dialect::MySql);
  EXPECT_EQ(dialect_of("sqlite"), Dialect::Sqlite);
  // The match is case-sensitive, and a name that is not recognized falls back to Postgres, as
  // redis does below.
  EXPECT_EQ(dialect_of("SQLite"), Dialect::Postgres);
  EXPECT_EQ(dialect_of("redis"), Dialect::Postgres);
  EXPECT_EQ(string_literal("it's"), "'it''s'");
  EXPECT_EQ(without_trailing_semicolons("SELECT 1;;"), "SELECT 1");
}

TEST(SyncSql, ForeignKeyReferencesByDialect) {
  // The parent's schema, "other", must appear in the Postgres text alone; the MySql and Sqlite
  // texts name just the parent table.
  const SnapshotFk fk{"fk", {"a", "b"}, "other", "p", {"x", "y"}, "CASCADE", "SET NULL"};
  EXPECT_EQ(constraint_fk_sql(Dialect::Postgres, "\"s\".\"t\"", fk),
            "ALTER TABLE \"s\".\"t\" ADD CONSTRAINT \"fk\" FOREIGN KEY (\"a\", \"b\") REFERENCES "
            "\"other\".\"p\" (\"x\", \"y\") ON DELETE CASCADE ON UPDATE SET NULL;");
  EXPECT_EQ(constraint_fk_sql(Dialect::MySql, "`d`.`t`", fk),
            "ALTER TABLE `d`.`t` ADD CONSTRAINT `fk` FOREIGN KEY (`a`, `b`) REFERENCES `p` (`x`, "
            "`y`) ON DELETE CASCADE ON UPDATE SET NULL;");
  EXPECT_EQ(constraint_fk_sql(Dialect::Sqlite, "\"t\"", fk),
            "ALTER TABLE \"t\" ADD CONSTRAINT \"fk\" FOREIGN KEY (\"a\", \"b\") REFERENCES \"p\" "
            "(\"x\", \"y\") ON DELETE CASCADE ON UPDATE SET NULL;");
}

TEST(SyncSql, ForeignKeyTiming) {
  struct Case {
    bool deferrable, initially_deferred;
    std::string clause, text;
  };
  // For a key that is not deferrable fk_timing still gives a text, but the statement gets no
  // clause, so the two expectations are kept apart.
  const Case cases[] = {
      {false, false, "", "NOT DEFERRABLE"},
      {true, false, " DEFERRABLE", "DEFERRABLE"},
      {true, true, " DEFERRABLE INITIALLY DEFERRED", "DEFERRABLE INITIALLY DEFERRED"},
  };
  for (const auto& c : cases) {
    SnapshotFk fk{"fk", {"a"}, "s", "p", {"x"}, "NO ACTION", "NO ACTION"};
    fk.deferrable = c.deferrable;
    fk.initially_deferred = c.initially_deferred;
    EXPECT_EQ(fk_timing(fk), c.text);
    // The table argument goes into the statement as given, so callers pass it already quoted and
    // qualified; here a bare T stays T.
    EXPECT_EQ(constraint_fk_sql(Dialect::Postgres, "T", fk),
              "ALTER TABLE T ADD CONSTRAINT \"fk\" FOREIGN KEY (\"a\") REFERENCES \"s\".\"p\" "
              "(\"x\") ON DELETE NO ACTION ON UPDATE NO ACTION" +
                  c.clause + ";");
  }
}

TEST(SyncSql, IndexDropsNameWhereTheIndexLives) {
  // Postgres qualifies the index with its schema, MySql needs the table after ON, and Sqlite takes
  // the bare index name.
  EXPECT_EQ(drop_index_sql(Dialect::Postgres, "s", "\"s\".\"t\"", "i"), "DROP INDEX \"s\".\"i\";");
  EXPECT_EQ(drop_index_sql(Dialect::MySql, "d", "`d`.`t`", "uq"), "DROP INDEX `uq` ON `d`.`t`;");
  EXPECT_EQ(drop_index_sql(Dialect::Sqlite, "main", "\"t\"", "i"), "DROP INDEX \"i\";");
}

TEST(SyncSql, EveryTemplateHasItsPlaces) {
  // Each row is filled with as many values as it names; a missing or stray place fails here.
  const std::pair<Sql, int> places[] = {
      {Sql::enum_added, 3},
      {Sql::sequence_added, 8},
      {Sql::sequence_owned, 2},
      {Sql::fk_added, 8},
      {Sql::fk_changed, 9},
      {Sql::index_added, 4},
      {Sql::index_added_as_printed, 1},
      {Sql::column_type_pg, 3},
      {Sql::check_added_whole, 3},
      {Sql::index_removed_mysql, 2},
      {Sql::materialized_view_rebuilt, 2},
  };
  for (const auto& [which, n] : places) {
    // Places count from zero: fk_added takes 8 values, so {7} must be present and {8} must not.
    std::string highest = "{" + std::to_string(n - 1) + "}";
    std::string beyond = "{" + std::to_string(n) + "}";
    EXPECT_NE(sql_template(which).find(highest), std::string_view::npos) << sql_template(which);
    EXPECT_EQ(sql_template(which).find(beyond), std::string_view::npos) << sql_template(which);
  }
  // Three values fill five places, since the column and the type are each written a second time in
  // the USING cast.
  EXPECT_EQ(sql(Sql::column_type_pg, "T", "\"c\"", "int"),
            "ALTER TABLE T ALTER COLUMN \"c\" TYPE int USING \"c\"::int;");
}

}  // namespace
}  // namespace marovent::db::schema_diff
