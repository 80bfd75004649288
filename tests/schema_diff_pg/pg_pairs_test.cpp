// Pairs of schemas that differ in one property each, as the server defines it: each is
// reported, every statement runs through the editor's own command, and afterwards the catalogs
// agree or the difference is still listed, as an item no statement can carry. Run the other
// way round, no item marked safe takes anything away.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "pg_compare_fixture.hpp"

namespace marovent {
namespace {

using Strings = std::vector<std::string>;

// The upper bound of a range partition is exclusive: 2024-12-31 goes into payments_2024,
// 2025-01-01 does not. The text ends in a semicolon, as do the others here, so that pairs can
// append further statements to it.
constexpr const char* kPayments =
    "CREATE TABLE payments (id int NOT NULL, paid_at date NOT NULL, amount numeric(8,2)) "
    "PARTITION BY RANGE (paid_at);"
    "CREATE TABLE payments_2024 PARTITION OF payments FOR VALUES FROM ('2024-01-01') TO "
    "('2025-01-01');";
// Loads only after kPayments, since PARTITION OF needs the parent to exist. Its lower bound equals
// the upper bound of payments_2024 and still does not overlap it, because that bound is exclusive.
constexpr const char* kPayments2025 =
    "CREATE TABLE payments_2025 PARTITION OF payments FOR VALUES FROM ('2025-01-01') TO "
    "('2026-01-01');";
// The materialized view depends on both columns of film, so the server refuses to drop film or
// change their types while the view stands.
constexpr const char* kFilms =
    "CREATE TABLE film (id int PRIMARY KEY, title text);"
    "CREATE MATERIALIZED VIEW film_titles AS SELECT id, title FROM film;";

// One difference, written as two complete scripts. The target is the side that gets changed until
// it matches the source; the source is only read. Each script must load into an empty schema
// without help from the other, and must use unqualified names.
struct Pair {
  std::string what;
  std::string source;  // run with the schema first on the search path
  std::string target;
  // Written as object type, name and kind with a space between, such as "column t.a changed", and
  // in the order the report lists them. Left empty, the pair also demands that the catalogs of
  // both schemas end up equal.
  Strings left = {};  // items still listed once every statement ran, each without statement
};

// Both tests go through this list, so a new entry is run forwards in the first and in both
// directions in the second. The reversed run swaps the scripts, which means that the target script
// has to be as complete as the source script.
std::vector<Pair> pairs() {
  const std::string payments = kPayments;
  const std::string both_years = payments + kPayments2025;
  const std::string films = kFilms;
  // On a partitioned table this makes one index on the parent and one on each partition, already
  // attached, with names the server picks, such as payments_2024_amount_idx. The pair about an
  // unattached index spells out those names by hand and leaves the one of payments_2025 detached.
  const std::string amount_ix = "CREATE INDEX payments_amount ON payments (amount);";
  // Base type, NOT NULL, default and check are all set, so that each later domain pair can change
  // exactly one of them: the check to VALUE > 0, the default to 1, NOT NULL dropped, or the base
  // type to numeric(10,2).
  const std::string price =
      "CREATE DOMAIN price AS numeric(8,2) NOT NULL DEFAULT 0 CONSTRAINT "
      "price_positive CHECK (VALUE >= 0);";
  // In each entry the source comes before the target, and a fourth element lists what must remain.
  // It is given where PostgreSQL has no ALTER for the change, as for a partition key, a domain's
  // base type or the removal of an enum label, or where a rule depends on the object. A pair that
  // can be carried over in full leaves it out, for instance the enum label 'meh' between 'sad' and
  // 'ok', which ADD VALUE can place.
  return {
      {"a missing partition", both_years + amount_ix, payments + amount_ix},
      {"a missing partition whose index has a name of its own",
       both_years +
           "CREATE INDEX payments_amount ON ONLY payments (amount); CREATE INDEX p24_amount ON "
           "payments_2024 (amount); ALTER INDEX payments_amount ATTACH PARTITION p24_amount; "
           "CREATE INDEX p25_amount ON payments_2025 (amount); ALTER INDEX payments_amount "
           "ATTACH PARTITION p25_amount;",
       payments +
           "CREATE INDEX payments_amount ON ONLY payments (amount); CREATE INDEX p24_amount ON "
           "payments_2024 (amount); ALTER INDEX payments_amount ATTACH PARTITION p24_amount;"},
      {"a missing default partition",
       both_years + "CREATE TABLE payments_other PARTITION OF payments DEFAULT;", both_years},
      {"a missing partition of a list and hash partitioned table",
       "CREATE TABLE stock (store int, item int) PARTITION BY LIST (store); CREATE TABLE "
       "stock_1 PARTITION OF stock FOR VALUES IN (1, 2) PARTITION BY HASH (item); CREATE TABLE "
       "stock_1_a PARTITION OF stock_1 FOR VALUES WITH (MODULUS 2, REMAINDER 0); CREATE TABLE "
       "stock_1_b PARTITION OF stock_1 FOR VALUES WITH (MODULUS 2, REMAINDER 1); CREATE INDEX "
       "stock_item ON stock (item);",
       "CREATE TABLE stock (store int, item int) PARTITION BY LIST (store); CREATE INDEX "
       "stock_item ON stock (item);"},
      {"a detached partition", both_years,
       both_years + "ALTER TABLE payments DETACH PARTITION payments_2025;"},
      {"a partition's bound", both_years,
       payments + "CREATE TABLE payments_2025 PARTITION OF payments FOR VALUES FROM "
                  "('2025-01-01') TO ('2027-01-01');"},
      {"a partitioned table against a plain one",
       payments,
       "CREATE TABLE payments (id int NOT NULL, paid_at date NOT NULL, amount numeric(8,2));"
       "CREATE TABLE payments_2024 (id int NOT NULL, paid_at date NOT NULL, amount "
       "numeric(8,2));",
       {"table payments changed", "table payments_2024 changed"}},
      {"a partition of a table the target keeps plain",
       payments,
       "CREATE TABLE payments (id int NOT NULL, paid_at date NOT NULL, amount numeric(8,2));",
       {"table payments changed", "table payments_2024 added"}},
      {"a table of no columns", "CREATE TABLE marker (); CREATE TABLE kept (id int);",
       "CREATE TABLE kept (id int);"},
      {"the partition key",
       "CREATE TABLE payments (id int NOT NULL, paid_at date) PARTITION BY RANGE (paid_at);",
       "CREATE TABLE payments (id int NOT NULL, paid_at date) PARTITION BY RANGE (id);",
       {"table payments changed"}},
      {"an index of a partitioned table", both_years + amount_ix, both_years},
      // What the parent gets, its partitions get with it.
      {"a column of a partitioned table", both_years + "ALTER TABLE payments ADD note text;",
       both_years},
      {"a column's type in a partitioned table",
       both_years + "ALTER TABLE payments ALTER amount TYPE numeric(10,2);", both_years},
      {"a check of a partitioned table",
       both_years + "ALTER TABLE payments ADD CONSTRAINT positive CHECK (amount > 0);", both_years},
      {"a partition's own default",
       both_years + "ALTER TABLE payments_2025 ALTER amount SET DEFAULT 0;", both_years},
      {"an index not attached to its parent's", both_years + amount_ix,
       both_years + "CREATE INDEX payments_amount ON ONLY payments (amount);"
                    "CREATE INDEX payments_2024_amount_idx ON payments_2024 (amount);"
                    "ALTER INDEX payments_amount ATTACH PARTITION payments_2024_amount_idx;"
                    "CREATE INDEX payments_2025_amount_idx ON payments_2025 (amount);"},
      {"an index of a materialized view",
       films + "CREATE UNIQUE INDEX film_titles_id ON film_titles (id);", films},
      {"a materialized view's query",
       "CREATE TABLE film (id int PRIMARY KEY, title text); CREATE MATERIALIZED VIEW "
       "film_titles AS SELECT id, title FROM film WHERE id > 0; CREATE UNIQUE INDEX "
       "film_titles_id ON film_titles (id);",
       films + "CREATE UNIQUE INDEX film_titles_id ON film_titles (id);"},
      {"an enum label only the target has",
       "CREATE TYPE mood AS ENUM ('sad', 'ok');",
       "CREATE TYPE mood AS ENUM ('sad', 'ok', 'happy');",
       {"enum mood changed"}},
      {"an enum label between others", "CREATE TYPE mood AS ENUM ('sad', 'meh', 'ok');",
       "CREATE TYPE mood AS ENUM ('sad', 'ok');"},
      {"a missing domain", price, ""},
      {"a column of a domain against its base type", price + "CREATE TABLE item (p price);",
       price + "CREATE TABLE item (p numeric(8,2));"},
      {"a domain's check", price,
       "CREATE DOMAIN price AS numeric(8,2) NOT NULL DEFAULT 0 CONSTRAINT price_positive CHECK "
       "(VALUE > 0);"},
      {"a domain's default", price,
       "CREATE DOMAIN price AS numeric(8,2) NOT NULL DEFAULT 1 CONSTRAINT price_positive CHECK "
       "(VALUE >= 0);"},
      {"a domain's NOT NULL", price,
       "CREATE DOMAIN price AS numeric(8,2) DEFAULT 0 CONSTRAINT price_positive CHECK (VALUE "
       ">= 0);"},
      {"a domain's base type",
       price,
       "CREATE DOMAIN price AS numeric(10,2) NOT NULL DEFAULT 0 CONSTRAINT price_positive CHECK "
       "(VALUE >= 0);",
       {"domain price changed"}},
      {"a generated column",
       "CREATE TABLE line (qty int, price numeric(8,2), total numeric(10,2) GENERATED ALWAYS AS "
       "(qty * price) STORED);",
       "CREATE TABLE line (qty int, price numeric(8,2));"},
      {"a generated column's expression",
       "CREATE TABLE line (qty int, price numeric(8,2), total numeric(10,2) GENERATED ALWAYS AS "
       "(qty * price) STORED);",
       "CREATE TABLE line (qty int, price numeric(8,2), total numeric(10,2) GENERATED ALWAYS AS "
       "(qty * price * 2) STORED);"},
      {"an identity column", "CREATE TABLE rental (id int GENERATED ALWAYS AS IDENTITY);",
       "CREATE TABLE rental (id int NOT NULL);"},
      {"an identity's kind", "CREATE TABLE rental (id int GENERATED ALWAYS AS IDENTITY);",
       "CREATE TABLE rental (id int GENERATED BY DEFAULT AS IDENTITY);"},
      {"a column's collation", "CREATE TABLE actor (name text COLLATE \"C\");",
       "CREATE TABLE actor (name text);"},
      {"an array type", "CREATE TABLE film (tags text[]);", "CREATE TABLE film (tags text);"},
      {"a numeric's precision", "CREATE TABLE film (rate numeric(4,2));",
       "CREATE TABLE film (rate numeric(6,2));"},
      {"a view's column type",
       "CREATE TABLE t (a int); CREATE VIEW v AS SELECT a::bigint AS a FROM t;",
       "CREATE TABLE t (a int); CREATE VIEW v AS SELECT a FROM t;"},
      {"a view's column type under another view",
       "CREATE TABLE t (a int); CREATE VIEW v AS SELECT a::bigint AS a FROM t; CREATE VIEW w AS "
       "SELECT a FROM v;",
       "CREATE TABLE t (a int); CREATE VIEW v AS SELECT a FROM t; CREATE VIEW w AS SELECT a FROM "
       "v;"},
      {"a default", "CREATE TABLE t (a int DEFAULT 1);", "CREATE TABLE t (a int DEFAULT 2);"},
      // Rules are not compared: one in the way of a change leaves the item without statement.
      {"a column's type under a rule",
       "CREATE TABLE t (a bigint); CREATE TABLE log (a bigint); CREATE RULE keep AS ON INSERT TO "
       "log DO ALSO INSERT INTO t VALUES (NEW.a);",
       "CREATE TABLE t (a int); CREATE TABLE log (a bigint); CREATE RULE keep AS ON INSERT TO "
       "log DO ALSO INSERT INTO t VALUES (NEW.a);",
       {"column t.a changed"}},
      {"a table a rule reads",
       "CREATE TABLE log (a int);",
       "CREATE TABLE t (a int); CREATE TABLE log (a int); CREATE RULE keep AS ON INSERT TO log "
       "DO ALSO INSERT INTO t VALUES (NEW.a);",
       {"table t removed"}},
      {"a column's type under a materialized view with an index",
       "CREATE TABLE t (a bigint); CREATE MATERIALIZED VIEW mv AS SELECT a FROM t; CREATE UNIQUE "
       "INDEX mv_a ON mv (a);",
       "CREATE TABLE t (a int); CREATE MATERIALIZED VIEW mv AS SELECT a FROM t; CREATE UNIQUE "
       "INDEX mv_a ON mv (a);"},
      // The server keeps a key into a partitioned table as one more key a partition; only the
      // declared one is compared.
      {"a foreign key into a partitioned table",
       both_years + "ALTER TABLE payments ADD PRIMARY KEY (paid_at, id); CREATE TABLE refund "
                    "(paid_at date, id int, CONSTRAINT refund_payment FOREIGN KEY (paid_at, id) "
                    "REFERENCES payments);",
       both_years + "ALTER TABLE payments ADD PRIMARY KEY (paid_at, id); CREATE TABLE refund "
                    "(paid_at date, id int);"},
  };
}

// What the server holds of one schema, its name taken out: each relation with its kind,
// partitioning and parent; each column's type, NOT NULL, default, generation, identity and
// collation; each index as printed, whether it is valid and what it is attached to; each
// constraint, view query, enum's labels and domain.
constexpr const char* kCatalogPicture = R"(
SELECT COALESCE(string_agg(line, E'\n' ORDER BY line), '') FROM (
  SELECT 'rel ' || c.relname || ' ' || c.relkind || ' ' || COALESCE(pg_get_partkeydef(c.oid), '')
         || ' ' || COALESCE(pg_get_expr(c.relpartbound, c.oid), '') || ' ' ||
         COALESCE((SELECT p.relname FROM pg_inherits i JOIN pg_class p ON p.oid = i.inhparent
                   WHERE i.inhrelid = c.oid), '') AS line
    FROM pg_class c WHERE c.relnamespace = '{0}'::regnamespace
  UNION ALL
  SELECT 'col ' || c.relname || '.' || a.attname || ' ' || format_type(a.atttypid, a.atttypmod)
         || ' ' || a.attnotnull || ' ' || COALESCE(pg_get_expr(d.adbin, d.adrelid), '') || ' '
         || a.attgenerated || ' ' || a.attidentity || ' ' || a.attcollation::regcollation::text
    FROM pg_class c JOIN pg_attribute a ON a.attrelid = c.oid AND a.attnum > 0
         AND NOT a.attisdropped LEFT JOIN pg_attrdef d ON d.adrelid = c.oid AND d.adnum = a.attnum
   WHERE c.relnamespace = '{0}'::regnamespace AND c.relkind IN ('r', 'p', 'v', 'm')
  UNION ALL
  SELECT 'idx ' || pg_get_indexdef(x.indexrelid) || ' ' || x.indisvalid
    FROM pg_index x JOIN pg_class i ON i.oid = x.indexrelid
   WHERE i.relnamespace = '{0}'::regnamespace
  UNION ALL
  SELECT 'con ' || COALESCE(c.relname, t.typname) || ' ' || con.conname || ' ' ||
         pg_get_constraintdef(con.oid)
    FROM pg_constraint con LEFT JOIN pg_class c ON c.oid = con.conrelid
         LEFT JOIN pg_type t ON t.oid = con.contypid
   WHERE con.connamespace = '{0}'::regnamespace
  UNION ALL
  SELECT 'view ' || c.relname || ' ' || pg_get_viewdef(c.oid)
    FROM pg_class c WHERE c.relnamespace = '{0}'::regnamespace AND c.relkind IN ('v', 'm')
  UNION ALL
  SELECT 'enum ' || t.typname || ' ' ||
         (SELECT string_agg(enumlabel, ',' ORDER BY enumsortorder) FROM pg_enum
           WHERE enumtypid = t.oid)
    FROM pg_type t WHERE t.typnamespace = '{0}'::regnamespace AND t.typtype = 'e'
  UNION ALL
  SELECT 'domain ' || t.typname || ' ' || format_type(t.typbasetype, t.typtypmod) || ' ' ||
         t.typnotnull || ' ' || COALESCE(t.typdefault, '') || ' ' ||
         t.typcollation::regcollation::text
    FROM pg_type t WHERE t.typnamespace = '{0}'::regnamespace AND t.typtype = 'd'
) lines)";

// What a schema has, each thing a line: relations, columns, constraints, partition and index
// memberships, enum labels. Whatever a safe statement does, none of these may go.
constexpr const char* kHoldings = R"(
SELECT COALESCE(string_agg(line, E'\n' ORDER BY line), '') FROM (
  SELECT 'rel ' || relname || ' ' || relkind AS line FROM pg_class
   WHERE relnamespace = '{0}'::regnamespace
  UNION ALL
  SELECT 'col ' || c.relname || '.' || a.attname FROM pg_class c JOIN pg_attribute a
      ON a.attrelid = c.oid AND a.attnum > 0 AND NOT a.attisdropped
   WHERE c.relnamespace = '{0}'::regnamespace
  UNION ALL
  SELECT 'con ' || conname FROM pg_constraint WHERE connamespace = '{0}'::regnamespace
  UNION ALL
  SELECT 'member ' || c.relname || ' of ' || p.relname FROM pg_inherits i
      JOIN pg_class c ON c.oid = i.inhrelid JOIN pg_class p ON p.oid = i.inhparent
   WHERE c.relnamespace = '{0}'::regnamespace
  UNION ALL
  SELECT 'label ' || t.typname || '.' || e.enumlabel FROM pg_enum e
      JOIN pg_type t ON t.oid = e.enumtypid WHERE t.typnamespace = '{0}'::regnamespace
) lines)";

