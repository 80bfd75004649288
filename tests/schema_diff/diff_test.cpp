/*
 * Builds schema snapshots by hand, compares a source with a target, and checks the exact
 * statements that would make the target match the source. Most tests go through diff_snapshots,
 * which orders items across the whole schema; others call diff_table for a single table, whose
 * result keeps foreign keys apart from the other items. The reports are flattened to strings, so
 * order, wording and the destructive mark are all compared at once. Expected statements therefore
 * have to change together with the SQL writer.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "db/schema/compare/diff.hpp"
#include "db/schema/compare/report_scope.hpp"

namespace marovent::db::schema_diff {
namespace {

using Strings = std::vector<std::string>;

// Columns are nullable and have no default unless a test says otherwise, so the arguments given
// are the ones that matter to the case.
SnapshotColumn col(std::string name, std::string type, bool nullable = true,
                   std::optional<std::string> def = std::nullopt) {
  SnapshotColumn c;
  c.name = std::move(name);
  c.data_type = std::move(type);
  c.nullable = nullable;
  c.default_value = std::move(def);
  return c;
}

// The table's own schema is fixed to "s", whatever schema its snapshot has; expected statements
// take their schema from the target snapshot.
SnapshotTable table(std::string name, std::vector<SnapshotColumn> columns = {},
                    Strings primary_key = {}) {
  SnapshotTable t;
  t.schema = "s";
  t.name = std::move(name);
  t.columns = std::move(columns);
  t.primary_key = std::move(primary_key);
  return t;
}

SchemaSnapshot snap(std::string db_type, std::string schema = "s") {
  SchemaSnapshot s;
  s.db_type = std::move(db_type);
  s.schema = std::move(schema);
  return s;
}

// Each item as "object_type name kind" and its statements, for compact expectations.
Strings summary(const DiffReport& r) {
  // " !" marks a destructive item, and each entry of sync_sql follows its own " | ". Where an
  // expectation shows "DROP ...; CREATE ..." without a bar between them, both statements sit in
  // one entry; a line with no bar at all is an item with no statement.
  Strings out;
  for (const auto& i : r.items) {
    std::string line = i.object_type + " " + i.name + " " + i.kind + (i.destructive ? " !" : "");
    for (const auto& s : i.sync_sql) line += " | " + s;
    out.push_back(line);
  }
  return out;
}

// An item's detail lines as "label: old → new".
Strings details(const DiffItem& i) {
  // An empty old value leaves two spaces before the arrow, as in "note:  → Dropped with ...".
  Strings out;
  for (const auto& d : i.detail) out.push_back(d.label + ": " + d.old + " → " + d.new_);
  return out;
}

// Describes an ascending integer sequence with increment 1 and maximum 2147483647. Empty owner
// names mean that no column owns it.
SnapshotSequence sequence(std::string name, std::string type, std::string owner_table = "",
                          std::string owner_column = "") {
  SnapshotSequence s{"s", std::move(name), "1", "1", "1", "2147483647", false};
  s.data_type = std::move(type);
  s.owner_table = std::move(owner_table);
  s.owner_column = std::move(owner_column);
  return s;
}

// The snapshot passed along holds no views, so a type change here has nothing to drop first.
// Callers that need keys read foreign_keys of the result, as those are not in items.
DiffItems table_items(Dialect dialect, const SnapshotTable& source, const SnapshotTable& target) {
  DiffItems out;
  diff_table(out, dialect, snap("postgresql"), source, target);
  return out;
}

TEST(DiffSnapshots, IdenticalSnapshotsHaveNoItems) {
  auto s = snap("postgresql");
  s.tables.push_back(table("t", {col("a", "int")}, {"a"}));
  // The flag has to reach the report even though the two sides are equal, since equality of cut
  // lists proves nothing about what was left out.
  s.truncated = true;
  auto r = diff_snapshots(s, s);
  EXPECT_TRUE(r.items.empty());
  EXPECT_TRUE(r.truncated);
  EXPECT_EQ(r.source_label, "s (postgresql)");
  EXPECT_EQ(
      to_json(r).dump(),
      R"json({"items":[],"source_label":"s (postgresql)","target_label":"s (postgresql)","truncated":true,"scope":")json" +
          std::string(report_scope(Dialect::Postgres)) + "\"}");
}

// Over the cap each side keeps the first tables by name, so one extra table shifts the target's
// cut: its last table kept is one the source has too, and the source's last kept is past the
// target's cut. Neither may be called added or removed (the first would CREATE a table the
// target has, the second would offer to DROP one the source has); what both hold is compared.
TEST(DiffSnapshots, PastEitherSidesCutNothingIsCalledAddedOrRemoved) {
  auto source = snap("postgresql");
  auto target = snap("postgresql");
  for (const char* name : {"t1", "t2", "t3", "t4"}) {
    source.tables.push_back(table(name, {col("a", "int")}));
    // The comparison goes through std::string so that the text is compared, not two pointers.
    // Table t2 thus differs in type and is the one difference both sides still hold after the cut.
    target.tables.push_back(table(name, {col("a", name == std::string("t2") ? "bigint" : "int")}));
  }
  // Placed at the front to keep the list in name order, which pushes the target's later tables
  // towards the cut.
  target.tables.insert(target.tables.begin(), table("a_extra"));
  source.views.push_back({"s", "v", "SELECT 1", false});
  target.views.push_back({"s", "w", "SELECT 1", false});
  const std::string changed =
      "column t2.a changed ! | ALTER TABLE \"s\".\"t2\" ALTER COLUMN \"a\" TYPE int USING "
      "\"a\"::int;";
  auto uncapped = summary(diff_snapshots(source, target));
  EXPECT_EQ(uncapped.size(), 4u);  // a_extra, t2.a, v and w

  // With a cap of 3 the source keeps t1, t2, t3 and the target a_extra, t1, t2. The naive result
  // would add t3 and remove a_extra; the expected report has just the change to t2.a. The views v
  // and w, reported before the cap, are not reported either.
  apply_snapshot_cap(source, 3);
  apply_snapshot_cap(target, 3);
  ASSERT_EQ(source.tables.back().name, "t3");
  ASSERT_EQ(target.tables.back().name, "t2");
  const auto report = diff_snapshots(source, target);
  EXPECT_TRUE(report.truncated);
  EXPECT_EQ(summary(report), Strings{changed});

  // A list the cap did not cut still tells what the other side lacks.
  auto whole = snap("postgresql");
  // Here one side is complete with t1 alone, and the other is cut from three tables to t1 and t2.
  // As the complete side surely lacks t2, it is reported in both directions: added when the cut
  // side is the source, removed when it is the target. The dropped t3 is never mentioned.
  whole.tables = {table("t1", {col("a", "int")})};
  auto cut = whole;
  cut.tables.push_back(table("t2"));
  cut.tables.push_back(table("t3"));
  apply_snapshot_cap(cut, 2);
  EXPECT_EQ(summary(diff_snapshots(cut, whole)),
            Strings{"table t2 added | CREATE TABLE \"s\".\"t2\" ();"});
  const auto removed = summary(diff_snapshots(whole, cut));
  // The size must be asserted first, because the next line reads element 0.
  ASSERT_EQ(removed.size(), 1u);
  EXPECT_TRUE(removed[0].starts_with("table t2 removed !")) << removed[0];
}

// Each engine's report says what its snapshots leave out, so "identical" claims no more.
TEST(DiffSnapshots, TheScopeLineNamesWhatIsNotCompared) {
  for (auto [engine, left_out] :
       {std::pair{"postgresql", std::vector<std::string>{"functions", "procedures", "aggregates",
                                                         "triggers", "rules", "policies"}},
        std::pair{"mariadb",
                  std::vector<std::string>{"functions", "procedures", "triggers", "events"}},
        std::pair{"sqlite", std::vector<std::string>{"triggers"}}}) {
    // Empty snapshots are enough, as the line depends on the engine and not on the content.
    const auto scope = diff_snapshots(snap(engine), snap(engine)).scope;
    const auto not_compared = scope.find("Not compared: ");
    ASSERT_NE(not_compared, std::string::npos) << scope;
    // The search starts at "Not compared: ", so a kind named earlier in the line as something that
    // is compared does not satisfy it.
    for (const auto& kind : left_out)
      EXPECT_NE(scope.find(kind, not_compared), std::string::npos) << engine << ": " << kind;
  }
}

// The lists are filled in a different order from the one expected: enums, sequences, tables with
// their columns, then views. Names sort by byte, so "Order" comes before "ord" because capitals
// have lower codes, and "ord" before "order" as its prefix. The statements name schema "b", the
// target's, since that is where they would run.
TEST(DiffSnapshots, KindsInOrderAndNamesByByteOrder) {
  auto source = snap("postgresql", "a");
  auto target = snap("postgresql", "b");
  source.views.push_back({"a", "a_view", "SELECT 1", false});
  source.tables.push_back(table("order"));
  source.tables.push_back(table("Order"));
  source.tables.push_back(table("ord"));
  source.tables.push_back(table("z", {col("new", "int")}));
  target.tables.push_back(table("z"));
  source.sequences.push_back({"a", "zz", "1", "1", "1", "9", false});
  source.enums.push_back({"a", "mood", {"x"}});
  EXPECT_EQ(summary(diff_snapshots(source, target)),
            (Strings{"enum mood added | CREATE TYPE \"b\".\"mood\" AS ENUM ('x');",
                     "sequence zz added | CREATE SEQUENCE \"b\".\"zz\" START WITH 1 INCREMENT BY "
                     "1 MINVALUE 1 MAXVALUE 9 NO CYCLE;",
                     "table Order added | CREATE TABLE \"b\".\"Order\" ();",
                     "table ord added | CREATE TABLE \"b\".\"ord\" ();",
                     "table order added | CREATE TABLE \"b\".\"order\" ();",
                     "column z.new added | ALTER TABLE \"b\".\"z\" ADD COLUMN \"new\" int;",
                     "view a_view added | CREATE VIEW \"b\".\"a_view\" AS SELECT 1;"}));
}

TEST(DiffSnapshots, EnumLabels) {
  struct Case {
    // The target comes first here, unlike the argument order of diff_snapshots.
    Strings target, source, expected;
  };
  // Labels can be added in place as long as the target's labels appear in the source in the same
  // order. For target a, b and source c, a, x, y, b, z, the label c goes before a, x and y both go
  // before b, and z has no later label, so it is appended. PostgreSQL has no statement to drop or
  // reorder enum labels, so those cases are destructive and carry no SQL.
  const Case cases[] = {
      {{"a", "b"}, {"a", "b", "c"}, {"enum e changed | ALTER TYPE \"s\".\"e\" ADD VALUE 'c';"}},
      {{}, {"it's"}, {"enum e changed | ALTER TYPE \"s\".\"e\" ADD VALUE 'it''s';"}},
      // New labels between the target's go before the next label the target has.
      {{"a", "b"},
       {"c", "a", "x", "y", "b", "z"},
       {"enum e changed | ALTER TYPE \"s\".\"e\" ADD VALUE 'c' BEFORE 'a'; | ALTER TYPE "
        "\"s\".\"e\" ADD VALUE 'x' BEFORE 'b'; | ALTER TYPE \"s\".\"e\" ADD VALUE 'y' BEFORE "
        "'b'; | ALTER TYPE \"s\".\"e\" ADD VALUE 'z';"}},
      // A label only the target has, or another order, is an item whichever side is the source.
      {{"a", "b"}, {"b", "a"}, {"enum e changed !"}},
      {{"a", "b", "c"}, {"a", "b"}, {"enum e changed !"}},
      {{"a", "b"}, {"a", "b", "c"}, {"enum e changed | ALTER TYPE \"s\".\"e\" ADD VALUE 'c';"}},
      {{"a", "x"}, {"a", "b"}, {"enum e changed !"}},
      {{"a", "b"}, {"a", "b"}, {}},
  };
  for (const auto& c : cases) {
    auto source = snap("postgresql");
    auto target = snap("postgresql");
    source.enums.push_back({"s", "e", c.source});
    target.enums.push_back({"s", "e", c.target});
    auto r = diff_snapshots(source, target);
    EXPECT_EQ(summary(r), c.expected);
    // An item with statements has one detail line listing what is added, with nothing on the old
    // side. A destructive one, checked below, shows the labels and a note in place of statements.
    if (!r.items.empty() && !r.items[0].destructive) {
      ASSERT_EQ(r.items[0].detail.size(), 1u);
      EXPECT_EQ(r.items[0].detail[0].label, "added labels");
      EXPECT_EQ(r.items[0].detail[0].old, "");
    }
    if (!r.items.empty() && r.items[0].destructive) {
      ASSERT_EQ(r.items[0].detail.size(), 2u);
      EXPECT_EQ(r.items[0].detail[0].label, "labels");
      EXPECT_EQ(r.items[0].detail[1].label, "note");
      EXPECT_TRUE(r.items[0].sync_sql.empty());
    }
  }
  auto source = snap("postgresql");
  // The quote in "it's" must be doubled in the type's definition too, not just in ADD VALUE.
  source.enums.push_back({"s", "e", {"it's", "b"}});
  EXPECT_EQ(summary(diff_snapshots(source, snap("postgresql"))),
            (Strings{"enum e added | CREATE TYPE \"s\".\"e\" AS ENUM ('it''s', 'b');"}));
  EXPECT_EQ(summary(diff_snapshots(snap("postgresql"), source)),
            (Strings{"enum e removed ! | DROP TYPE \"s\".\"e\";"}));
}

TEST(DiffSnapshots, Sequences) {
  auto source = snap("postgresql");
  auto target = snap("postgresql");
  // Increment, maximum and cycle differ while the other bounds are equal, so the statement names
  // those three and repeats nothing else.
  source.sequences.push_back({"s", "q", "1", "2", "1", "9223372036854775807", true});
  target.sequences.push_back({"s", "q", "1", "1", "1", "100", false});
  auto r = diff_snapshots(source, target);
  EXPECT_EQ(summary(r), (Strings{"sequence q changed | ALTER SEQUENCE \"s\".\"q\" INCREMENT BY 2 "
                                 "MAXVALUE 9223372036854775807 CYCLE;"}));
  ASSERT_EQ(r.items[0].detail.size(), 3u);
  EXPECT_EQ(r.items[0].detail[2].label, "cycle");
  EXPECT_EQ(r.items[0].detail[2].old, "false");
  EXPECT_EQ(r.items[0].detail[2].new_, "true");
  EXPECT_EQ(summary(diff_snapshots(snap("postgresql"), target)),
            (Strings{"sequence q removed ! | DROP SEQUENCE \"s\".\"q\";"}));

  // A removal waits for the tables whose defaults draw from the sequence; one owned by a column
  // that goes has no statement of its own.
  auto owned = target;
  // The sequence belongs to t.id, and the column's default also draws from it. Dropping table t
  // takes the sequence with it, so a DROP SEQUENCE afterwards would fail; the item stays in the
  // report with a note and no statement.
  owned.sequences.push_back(sequence("t_id_seq", "integer", "t", "id"));
  owned.tables.push_back(table("t", {col("id", "int", false, "nextval('s.t_id_seq'::regclass)")}));
  auto r2 = diff_snapshots(snap("postgresql"), owned);
  EXPECT_EQ(summary(r2), (Strings{"table t removed ! | DROP TABLE \"s\".\"t\";",
                                  "sequence q removed ! | DROP SEQUENCE \"s\".\"q\";",
                                  "sequence t_id_seq removed !"}));
  EXPECT_EQ(details(r2.items[2]), (Strings{"note:  → Dropped with t.id, the column that owns it"}));
}

// The source sorts orders before users, yet orders refers to users. The table, its unique and
// check constraints and its index can be made at once, but the foreign key has to wait until users
// exists, so it comes after the last table and before the view.
TEST(DiffSnapshots, AddedTableThenItsKeysAfterEveryOtherTable) {
  auto source = snap("postgresql");
  auto orders = table("orders", {col("id", "integer", false), col("user_id", "integer")}, {"id"});
  orders.foreign_keys.push_back(
      {"orders_user_fk", {"user_id"}, "s", "users", {"id"}, "CASCADE", "NO ACTION"});
  // The definition is a raw column list with uneven spacing. It is split, trimmed and quoted name
  // by name, giving (\"id\", \"user_id\"). The check text on the next line is trimmed but
  // otherwise kept as it is.
  orders.unique_constraints.push_back({"orders_uq", "unique", "id,  user_id"});
  orders.check_constraints.push_back({"orders_ck", "check", " CHECK ((id > 0)) "});
  orders.indexes.push_back({"orders_ix", {"user_id"}, true});
  source.tables.push_back(orders);
  source.tables.push_back(table("users", {col("id", "integer", false, "1")}, {"id"}));
  // Trailing semicolons are stripped and one is added back, so the statement does not end in
  // ";;;".
  source.views.push_back({"s", "v", "SELECT 1;;", true});
  EXPECT_EQ(
      summary(diff_snapshots(source, snap("postgresql"))),
      (Strings{
          "table orders added | CREATE TABLE \"s\".\"orders\" (\"id\" integer NOT NULL, "
          "\"user_id\" integer, PRIMARY KEY (\"id\"));",
          "constraint orders.orders_uq added | ALTER TABLE \"s\".\"orders\" ADD CONSTRAINT "
          "\"orders_uq\" UNIQUE (\"id\", \"user_id\");",
          "constraint orders.orders_ck added | ALTER TABLE \"s\".\"orders\" ADD CONSTRAINT "
          "\"orders_ck\" CHECK ((id > 0));",
          "index orders.orders_ix added | CREATE UNIQUE INDEX \"orders_ix\" ON \"s\".\"orders\" "
          "(\"user_id\");",
          "table users added | CREATE TABLE \"s\".\"users\" (\"id\" integer NOT NULL DEFAULT 1, "
          "PRIMARY KEY (\"id\"));",
          "constraint orders.orders_user_fk added | ALTER TABLE \"s\".\"orders\" ADD CONSTRAINT "
          "\"orders_user_fk\" FOREIGN KEY (\"user_id\") REFERENCES \"s\".\"users\" (\"id\") ON "
          "DELETE CASCADE ON UPDATE NO ACTION;",
          "view v added | CREATE MATERIALIZED VIEW \"s\".\"v\" AS SELECT 1;"}));
}

TEST(DiffSnapshots, SqliteAddsTablesAndViewsAsStored) {
  auto source = snap("sqlite", "main");
  auto t = table("child", {col("p", "INT")});
  // SQLite's stored text already contains the foreign key, the unique constraint and the check, so
  // no separate items are expected for them. The index is not part of that text and gets its own
  // statement.
  t.sql = "CREATE TABLE child (p INT REFERENCES parent, UNIQUE (p), CHECK (p > 0))";
  t.foreign_keys.push_back(
      {"fk_child_0", {"p"}, "main", "parent", {"id"}, "NO ACTION", "NO ACTION"});
  t.indexes.push_back({"child_p", {"p"}, false});
  source.tables.push_back(t);
  source.views.push_back({"main", "v", "CREATE VIEW v AS SELECT 1;", false});
  EXPECT_EQ(summary(diff_snapshots(source, snap("sqlite", "main"))),
            (Strings{"table child added | " + t.sql + ";",
                     "index child.child_p added | CREATE INDEX \"child_p\" ON \"child\" (\"p\");",
                     "view v added | CREATE VIEW v AS SELECT 1;"}));
}

// A case with an empty expectation differs in outer whitespace alone. Replacing in place is used
// when the view keeps its kind and its existing columns; a new column at the end is allowed. A
// changed column type, a change between plain and materialized, and any changed materialized view
// need a drop and a create, marked destructive. SQLite has no CREATE OR REPLACE VIEW, so it takes
// the same path.
TEST(DiffSnapshots, Views) {
  struct Case {
    std::string dialect;
    SnapshotView source, target;
    Strings expected;
  };
  const Case cases[] = {
      {"postgresql", {"s", "v", " SELECT 1 ", false}, {"s", "v", "SELECT 1", false}, {}},
      {"postgresql",
       {"s", "v", "SELECT 2;", false},
       {"s", "v", "SELECT 1", false},
       {"view v changed | CREATE OR REPLACE VIEW \"s\".\"v\" AS SELECT 2;"}},
      {"mysql",
       {"s", "v", "select 2", false},
       {"s", "v", "select 1", false},
       {"view v changed | CREATE OR REPLACE VIEW `s`.`v` AS select 2;"}},
      {"postgresql",
       {"s", "v", "SELECT 2", false},
       {"s", "v", "SELECT 1", true},
       {"view v changed ! | DROP MATERIALIZED VIEW \"s\".\"v\"; | CREATE VIEW \"s\".\"v\" AS "
        "SELECT 2;"}},
      {"postgresql",
       {"s", "v", "SELECT 2", true, {}, {{"v_ix", {"a"}, false, "CREATE INDEX v_ix ON s.v (a)"}}},
       {"s", "v", "SELECT 1", true},
       {"view v changed ! | DROP MATERIALIZED VIEW \"s\".\"v\"; CREATE MATERIALIZED VIEW "
        "\"s\".\"v\" AS SELECT 2; | CREATE INDEX v_ix ON s.v (a);"}},
      // A column that changes type or name: the server refuses to replace the view.
      {"postgresql",
       {"s", "v", "SELECT 2::bigint AS a", false, {col("a", "bigint")}},
       {"s", "v", "SELECT 1 AS a", false, {col("a", "integer")}},
       {"view v changed ! | DROP VIEW \"s\".\"v\"; CREATE VIEW \"s\".\"v\" AS SELECT "
        "2::bigint AS a;"}},
      {"postgresql",
       {"s", "v", "SELECT 1 AS a, 2 AS b", false, {col("a", "integer"), col("b", "integer")}},
       {"s", "v", "SELECT 1 AS a", false, {col("a", "integer")}},
       {"view v changed | CREATE OR REPLACE VIEW \"s\".\"v\" AS SELECT 1 AS a, 2 AS b;"}},
      {"sqlite",
       {"main", "v", "CREATE VIEW v AS SELECT 2", false},
       {"main", "v", "CREATE VIEW v AS SELECT 1", false},
       {"view v changed ! | DROP VIEW \"v\"; | CREATE VIEW v AS SELECT 2;"}},
  };
  for (const auto& c : cases) {
    // One view on each side and nothing else, so the whole report must equal the expectation.
    auto source = snap(c.dialect);
    auto target = snap(c.dialect);
    source.views.push_back(c.source);
    target.views.push_back(c.target);
    EXPECT_EQ(summary(diff_snapshots(source, target)), c.expected);
  }
  auto source = snap("postgresql");
  source.views.push_back({"s", "v", "SELECT 1", false});
  source.views.push_back({"s", "v", "SELECT 2", false});  // the later one counts
  auto target = snap("postgresql");
  // The target's text equals the first, overridden view of the source. The expected statement
  // selects 2, which shows that the second entry was used.
  target.views.push_back({"s", "v", "SELECT 1", true});
  EXPECT_EQ(summary(diff_snapshots(source, target)),
            (Strings{"view v changed ! | DROP MATERIALIZED VIEW \"s\".\"v\"; | CREATE VIEW "
                     "\"s\".\"v\" AS SELECT 2;"}));
  EXPECT_EQ(summary(diff_snapshots(snap("postgresql"), target)),
            (Strings{"view v removed ! | DROP MATERIALIZED VIEW \"s\".\"v\";"}));
}

// Type, nullability and default differ at once, and each becomes an item of its own. PostgreSQL
// alters them one at a time. MySQL's MODIFY restates the whole column, so its three statements are
// identical and running any one of them settles all three differences. In both, just the type
// change is destructive.
TEST(DiffTable, ColumnChangesByDialect) {
  const auto source = table("t", {col("c", "bigint", false, "5")});
  const auto target = table("t", {col("c", "int", true)});
  struct Case {
    Dialect dialect;
    Strings expected;
  };
  const Case cases[] = {
      {Dialect::Postgres,
       {"column t.c changed ! | ALTER TABLE \"s\".\"t\" ALTER COLUMN \"c\" TYPE bigint USING "
        "\"c\"::bigint;",
        "column t.c changed | ALTER TABLE \"s\".\"t\" ALTER COLUMN \"c\" SET NOT NULL;",
        "column t.c changed | ALTER TABLE \"s\".\"t\" ALTER COLUMN \"c\" SET DEFAULT 5;"}},
      {Dialect::MySql,
       {"column t.c changed ! | ALTER TABLE `s`.`t` MODIFY COLUMN `c` bigint NOT NULL DEFAULT 5;",
        "column t.c changed | ALTER TABLE `s`.`t` MODIFY COLUMN `c` bigint NOT NULL DEFAULT 5;",
        "column t.c changed | ALTER TABLE `s`.`t` MODIFY COLUMN `c` bigint NOT NULL DEFAULT 5;"}},
      // SQLite: each difference waits for the table's rebuild.
      {Dialect::Sqlite,
       {"column t.c changed !", "column t.c changed !", "column t.c changed !",
        "table t changed !"}},
  };
  for (const auto& c : cases) {
    DiffReport r;
    r.items = table_items(c.dialect, source, target).items;
    EXPECT_EQ(summary(r), c.expected);
  }
  // Swapping the sides must undo what the forward direction sets: DROP NOT NULL instead of SET NOT
  // NULL, and DROP DEFAULT instead of SET DEFAULT 5.
  DiffReport back;
  back.items = table_items(Dialect::Postgres, target, source).items;
  EXPECT_EQ(
      summary(back),
      (Strings{"column t.c changed ! | ALTER TABLE \"s\".\"t\" ALTER COLUMN \"c\" TYPE int "
               "USING \"c\"::int;",
               "column t.c changed | ALTER TABLE \"s\".\"t\" ALTER COLUMN \"c\" DROP NOT NULL;",
               "column t.c changed | ALTER TABLE \"s\".\"t\" ALTER COLUMN \"c\" DROP DEFAULT;"}));
  // A dropped default is an empty string in the detail, not a missing line.
  EXPECT_EQ(back.items[2].detail[0].new_, "");
  EXPECT_EQ(back.items[2].detail[0].old, "5");
}

// Nullability is the single difference at first, yet the statement must carry the default, the ON
// UPDATE clause and the comment as well. MySQL's MODIFY drops any attribute it is not given, so
// leaving one out would silently lose it.
TEST(DiffTable, MySqlRestatesTheWholeColumn) {
  auto source = table("t", {col("c", "timestamp", false, "current_timestamp()")});
  source.columns[0].extra = "on update current_timestamp()";
  // Holds a quote and one backslash. Both are doubled in the MySQL literal, because a backslash is
  // an escape character there by default.
  source.columns[0].comment = "it's \\ here";
  source.columns[0].collation = "";
  auto target = source;
  target.columns[0].nullable = true;
  DiffReport r;
  r.items = table_items(Dialect::MySql, source, target).items;
  EXPECT_EQ(summary(r), (Strings{"column t.c changed | ALTER TABLE `s`.`t` MODIFY COLUMN `c` "
                                 "timestamp NOT NULL DEFAULT current_timestamp() ON UPDATE "
                                 "current_timestamp() COMMENT 'it''s \\\\ here';"}));
  // A column that becomes computed cannot be modified: it goes and comes again where it was,
  // and what it held goes with it.
  source.columns[0].extra = "STORED GENERATED";
  source.columns[0].generated_kind = "STORED";
  source.columns[0].generated_expression = "now()";
  // The default, NOT NULL and ON UPDATE are gone from the new definition, as the value now comes
  // from the expression. FIRST puts the column back in its place, since c leads the table. All
  // three items carry the same pair of statements and are destructive.
  r.items = table_items(Dialect::MySql, source, target).items;
  const std::string again =
      " | ALTER TABLE `s`.`t` DROP COLUMN `c`; | ALTER TABLE `s`.`t` ADD COLUMN `c` timestamp "
      "GENERATED ALWAYS AS (now()) STORED COMMENT 'it''s \\\\ here' FIRST;";
  EXPECT_EQ(summary(r), (Strings{"column t.c changed !" + again, "column t.c changed !" + again,
                                 "column t.c changed !" + again}));
}

// Column b is NOT NULL without a default, which decides the SQLite result for the whole table:
// once one difference needs a rebuild, a and old lose their own statements too and wait for the
// "table t changed" item.
TEST(DiffTable, AddedAndRemovedColumns) {
  const auto target = table("t", {col("old", "text")});
  const auto source = table("t", {col("a", "int", false, "0"), col("b", "int", false)});
  // SQLite cannot add a NOT NULL column without a default: the table is made again.
  DiffReport sqlite;
  auto out = table_items(Dialect::Sqlite, source, target);
  // Column removals are held back by diff_table until other work is done. This call adds them to
  // items, so it must run before items is copied.
  out.append_waiting();
  sqlite.items = out.items;
  EXPECT_EQ(summary(sqlite), (Strings{"column t.a added !", "column t.b added !",
                                      "column t.old removed !", "table t changed !"}));
  auto nullable = source;
  // With b nullable, each difference has an ALTER TABLE that SQLite accepts, so no rebuild item
  // appears.
  nullable.columns[1].nullable = true;
  out = table_items(Dialect::Sqlite, nullable, target);
  out.append_waiting();
  sqlite.items = out.items;
  EXPECT_EQ(
      summary(sqlite),
      (Strings{"column t.a added | ALTER TABLE \"t\" ADD COLUMN \"a\" int NOT NULL DEFAULT 0;",
               "column t.b added | ALTER TABLE \"t\" ADD COLUMN \"b\" int;",
               "column t.old removed ! | ALTER TABLE \"t\" DROP COLUMN \"old\";"}));
  DiffReport pg;
  pg.items = table_items(Dialect::Postgres, source, target).items;
  // Index 1 is b, because added columns follow the source's order. PostgreSQL has its own ADD
  // COLUMN here and needs no rebuild.
  EXPECT_EQ(pg.items[1].sync_sql[0], "ALTER TABLE \"s\".\"t\" ADD COLUMN \"b\" int NOT NULL;");
}

TEST(DiffTable, PrimaryKeyConstraintsKeysAndIndexes) {
  // The same key columns in another order count as a change. It has no statement, just an item on
  // the table that is marked destructive.
  auto source = table("t", {}, {"b", "a"});
  auto target = table("t", {}, {"a", "b"});
  // The list of u1 differs in spacing alone and gives no item, while u2 gains a column and is
  // dropped and added in one entry.
  source.unique_constraints = {{"u1", "unique", " a, b "}, {"u2", "unique", "a, b"}};
  target.unique_constraints = {
      {"u1", "unique", "a, b"}, {"u2", "unique", "b"}, {"u3", "unique", "c"}};
  source.check_constraints = {{"c1", "check", "CHECK ((a > 1))"},
                              {"c2", "check", "CHECK ((b > 0))"}};
  target.check_constraints = {{"c1", "check", "CHECK ((a > 0))"}};
  // f1 differs just in the schema it refers to and gives no item. f2 changes its ON UPDATE action,
  // f3 is new and f4, in the target alone, goes away.
  source.foreign_keys = {{"f1", {"a"}, "x", "p", {"id"}, "CASCADE", "NO ACTION"},
                         {"f2", {"a"}, "s", "p", {"id"}, "NO ACTION", "CASCADE"},
                         {"f3", {"a"}, "s", "p", {"id"}, "NO ACTION", "NO ACTION"}};
  target.foreign_keys = {{"f1", {"a"}, "s", "p", {"id"}, "CASCADE", "NO ACTION"},
                         {"f2", {"a"}, "s", "p", {"id"}, "NO ACTION", "NO ACTION"},
                         {"f4", {"a"}, "s", "p", {"id"}, "NO ACTION", "NO ACTION"}};
  source.indexes = {{"i1", {"a"}, true}, {"i2", {"a"}, false}};
  target.indexes = {{"i1", {"a"}, false}, {"i3", {"b"}, false}};
  // Removing f4 lands in items, while the changed f2 and the new f3 land in foreign_keys. A caller
  // can thus hold back keys that refer to other tables until those tables exist.
  auto out = table_items(Dialect::Postgres, source, target);
  DiffReport r;
  r.items = out.items;
  EXPECT_EQ(
      summary(r),
      (Strings{
          "table t changed !",
          "constraint t.u2 changed ! | ALTER TABLE \"s\".\"t\" DROP CONSTRAINT \"u2\"; ALTER TABLE "
          "\"s\".\"t\" ADD CONSTRAINT \"u2\" UNIQUE (\"a\", \"b\");",
          "constraint t.u3 removed ! | ALTER TABLE \"s\".\"t\" DROP CONSTRAINT \"u3\";",
          "constraint t.c1 changed ! | ALTER TABLE \"s\".\"t\" DROP CONSTRAINT \"c1\"; ALTER TABLE "
          "\"s\".\"t\" ADD CONSTRAINT \"c1\" CHECK ((a > 1));",
          "constraint t.c2 added | ALTER TABLE \"s\".\"t\" ADD CONSTRAINT \"c2\" CHECK ((b > 0));",
          "constraint t.f4 removed ! | ALTER TABLE \"s\".\"t\" DROP CONSTRAINT \"f4\";",
          "index t.i1 changed ! | DROP INDEX \"s\".\"i1\"; CREATE UNIQUE INDEX \"i1\" ON "
          "\"s\".\"t\" (\"a\");",
          "index t.i2 added | CREATE INDEX \"i2\" ON \"s\".\"t\" (\"a\");",
          "index t.i3 removed ! | DROP INDEX \"s\".\"i3\";"}));
  EXPECT_EQ(r.items[0].detail[0].old, "a, b");
  EXPECT_EQ(r.items[0].detail[0].new_, "b, a");
  // Item 6 is index i1, which changed from plain to unique. Its column list is the same on both
  // sides, so this detail line shows equal values.
  EXPECT_EQ(r.items[6].detail[0].old, r.items[6].detail[0].new_);
  DiffReport keys;
  keys.items = out.foreign_keys;
  EXPECT_EQ(
      summary(keys),
      (Strings{"constraint t.f2 changed ! | ALTER TABLE \"s\".\"t\" DROP CONSTRAINT \"f2\"; "
               "ALTER TABLE \"s\".\"t\" ADD CONSTRAINT \"f2\" FOREIGN KEY (\"a\") REFERENCES "
               "\"s\".\"p\" (\"id\") ON DELETE NO ACTION ON UPDATE CASCADE;",
               "constraint t.f3 added | ALTER TABLE \"s\".\"t\" ADD CONSTRAINT \"f3\" FOREIGN "
               "KEY (\"a\") REFERENCES \"s\".\"p\" (\"id\") ON DELETE NO ACTION ON UPDATE NO "
               "ACTION;"}));
  // f2 differs in ON UPDATE, but this detail line shows equal values, as the ON DELETE action is
  // NO ACTION on both sides.
  EXPECT_EQ(keys.items[0].detail[0].old, keys.items[0].detail[0].new_);

  // MySQL: bare check expressions, index drops name their table.
  auto my = table_items(Dialect::MySql, source, target);
  // MySQL's writer wraps the stored text in CHECK (...) itself. The fixtures hold PostgreSQL's
  // form, which already has the word, and that is why CHECK appears twice here.
  EXPECT_EQ(my.items[4].sync_sql[0],
            "ALTER TABLE `s`.`t` ADD CONSTRAINT `c2` CHECK (CHECK ((b > 0)));");
  EXPECT_EQ(my.items.back().sync_sql[0], "DROP INDEX `i3` ON `s`.`t`;");
  // SQLite: every difference waits for the table's rebuild, each saying so without a
  // statement.
  auto lite = table_items(Dialect::Sqlite, source, target);
  // Needed before back() below, which is undefined on an empty list.
  ASSERT_FALSE(lite.items.empty());
  EXPECT_EQ(lite.items.back().name, "t");
  for (const auto& i : lite.items) {
    EXPECT_TRUE(i.sync_sql.empty());
    EXPECT_TRUE(i.destructive);
  }
  EXPECT_EQ(lite.items[0].detail.back().new_,
            "Made by the rebuild of table t (its \"table changed\" item), as SQLite's ALTER "
            "TABLE cannot make all of the table's differences");
}

TEST(DiffSnapshots, AStatementThatSplitsInTwoIsNeverSafe) {
  auto source = snap("mysql");
  auto target = snap("mysql");
  // The default closes its own quote and then carries two more statements. Pasted into an ALTER it
  // would run a DROP TABLE, so the item must be marked destructive even though a change of default
  // alone is not.
  source.tables.push_back(table("t", {col("c", "text", true, "'x'; DROP TABLE t; --")}));
  target.tables.push_back(table("t", {col("c", "text", true)}));
  auto r = diff_snapshots(source, target);
  ASSERT_EQ(r.items.size(), 1u);
  EXPECT_TRUE(r.items[0].destructive);
  // With the inner quote doubled, the whole text is one string literal and its semicolons are
  // plain characters. The statement stays in one piece and the mark goes away.
  source.tables[0].columns[0].default_value = "'x''; DROP TABLE t; --'";
  EXPECT_FALSE(diff_snapshots(source, target).items[0].destructive);
}

TEST(DiffReportJson, KeysInOrderAndEveryDetailAString) {
  DiffReport r;
  r.items.push_back(item("column", "t.c", "changed", {detail_line("default", "", "1")}, {}, false));
  r.items.push_back(
      item("view", "v", "added", {}, {"CREATE VIEW \"v\" AS\n SELECT 1;", "SELECT '\\'"}, true));
  r.source_label = "a";
  r.target_label = "b";
  r.scope = "s";
  // The tree and the text written directly, as the command replies, are the same.
  const std::string expected =
      R"({"items":[{"object_type":"column","name":"t.c","kind":"changed","detail":[{"label":"default","old":"","new":"1"}],"sync_sql":[],"destructive":false},)"
      R"({"object_type":"view","name":"v","kind":"added","detail":[],"sync_sql":["CREATE VIEW \"v\" AS\n SELECT 1;","SELECT '\\'"],"destructive":true}],"source_label":"a","target_label":"b","truncated":false,"scope":"s"})";
  EXPECT_EQ(to_json(r).dump(), expected);
  // The two writers are separate ways to the same bytes, so a key added or moved in one has to be
  // changed in the other as well.
  EXPECT_EQ(diff_report_json_text(r), expected);
}

}  // namespace
}  // namespace marovent::db::schema_diff

namespace marovent::db::schema_diff {
namespace {

TEST(DiffTable, IndexesCompareAndMakeTheirWholeDefinition) {
  auto source = table("t", {col("a", "text")});
  auto target = source;
  // i1 is built on an expression, so its column list is empty and the definition is the one place
  // that says what it indexes. i2 gains a WHERE clause with the same columns, and i3 differs in
  // outer spaces alone, so it gives no item.
  source.indexes = {
      {"i1", {}, true, "CREATE UNIQUE INDEX i1 ON s.t USING btree (lower(a))"},
      {"i2", {"a"}, false, "CREATE INDEX i2 ON s.t USING btree (a) WHERE (a <> ''::text)"},
      {"i3", {"a"}, false, "CREATE INDEX i3 ON s.t USING btree (a)"}};
  target.indexes = {{"i2", {"a"}, false, "CREATE INDEX i2 ON s.t USING btree (a)"},
                    {"i3", {"a"}, false, " CREATE INDEX i3 ON s.t USING btree (a) "}};
  DiffReport r;
  r.items = table_items(Dialect::Postgres, source, target).items;
  EXPECT_EQ(summary(r),
            (Strings{"index t.i1 added | CREATE UNIQUE INDEX i1 ON s.t USING btree (lower(a));",
                     "index t.i2 changed ! | DROP INDEX \"s\".\"i2\"; CREATE INDEX i2 ON s.t USING "
                     "btree (a) WHERE (a <> ''::text);"}));
  // The columns line shows a on both sides, so the definition line is what tells the reader why i2
  // changed.
  EXPECT_EQ(details(r.items[1]),
            (Strings{"columns: a → a", "definition: " + target.indexes[0].definition + " → " +
                                           source.indexes[1].definition}));

  // An added table's indexes are made the same way.
  auto added = snap("postgresql");
  added.tables.push_back(source);
  EXPECT_EQ(summary(diff_snapshots(added, snap("postgresql"))).back(),
            "index t.i3 added | CREATE INDEX i3 ON s.t USING btree (a);");
}

// The two keys have the same columns, target and actions, and differ just in when they are
// checked. PostgreSQL's writer drops and adds the key in one entry, with the timing at the end of
// the new definition.
TEST(DiffTable, ForeignKeyTimingIsComparedAndWritten) {
  auto source = table("t", {col("a", "int")});
  auto target = source;
  source.foreign_keys = {{"f", {"a"}, "s", "p", {"id"}, "NO ACTION", "NO ACTION"}};
  source.foreign_keys[0].deferrable = true;
  source.foreign_keys[0].initially_deferred = true;
  target.foreign_keys = {{"f", {"a"}, "s", "p", {"id"}, "NO ACTION", "NO ACTION"}};
  DiffReport r;
  r.items = table_items(Dialect::Postgres, source, target).foreign_keys;
  EXPECT_EQ(summary(r), (Strings{"constraint t.f changed ! | ALTER TABLE \"s\".\"t\" DROP "
                                 "CONSTRAINT \"f\"; ALTER TABLE \"s\".\"t\" ADD CONSTRAINT \"f\" "
                                 "FOREIGN KEY (\"a\") REFERENCES \"s\".\"p\" (\"id\") ON DELETE NO "
                                 "ACTION ON UPDATE NO ACTION DEFERRABLE INITIALLY DEFERRED;"}));
  // The action line is equal on both sides; the deferrable line carries the actual difference.
  EXPECT_EQ(details(r.items[0]), (Strings{"definition: NO ACTION → NO ACTION",
                                          "deferrable: NOT DEFERRABLE → DEFERRABLE INITIALLY "
                                          "DEFERRED"}));
}

// A column's removal waits until the table's constraints, keys and indexes that use it are
// dropped, and until other tables' keys are changed; views still come last.
TEST(DiffSnapshots, ColumnRemovalsFollowEveryOtherTableItem) {
  auto source = snap("postgresql");
  auto target = snap("postgresql");
  source.tables.push_back(table("a", {col("id", "int")}));
  // The check and the index both use rating. Each must be dropped by its own statement before the
  // column goes, or PostgreSQL would drop them along with it and the later statements would find
  // nothing.
  auto a = table("a", {col("id", "int"), col("rating", "int")});
  a.check_constraints = {{"a_rating_range", "check", "CHECK ((rating > 0))"}};
  a.indexes = {{"a_rating_ix", {"rating"}, false}};
  target.tables.push_back(a);
  auto b = table("b", {col("x", "int")});
  b.foreign_keys = {{"b_fk", {"x"}, "s", "a", {"id"}, "NO ACTION", "NO ACTION"}};
  // Table b exists in the source alone, so the report mixes removals on a with an added table, its
  // key and a view. The removal of a.rating is expected after all of them.
  source.tables.push_back(b);
  source.views.push_back({"s", "v", "SELECT 1", false});
  EXPECT_EQ(
      summary(diff_snapshots(source, target)),
      (Strings{"constraint a.a_rating_range removed ! | ALTER TABLE \"s\".\"a\" DROP "
               "CONSTRAINT \"a_rating_range\";",
               "index a.a_rating_ix removed ! | DROP INDEX \"s\".\"a_rating_ix\";",
               "table b added | CREATE TABLE \"s\".\"b\" (\"x\" int);",
               "constraint b.b_fk added | ALTER TABLE \"s\".\"b\" ADD CONSTRAINT \"b_fk\" "
               "FOREIGN KEY (\"x\") REFERENCES \"s\".\"a\" (\"id\") ON DELETE NO ACTION ON "
               "UPDATE NO ACTION;",
               "view v added | CREATE VIEW \"s\".\"v\" AS SELECT 1;",
               "column a.rating removed ! | ALTER TABLE \"s\".\"a\" DROP COLUMN \"rating\";"}));
}

// What the report removes goes once nothing left needs it: views before what they read (one
// over the other first), a table after the removed tables that reference it, round a cycle
// after the key that closes it, an enum type after the table that uses it.
TEST(DiffSnapshots, RemovalsGoOnceNothingNeedsThem) {
  // Builds a target whose every object is missing from the empty source it is compared with, so
  // the whole report consists of removals and just their order is in question.
  auto with_removals = [](std::string db_type) {
    auto target = snap(std::move(db_type));
    auto artist = table("gone_artist", {col("artist_id", "int"), col("best_record", "int")});
    // Closes the cycle: gone_artist refers to gone_record, which refers back to gone_artist. No
    // order of plain drops works, so this key is dropped first, in the same item that drops
    // gone_record.
    artist.foreign_keys = {
        {"gone_artist_best", {"best_record"}, "s", "gone_record", {"record_id"}, "", ""}};
    auto record = table("gone_record", {col("record_id", "int"), col("artist_id", "int"),
                                        col("label_id", "int"), col("mood", "mood")});
    // An empty schema stands for the table's own, so the first key makes gone_record go before
    // gone_artist. The second puts it before gone_label. The key to itself holds nothing back, and
    // the last one points into schema "t", outside this comparison.
    record.foreign_keys = {
        {"gone_record_artist", {"artist_id"}, "", "gone_artist", {"artist_id"}, "", ""},
        {"gone_record_label", {"label_id"}, "s", "gone_label", {"label_id"}, "", ""},
        {"gone_record_self", {"artist_id"}, "s", "gone_record", {"record_id"}, "", ""},
        {"gone_record_elsewhere", {"label_id"}, "t", "gone_artist", {"artist_id"}, "", ""}};
    target.tables = {artist, table("gone_label", {col("label_id", "int")}), record};
    target.enums.push_back({"s", "mood", {"calm"}});
    target.views = {{"s", "rated", "SELECT 1", false}, {"s", "rated_top", "SELECT 1", false}};
    // rated_top reads a column of rated, so it goes first, although rated sorts ahead of it by
    // name. The second entry has rated using itself, which must not count as a dependency or
    // neither view could ever be dropped.
    target.view_uses = {{"s", "rated_top", false, "rated", "one"},
                        {"s", "rated", false, "rated", ""}};
    return target;
  };
  struct Case {
    std::string db_type;
    Strings expected;
  };
  // MariaDB follows PostgreSQL's order and differs in its quoting. SQLite expects the same order
  // without the ALTER TABLE that breaks the cycle.
  const Case cases[] = {
      {"postgresql",
       {"view rated_top removed ! | DROP VIEW \"s\".\"rated_top\";",
        "view rated removed ! | DROP VIEW \"s\".\"rated\";",
        "table gone_record removed ! | ALTER TABLE \"s\".\"gone_artist\" DROP CONSTRAINT "
        "\"gone_artist_best\"; | DROP TABLE \"s\".\"gone_record\";",
        "table gone_artist removed ! | DROP TABLE \"s\".\"gone_artist\";",
        "table gone_label removed ! | DROP TABLE \"s\".\"gone_label\";",
        "enum mood removed ! | DROP TYPE \"s\".\"mood\";"}},
      {"mariadb",
       {"view rated_top removed ! | DROP VIEW `s`.`rated_top`;",
        "view rated removed ! | DROP VIEW `s`.`rated`;",
        "table gone_record removed ! | ALTER TABLE `s`.`gone_artist` DROP CONSTRAINT "
        "`gone_artist_best`; | DROP TABLE `s`.`gone_record`;",
        "table gone_artist removed ! | DROP TABLE `s`.`gone_artist`;",
        "table gone_label removed ! | DROP TABLE `s`.`gone_label`;",
        "enum mood removed ! | DROP TYPE `s`.`mood`;"}},
      // SQLite has no statement to drop a key, and needs none to drop a table.
      {"sqlite",
       {"view rated_top removed ! | DROP VIEW \"rated_top\";",
        "view rated removed ! | DROP VIEW \"rated\";",
        "table gone_record removed ! | DROP TABLE \"gone_record\";",
        "table gone_artist removed ! | DROP TABLE \"gone_artist\";",
        "table gone_label removed ! | DROP TABLE \"gone_label\";",
        "enum mood removed ! | DROP TYPE \"s\".\"mood\";"}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(summary(diff_snapshots(snap(c.db_type), with_removals(c.db_type))), c.expected)
        << c.db_type;
}

TEST(DiffSnapshots, SequenceTypeAndOwner) {
  auto source = snap("postgresql");
  auto target = snap("postgresql");
  // t_id_seq belongs to a table the target lacks; kept_seq to a column it has.
  source.sequences = {sequence("kept_seq", "integer", "kept", "id"),
                      sequence("loose", "integer", "kept", "id"), sequence("retyped", "integer"),
                      sequence("t_id_seq", "integer", "t", "id")};
  // loose has no owner here and gains one, while retyped changes type and loses its owner, which
  // becomes OWNED BY NONE in the same statement as the new type.
  target.sequences = {sequence("loose", "integer"), sequence("retyped", "bigint", "kept", "id")};
  source.tables = {table("kept", {col("id", "int")}), table("t", {col("id", "int")})};
  target.tables = {table("kept", {col("id", "int")})};
  auto r = diff_snapshots(source, target);
  EXPECT_EQ(
      summary(r),
      (Strings{
          "sequence kept_seq added | CREATE SEQUENCE \"s\".\"kept_seq\" AS integer START WITH 1 "
          "INCREMENT BY 1 MINVALUE 1 MAXVALUE 2147483647 NO CYCLE OWNED BY \"s\".\"kept\".\"id\";",
          "sequence loose changed | ALTER SEQUENCE \"s\".\"loose\" OWNED BY "
          "\"s\".\"kept\".\"id\";",
          "sequence retyped changed | ALTER SEQUENCE \"s\".\"retyped\" AS integer OWNED BY NONE;",
          "sequence t_id_seq added | CREATE SEQUENCE \"s\".\"t_id_seq\" AS integer START WITH 1 "
          "INCREMENT BY 1 MINVALUE 1 MAXVALUE 2147483647 NO CYCLE;",
          "table t added | CREATE TABLE \"s\".\"t\" (\"id\" int);",
          "sequence t_id_seq changed | ALTER SEQUENCE \"s\".\"t_id_seq\" OWNED BY "
          "\"s\".\"t\".\"id\";"}));
  EXPECT_EQ(details(r.items[2]), (Strings{"type: bigint → integer", "owned by: kept.id → "}));
  // Item 5 is the follow-up for t_id_seq, reported as a change although the sequence itself is
  // new.
  EXPECT_EQ(details(r.items[5]), (Strings{"owned by:  → t.id"}));
}

// PostgreSQL refuses a type change under a view: the target's views that read the column, and
// those that read them, are dropped first and made again after, each after what it reads.
TEST(DiffTable, TypeChangeUnderViews) {
  const auto source = table("t", {col("c", "bigint")});
  const auto target = table("t", {col("c", "int")});
  auto views = snap("postgresql");
  views.views = {{"s", "inner_v", "SELECT c FROM s.t;", false},
                 {"s", "outer_v", "SELECT c FROM s.inner_v", false},
                 {"s", "unrelated", "SELECT 1", false}};
  // outer_v reads the column through inner_v, so it has to be dropped as well, and before it. The
  // entry for unrelated names table t but no column, so that view is left alone.
  views.view_uses = {{"s", "inner_v", false, "t", "c"},
                     {"s", "outer_v", false, "inner_v", "c"},
                     {"s", "unrelated", false, "t", ""}};
  DiffItems out;
  diff_table(out, Dialect::Postgres, views, source, target);
  ASSERT_EQ(out.items.size(), 1u);
  // The views are made again in the reverse order of the drops, because outer_v cannot be created
  // until inner_v is back. All five statements belong to one item; running just some of them would
  // leave views missing.
  EXPECT_EQ(out.items[0].sync_sql,
            (Strings{"DROP VIEW \"s\".\"outer_v\";", "DROP VIEW \"s\".\"inner_v\";",
                     "ALTER TABLE \"s\".\"t\" ALTER COLUMN \"c\" TYPE bigint USING \"c\"::bigint;",
                     "CREATE VIEW \"s\".\"inner_v\" AS SELECT c FROM s.t;",
                     "CREATE VIEW \"s\".\"outer_v\" AS SELECT c FROM s.inner_v;"}));
  EXPECT_TRUE(out.items[0].destructive);

  // A materialized view is made again with its indexes.
  auto with_mat = views;
  with_mat.views.push_back({"s",
                            "mat",
                            "SELECT c FROM s.t",
                            true,
                            {},
                            {{"mat_c", {"c"}, true, "CREATE UNIQUE INDEX mat_c ON s.mat (c)"}}});
  // mat reads t.c directly, so it joins the drops and creates. Its unique index disappears with it
  // and is made again right after it.
  with_mat.view_uses.push_back({"s", "mat", true, "t", "c"});
  DiffItems mat;
  diff_table(mat, Dialect::Postgres, with_mat, source, target);
  ASSERT_EQ(mat.items.size(), 1u);
  EXPECT_EQ(mat.items[0].sync_sql,
            (Strings{"DROP VIEW \"s\".\"outer_v\";", "DROP MATERIALIZED VIEW \"s\".\"mat\";",
                     "DROP VIEW \"s\".\"inner_v\";",
                     "ALTER TABLE \"s\".\"t\" ALTER COLUMN \"c\" TYPE bigint USING \"c\"::bigint;",
                     "CREATE VIEW \"s\".\"inner_v\" AS SELECT c FROM s.t;",
                     "CREATE MATERIALIZED VIEW \"s\".\"mat\" AS SELECT c FROM s.t;",
                     "CREATE UNIQUE INDEX mat_c ON s.mat (c);",
                     "CREATE VIEW \"s\".\"outer_v\" AS SELECT c FROM s.inner_v;"}));

  // Each case adds one view that cannot be made again from the snapshot: its definition is not
  // there, because it lies in another schema or was left out.
  struct Case {
    ViewUse blocking;
    std::string note;
  };
  const Case cases[] = {
      {{"other", "far", false, "inner_v", "c"},
       "Used by view other.far of another schema — drop it before changing the type"},
      {{"s", "gone", false, "t", "c"},
       "Used by view gone, which the snapshot left out — drop it before changing the type"},
  };
  for (const auto& c : cases) {
    // Works on a copy, so the view use added by one case does not block the next.
    auto blocked = views;
    blocked.view_uses.push_back(c.blocking);
    DiffItems items;
    diff_table(items, Dialect::Postgres, blocked, source, target);
    ASSERT_EQ(items.items.size(), 1u);
    // One such view is enough to withhold all statements, as a type change that drops the other
    // views would still be refused. The first case blocks through inner_v, not through the table
    // itself. The note tells the user what to drop by hand.
    EXPECT_TRUE(items.items[0].sync_sql.empty());
    ASSERT_EQ(items.items[0].detail.size(), 2u);
    EXPECT_EQ(items.items[0].detail[1].label, "note");
    EXPECT_EQ(items.items[0].detail[1].new_, c.note);
  }

  // SQLite has no statement for it, and says so.
  DiffItems lite;
  diff_table(lite, Dialect::Sqlite, views, source, target);
  ASSERT_EQ(lite.items[0].detail.size(), 2u);
  EXPECT_EQ(lite.items[0].detail[1].new_,
            "Made by the rebuild of table t (its \"table changed\" item), as SQLite's ALTER "
            "TABLE cannot make all of the table's differences");
}

}  // namespace
}  // namespace marovent::db::schema_diff