// Gives one element a line and none for empty text, so a schema that holds nothing yields an empty
// list instead of one blank entry. A newline at the end adds no element either.
Strings lines(const std::string& text) {
  Strings out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// The two schemas of a pair have different names, and the server prints them inside definitions,
// as in "CREATE INDEX payments_amount ON p58s_0.payments". Taking the qualifier out leaves "ON
// payments" on both sides, without which no two pictures with an index could be equal.
std::string without_schema(std::string text, const std::string& schema) {
  // The dot belongs to the search text: "p58s_1." does not match inside "p58s_10.", so a schema
  // with a longer number is left alone.
  const std::string prefix = schema + ".";
  // The search goes on from the same position, not behind it, because erasing has moved the
  // following text there. Each round shortens the text, so the loop ends.
  for (auto at = text.find(prefix); at != std::string::npos; at = text.find(prefix, at))
    text.erase(at, prefix.size());
  return text;
}

// All pairs share one database that lives as long as the suite, and each pair gets two schemas of
// its own in it. Source and target are therefore reached through the same connection and differ
// only by schema name. The schemas stay behind after a pair and go with the database at the end.
class PgPairs : public PgCompareApp {
 protected:
  // Worked out anew at each call, by the suite hooks as well as by the tests, so it has to give
  // the same name throughout a run.
  static std::string db() { return testing_env::compare_database("pairs"); }
  // Runs once before the first test of the suite, not before each one; the tests must not count on
  // an empty database, only on their own schema names.
  static void SetUpTestSuite() { testing_env::make_fresh_database(db()); }
  static void TearDownTestSuite() { testing_env::drop_database(db()); }

  // The script has to be empty or end in a semicolon, because RESET follows it directly. Empty is
  // a real case: the target of "a missing domain" is a schema with nothing in it. The script goes
  // in as an argument, so braces in it would not be read as format fields.
  void make(const std::string& schema, const std::string& script) {
    // The search path makes the unqualified names of a script land in this schema, which is how
    // the same text can be loaded under any name. It is reset at the end so that the setting does
    // not outlast the script.
    testing_env::pg_load(db(), fmt::format("DROP SCHEMA IF EXISTS {0} CASCADE; CREATE SCHEMA {0}; "
                                           "SET search_path = {0}; {1} RESET search_path;",
                                           schema, script));
  }
  // The query is a parameter and not a compile-time constant, hence fmt::runtime. Its only braces
  // may be the {0} fields, all of which take the schema name. The queries join their lines into a
  // single text value, empty if the schema holds nothing.
  std::string per_schema(const char* query, const std::string& schema) {
    return without_schema(scalar(db(), fmt::format(fmt::runtime(query), schema)), schema);
  }
  // A failed comparison is recorded as a failure but does not stop the caller, who gets a report
  // with no items. The first test then ends at its check for an empty list, before it reads the
  // scope, which this substitute does not have; the loops of the second test simply find nothing
  // to run.
  Json report(const std::string& id, const std::string& source, const std::string& target) {
    auto r = compare(id, source, id, target);
    EXPECT_TRUE(r) << r.error();
    return r.value_or(Json::object({{"items", Json::array()}}));
  }
};

// Each pair goes through compare, run, compare again. The second report must match the pair's
// leftovers exactly, and where there are none the catalogs are compared as well, so the verdict
// does not rest on the comparison alone.
TEST_F(PgPairs, EachDifferenceIsReportedAndEveryStatementBringsItOver) {
  const auto id = open("pg", db());
  int n = 0;
  for (const auto& pair : pairs()) {
    SCOPED_TRACE(pair.what);
    // The number keeps pairs apart: the first uses p58s_0 and p58t_0, the next p58s_1 and p58t_1.
    // The letters differ from those of the other test, which shares the database.
    const std::string source = fmt::format("p58s_{}", n), target = fmt::format("p58t_{}", n);
    ++n;
    make(source, pair.source);
    make(target, pair.target);
    // A fatal assertion inside a helper only leaves that helper. Without this check the loop would
    // go on and compare schemas that were loaded in part.
    if (HasFatalFailure()) return;
    const Json first = report(id, source, target);
    ASSERT_FALSE(first["items"].empty()) << "reported as identical";
    // Functions have to come first in the list of what is not compared. With another kind ahead of
    // them the longer text would be found later or not at all, and the two positions would differ.
    EXPECT_EQ(first["scope"].get<std::string>().find("Not compared: functions"),
              first["scope"].get<std::string>().find("Not compared:"));
    // Takes the statements from the first report, destructive ones included, so that the target
    // should now be as close to the source as statements can bring it.
    run_every_statement(id, first, sql::Dialect::Postgres);
    if (HasFatalFailure()) return;
    const Json second = report(id, source, target);
    Strings left;
    for (const auto& item : second["items"]) {
      // What is still listed must have nothing left to run. A statement here would mean that one
      // pass was not enough to bring over everything that can be brought over.
      EXPECT_TRUE(item["sync_sql"].empty()) << item.dump();
      // A difference that no statement can carry must not be shown as a safe one.
      EXPECT_TRUE(item["destructive"].get<bool>()) << item.dump();
      // Builds the form used in the pairs: object type "column", name "t.a" and kind "changed"
      // become "column t.a changed".
      left.push_back(item["object_type"].get<std::string>() + " " +
                     item["name"].get<std::string>() + " " + item["kind"].get<std::string>());
    }
    // Compares whole lists, so order and repeats count: "table payments changed" has to stand
    // before "table payments_2024 changed".
    EXPECT_EQ(left, pair.left) << first.dump(1);
    // With leftovers the pictures are bound to differ, by the very thing that could not be
    // changed, so only complete pairs are held to this.
    if (pair.left.empty()) {
      // Reads the server's catalogs directly, so a difference that the comparison overlooks still
      // shows up here. The lines are sorted, so the order of creation does not matter. Column
      // positions are not in the picture: a column added at the end equals one declared in the
      // middle. The order of enum labels is in it.
      EXPECT_EQ(per_schema(kCatalogPicture, target), per_schema(kCatalogPicture, source))
          << first.dump(1);
    }
  }
}

// Runs only the items not marked destructive and checks that everything the target held before is
// still there by name. Changed definitions are allowed: a column whose type was altered keeps its
// line, while one that was dropped loses it.
TEST_F(PgPairs, NoSafeItemTakesAnythingAway) {
  const auto id = open("pg", db());
  int n = 0;
  for (const auto& pair : pairs()) {
    // Reversal turns additions into removals. For "a missing partition" the forward run has to add
    // payments_2025; in the reversed run the target has it and the source does not, so taking it
    // away may only appear in a destructive item.
    for (bool reversed : {false, true}) {
      SCOPED_TRACE(pair.what + (reversed ? " (reversed)" : ""));
      const std::string source = fmt::format("p58a_{}", n), target = fmt::format("p58b_{}", n);
      // Counts runs, not pairs, since each direction needs fresh schemas: the first pair uses the
      // numbers 0 and 1, the second 2 and 3.
      ++n;
      make(source, reversed ? pair.target : pair.source);
      make(target, reversed ? pair.source : pair.target);
      if (HasFatalFailure()) return;
      const Json r = report(id, source, target);
      // Has to be read after loading and before the first statement, or a loss could not be
      // noticed.
      const auto before = lines(per_schema(kHoldings, target));
      for (const auto& item : r["items"]) {
        // Skipped items are not run at all, so the safe statements are tried on a target where the
        // destructive ones listed around them have not taken place.
        if (item["destructive"].get<bool>()) continue;
        for (const auto& text : item["sync_sql"]) {
          ddl(id, text);
          if (HasFatalFailure()) return;
        }
      }
      const auto after = lines(per_schema(kHoldings, target));
      const std::set<std::string> kept(after.begin(), after.end());
      // Tests that the old lines are contained in the new ones, not that both are equal, because
      // safe items are expected to add things. An empty target has no lines and so nothing to
      // lose.
      for (const auto& held : before) EXPECT_TRUE(kept.contains(held)) << held << r.dump(1);
    }
  }
}

}  // namespace
}  // namespace marovent
