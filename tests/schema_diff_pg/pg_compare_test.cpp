/*
 * Checks schema capture and comparison against a live PostgreSQL server, at two levels. Some tests
 * call `capture_pg` on a direct session and look at the snapshot, varying the cap, the helper
 * sessions and the session's settings. The others go through the app: they compare two schemas,
 * run the statements the report offers, compare again and look at what is left, at times asking
 * the catalogs directly as a second witness. The tests share three databases made once for the
 * suite, so each keeps to schemas that the others don't depend on finding unchanged.
 */
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <string>
#include <vector>

#include "db/schema/compare/capture.hpp"
#include "db/schema/compare/diff.hpp"
#include "drivers/pg/connect.hpp"
#include "pg_compare_fixture.hpp"

namespace marovent {
namespace {

using testing_env::PgServer;

std::string database(const std::string& suffix) {
  return testing_env::compare_database(suffix);
}

// The schemas p34a and p34b come from the fixture script and are loaded once, not before each
// test. p34a serves only as something to read. p34b is altered by the round trip between schemas,
// so a new test must not count on its first state; the helper test reads it too, but only sets
// captures of the same moment against each other.
class PgCompare : public PgCompareApp {
 protected:
  static void SetUpTestSuite() {
    // Only "main" gets the fixture. "a" and "b" stay empty until the round trip between databases
    // fills them.
    for (auto suffix : {"main", "a", "b"}) testing_env::make_fresh_database(database(suffix));
    testing_env::pg_load(database("main"), testing_env::read_fixture("pg/schema_diff.sql"));
  }
  static void TearDownTestSuite() {
    for (auto suffix : {"main", "a", "b"}) testing_env::drop_database(database(suffix));
  }
  void load(const std::string& db, const std::string& sql) { testing_env::pg_load(db, sql); }

  // Runs every statement of the report's safe items in order; the items left afterwards.
  Strings round_trip(const std::string& source, const std::string& source_schema,
                     const std::string& target, const std::string& target_schema) {
    // This function returns a value, so gtest's ASSERT macros can't be used in it: a failed
    // comparison is recorded with EXPECT and left by hand, before the report is read.
    auto first = compare(source, source_schema, target, target_schema);
    EXPECT_TRUE(first) << first.error();
    if (!first) return {};
    for (const auto& item : (*first)["items"]) {
      // Skipped items stay in the target and are expected back in the second report, which is how
      // callers see what was held to be destructive.
      if (item["destructive"].get<bool>()) continue;
      for (const auto& statement : item["sync_sql"]) {
        ddl(target, statement);
        // The ASSERT inside `ddl` leaves only `ddl`. Without this check the loop would go on
        // running statements that may rest on the one that failed.
        if (HasFatalFailure()) return {};
      }
    }
    auto second = compare(source, source_schema, target, target_schema);
    EXPECT_TRUE(second) << second.error();
    Strings left;
    // A failed second comparison is already recorded, and the empty report put in its place lets
    // the loop below run zero times instead of reading a missing value.
    const Json report = second.value_or(Json::object({{"items", Json::array()}}));
    for (const auto& item : report["items"]) {
      // A safe item still here means that its statement ran without error and yet did not bring
      // the two sides together.
      EXPECT_TRUE(item["destructive"].get<bool>()) << item.dump();
      left.push_back(item["object_type"].get<std::string>() + " " +
                     item["name"].get<std::string>() + " " + item["kind"].get<std::string>());
    }
    return left;
  }
};

TEST_F(PgCompare, CaptureKeepsKeyOrderBytesAndQualifiers) {
  PgServer pg;
  auto conn = testing_env::pg_open(pg, database("main"));
  // The session's own path must not change what is printed.
  ASSERT_EQ(testing_env::pg_run_script(conn.get(), "SET search_path = p34a, public"), "");
  auto s = db::schema_diff::capture_pg(conn.get(), "postgresql", "p34a");
  ASSERT_TRUE(s) << s.error();
  // The capture may set a path of its own while it reads, but the session must have its old one
  // back afterwards.
  EXPECT_EQ(testing_env::pg_scalar(conn.get(), "SHOW search_path"), "p34a, public");
  EXPECT_EQ(s->qualifier, "p34a");
  Strings tables;
  for (const auto& t : s->tables) tables.push_back(t.name);
  EXPECT_EQ(tables,
            (Strings{"Order", "both_ways", "order", "orders", "other_way", "shared", "users"}));
  // The positions used from here on rest on the order checked just above. It goes by bytes,
  // capitals first: "Order" is 0, "order" 2, `orders` 3 and `users` 6.
  const auto& orders = s->tables[3];
  // Key columns come in the key's order. Sorted by name they would read a, b, which is a different
  // index and a different constraint.
  EXPECT_EQ(orders.primary_key, (Strings{"b", "a"}));
  ASSERT_EQ(orders.unique_constraints.size(), 1u);
  EXPECT_EQ(orders.unique_constraints[0].definition, "b, a, id");
  EXPECT_EQ(orders.check_constraints[0].definition, "CHECK (note::text <> ''::text)");
  ASSERT_EQ(orders.foreign_keys.size(), 2u);
  EXPECT_EQ(orders.foreign_keys[0].ref_schema, "p34other");
  EXPECT_EQ(orders.foreign_keys[1].ref_schema, "p34a");
  EXPECT_EQ(orders.foreign_keys[1].on_delete, "CASCADE");
  // Key columns on both sides, into another schema's table and into this one's.
  EXPECT_EQ(orders.foreign_keys[0].columns, (Strings{"ref_id"}));
  EXPECT_EQ(orders.foreign_keys[0].ref_columns, (Strings{"id"}));
  EXPECT_EQ(orders.foreign_keys[1].columns, (Strings{"user_id"}));
  EXPECT_EQ(orders.foreign_keys[1].ref_columns, (Strings{"id"}));
  ASSERT_EQ(orders.indexes.size(), 1u);  // the key's and the constraint's indexes are not listed
  EXPECT_EQ(orders.indexes[0].columns, (Strings{"note", "id"}));
  EXPECT_EQ(orders.indexes[0].definition,
            "CREATE INDEX orders_note_ix ON p34a.orders USING btree (note, id)");
  EXPECT_FALSE(orders.foreign_keys[1].deferrable);
  const auto& users = s->tables[6];
  // With p34a on the path in force the server would print these names bare, as `users_id_seq` and
  // `mood`. The schema's name in all three shows that the capture did not read under the session's
  // path.
  EXPECT_EQ(users.columns[0].default_value, "nextval('p34a.users_id_seq'::regclass)");
  EXPECT_EQ(users.columns[2].data_type, "p34a.mood");
  EXPECT_EQ(users.columns[2].default_value, "'ok'::p34a.mood");
  Strings sequences;
  // The maximum is kept as text. 9223372036854775807 is the bigint limit and 2147483647 the
  // integer one, so the last sequence differs from `fresh` in type as well as in name.
  for (const auto& q : s->sequences) sequences.push_back(q.name + " " + q.maximum);
  EXPECT_EQ(sequences,
            (Strings{"counter 1000", "fresh 9223372036854775807", "users_id_seq 2147483647"}));
  EXPECT_EQ(s->sequences[2].data_type, "integer");
  // A sequence owned by a column belongs to that column's table, while `counter` has no owner and
  // stands alone.
  EXPECT_EQ(s->sequences[2].owner_table + "." + s->sequences[2].owner_column, "users.id");
  EXPECT_EQ(s->sequences[0].owner_table, "");
  // Which views read which columns: a column's type change drops them first.
  Strings uses;
  for (const auto& u : s->view_uses)
    if (u.view_name == "user_emails") uses.push_back(u.relation + "." + u.column);
  EXPECT_EQ(uses, (Strings{"users.email"}));
  ASSERT_EQ(s->enums.size(), 2u);
  EXPECT_EQ(s->enums[1].labels, (Strings{"sad", "ok", "happy", "it's"}));
  Strings views;
  for (const auto& v : s->views) views.push_back(v.name + (v.materialized ? " m" : ""));
  EXPECT_EQ(views, (Strings{"counts", "order_totals m", "user_emails"}));
  EXPECT_NE(s->views[2].definition.find("FROM p34a.users"), std::string::npos);

  // A failure reads as the server reported it.
  testing_env::pg_run_script(conn.get(), "BEGIN; SELECT 1/0");
  // The division error leaves the block open but aborted, and Postgres then refuses every query
  // until a rollback, so the capture fails on the server's own message.
  auto failed = db::schema_diff::capture_pg(conn.get(), "postgresql", "p34a");
  ASSERT_FALSE(failed);
  EXPECT_TRUE(failed.error().starts_with("ERROR:  current transaction is aborted") ||
              failed.error().starts_with("ERROR: current transaction is aborted"))
      << failed.error();
}

// A capture takes in only the tables the cap keeps: whatever the cap, it gives what the whole
// capture cut to it gives, a key into a table left out naming its columns all the same.
TEST_F(PgCompare, ACappedCaptureIsTheWholeOneCut) {
  // The script covers shapes a capped read could get wrong: a table without columns, a dropped
  // column ahead of a live one, a key to its own table, keys to tables that sort later, a
  // partition, and an index on a materialized view. It drops its schemas first, so it can be
  // loaded again.
  load(database("main"), R"(
    DROP SCHEMA IF EXISTS p58cap CASCADE; CREATE SCHEMA p58cap;
    CREATE TYPE p58cap.mood AS ENUM ('calm', 'loud');
    CREATE DOMAIN p58cap.positive AS int CHECK (VALUE > 0);
    CREATE SEQUENCE p58cap.loose_seq;
    CREATE TABLE p58cap."Empty" ();
    CREATE TABLE p58cap.account (id serial PRIMARY KEY, code text UNIQUE, gone int,
                                 qty p58cap.positive, CHECK (id > 0));
    ALTER TABLE p58cap.account DROP COLUMN gone;
    CREATE TABLE p58cap.back_ref (id int PRIMARY KEY, account_id int REFERENCES p58cap.account,
                                  parent int REFERENCES p58cap.back_ref);
    CREATE TABLE p58cap."Zed" (id int PRIMARY KEY, m p58cap.mood,
                               back_id int REFERENCES p58cap.back_ref ON DELETE CASCADE);
    CREATE TABLE p58cap.entry (id int, account_id int REFERENCES p58cap.account,
                               paid_at date NOT NULL) PARTITION BY RANGE (paid_at);
    CREATE TABLE p58cap.entry_2024 PARTITION OF p58cap.entry
      FOR VALUES FROM ('2024-01-01') TO ('2025-01-01');
    CREATE INDEX entry_paid_ix ON p58cap.entry (paid_at);
    CREATE VIEW p58cap.account_codes AS SELECT id, code FROM p58cap.account;
    CREATE MATERIALIZED VIEW p58cap.totals AS
      SELECT account_id, count(*) AS n FROM p58cap.entry GROUP BY 1;
    CREATE INDEX totals_ix ON p58cap.totals (account_id);
    DROP SCHEMA IF EXISTS p58bare CASCADE; CREATE SCHEMA p58bare;
    CREATE TABLE p58bare.a (id int); CREATE TABLE p58bare.b (id int); CREATE TABLE p58bare.c ();
  )");
  PgServer pg;
  auto conn = testing_env::pg_open(pg, database("main"));
  // An ASSERT in here leaves only the lambda, so a failure in one schema does not keep the next
  // one from being tried. The trace adds the schema's name to each message.
  auto each_cap_cuts = [&](const char* schema, std::size_t objects) {
    SCOPED_TRACE(schema);
    auto whole = db::schema_diff::capture_pg(conn.get(), "postgresql", schema, 1000);
    ASSERT_TRUE(whole) << whole.error();
    // The loop's upper bound and the `truncated` check both rest on this number. For p58cap the
    // script makes six tables, two views, two sequences (one of them behind the serial), an enum
    // and a domain, which is twelve besides the indexes.
    ASSERT_EQ(whole->object_count, objects);
    // Both edges are taken in. With the 3 objects of p58bare the caps run 0, 1, 2, 3, 4: the first
    // three must report a truncated snapshot, while 3 fits exactly and 4 leaves room, so neither
    // of those may.
    for (std::size_t cap = 0; cap <= objects + 1; ++cap) {
      auto capped = db::schema_diff::capture_pg(conn.get(), "postgresql", schema, cap);
      ASSERT_TRUE(capped) << capped.error();
      // The cut works on its argument in place, so each cap starts from a new copy; `whole` has to
      // stay whole for the next round.
      auto cut = *whole;
      db::schema_diff::apply_snapshot_cap(cut, cap);
      EXPECT_TRUE(*capped == cut) << "cap " << cap;
      // Equality alone would pass if both ways of cutting set the flag wrongly alike, so it is
      // also checked against the known count.
      EXPECT_EQ(capped->truncated, cap < objects) << "cap " << cap;
    }
  };
  // "Empty" has no column and is a table all the same; so is the partition.
  each_cap_cuts("p58cap", 12);
  // Tables alone, fewer read than there are.
  each_cap_cuts("p58bare", 3);
  // Capitals sort before small letters, so a cap of 2 keeps "Empty" and "Zed" and leaves out
  // `back_ref`. Zed's key points at that table, and its referenced column `id` must be known even
  // though the table itself was not taken in.
  auto first = db::schema_diff::capture_pg(conn.get(), "postgresql", "p58cap", 2);
  ASSERT_TRUE(first) << first.error();
  ASSERT_EQ(first->tables.size(), 2u);
  EXPECT_EQ(first->tables[0].name, "Empty");
  EXPECT_TRUE(first->tables[0].columns.empty());
  EXPECT_EQ(first->tables[1].name, "Zed");
  ASSERT_EQ(first->tables[1].foreign_keys.size(), 1u);
  EXPECT_EQ(first->tables[1].foreign_keys[0].ref_columns, (Strings{"id"}));
}

// Helper sessions read their share in the capturing session's snapshot and give what one
// session alone gives.
TEST_F(PgCompare, HelperSessionsGiveWhatOneSessionGives) {
  load(database("main"), R"(
    DROP SCHEMA IF EXISTS p58help CASCADE; CREATE SCHEMA p58help;
    CREATE TABLE p58help.events (id int, at timestamptz DEFAULT '2024-01-01 00:00:00+00',
                                 CHECK (id > 0)) PARTITION BY RANGE (at);
    CREATE TABLE p58help.events_2024 PARTITION OF p58help.events
      FOR VALUES FROM ('2024-01-01 00:00:00+00') TO ('2025-01-01 00:00:00+00');
    CREATE INDEX events_at_ix ON p58help.events (at);
  )");
  PgServer pg;
  auto conn = testing_env::pg_open(pg, database("main"));
  auto one = testing_env::pg_open(pg, database("main"));
  auto two = testing_env::pg_open(pg, database("main"));
  // Every session's own path and zone must not change what is printed.
  ASSERT_EQ(testing_env::pg_run_script(conn.get(), "SET search_path = p34a, public"), "");
  // The three sessions are set apart on purpose. If a helper read under its own settings, its
  // share would print times with a +09 offset, or p34b's names without their schema, and the
  // result would no longer equal the one read alone.
  ASSERT_EQ(testing_env::pg_run_script(one.get(), "SET TimeZone = 'Asia/Tokyo'"), "");
  ASSERT_EQ(testing_env::pg_run_script(two.get(), "SET search_path = p34b, public"), "");
  for (const char* schema : {"p34a", "p34b", "p34other", "p58help"}) {
    SCOPED_TRACE(schema);
    auto alone = db::schema_diff::capture_pg(conn.get(), "postgresql", schema);
    ASSERT_TRUE(alone) << alone.error();
    // The array only borrows the sessions: `one` and `two` own them and have to outlive each
    // capture that is handed the span.
    PGconn* const both[] = {one.get(), two.get()};
    // With 1 the span covers `one` alone, with 2 it covers both sessions, so sharing out the work
    // is tried with two different splits.
    for (std::size_t helpers : {1u, 2u}) {
      auto helped = db::schema_diff::capture_pg(conn.get(), "postgresql", schema,
                                                db::schema_diff::kSnapshotObjectCap,
                                                std::span(both, helpers));
      ASSERT_TRUE(helped) << helped.error();
      EXPECT_TRUE(*helped == *alone) << helpers;
    }
    // A helper in a block of its own is left out; the capturing session in the user's block
    // reads alone. Either block stays open.
    for (auto* blocked : {two.get(), conn.get()}) {
      // One session is blocked at a time, since the rollback below frees it before the next turn.
      // The settings made above were set outside this block, so rolling it back does not undo
      // them.
      ASSERT_EQ(testing_env::pg_run_script(blocked, "BEGIN; SELECT 1"), "");
      auto helped = db::schema_diff::capture_pg(conn.get(), "postgresql", schema,
                                                db::schema_diff::kSnapshotObjectCap, both);
      ASSERT_TRUE(helped) << helped.error();
      EXPECT_TRUE(*helped == *alone);
      // A capture that committed or rolled back the user's block would leave the session idle, and
      // one that failed inside it would leave PQTRANS_INERROR.
      EXPECT_EQ(PQtransactionStatus(blocked), PQTRANS_INTRANS);
      ASSERT_EQ(testing_env::pg_run_script(blocked, "ROLLBACK"), "");
    }
    // A transaction left open by the capture would show up here. It would also spoil the next
    // schema's turn, where a helper still in a block is left out and the comparison would no
    // longer test any helping.
    for (auto* session : {conn.get(), one.get(), two.get()})
      EXPECT_EQ(PQtransactionStatus(session), PQTRANS_IDLE);
  }
}

// A partition's bound and a default of a time with zone print in the session's zone: each side
// of a comparison is read in one zone, whatever its session's own.
TEST_F(PgCompare, BoundsAndDefaultsReadAlikeInEverySessionsTimeZone) {
  PgServer pg;
  auto conn = testing_env::pg_open(pg, database("main"));
  // Nothing is dropped first: the schema is new because the suite's database is, so no other test
  // may create p58tz.
  ASSERT_EQ(testing_env::pg_run_script(conn.get(), R"(
    CREATE SCHEMA p58tz;
    CREATE TABLE p58tz.events (at timestamptz DEFAULT '2024-01-01 00:00:00+00') PARTITION BY RANGE (at);
    CREATE TABLE p58tz.events_2024 PARTITION OF p58tz.events
      FOR VALUES FROM ('2024-01-01 00:00:00+00') TO ('2025-01-01 00:00:00+00');
  )"),
            "");
  std::vector<db::schema_diff::SchemaSnapshot> sides;
  for (const char* zone : {"America/New_York", "Asia/Tokyo"}) {
    // Read in the session's own zone, the lower bound would print as 2023-12-31 19:00:00-05 on the
    // first turn and as 2024-01-01 09:00:00+09 on the second. The same table would then look
    // changed between the two sides.
    ASSERT_EQ(testing_env::pg_run_script(conn.get(), fmt::format("SET TimeZone = '{}'", zone)), "");
    auto s = db::schema_diff::capture_pg(conn.get(), "postgresql", "p58tz");
    ASSERT_TRUE(s) << s.error();
    sides.push_back(std::move(*s));
  }
  // `events` sorts before `events_2024`, so table 0 is the partitioned parent and table 1 its
  // partition.
  ASSERT_EQ(sides[0].tables.size(), 2u);
  // The offset is +00 although neither session was set to UTC. This pins the text itself, which
  // the empty difference below could not do.
  EXPECT_EQ(sides[0].tables[1].partition_bound,
            "FOR VALUES FROM ('2024-01-01 00:00:00+00') TO ('2025-01-01 00:00:00+00')");
  EXPECT_EQ(sides[0].tables[0].partition_key, "RANGE (at)");
  EXPECT_EQ(sides[0].tables[1].partition_of, "events");
  EXPECT_TRUE(db::schema_diff::diff_snapshots(sides[0], sides[1]).items.empty());
}

// A foreign key names the unique index it leans on, but does not own it: the index is listed.
TEST_F(PgCompare, AUniqueIndexBehindAForeignKeyIsCaptured) {
  PgServer pg;
  auto conn = testing_env::pg_open(pg, database("main"));
  // Postgres does not renumber columns after a drop: `gone` keeps number 1 and `code` stays number
  // 2, though it is now the only live column. A key's column numbers therefore have to be matched
  // to the stored numbers, not to positions among the columns that remain.
  ASSERT_EQ(testing_env::pg_run_script(conn.get(), R"(
    CREATE SCHEMA p34fk;
    CREATE TABLE p34fk.parent (gone int, code text);
    ALTER TABLE p34fk.parent DROP COLUMN gone;
    CREATE UNIQUE INDEX parent_code ON p34fk.parent (code);
    CREATE TABLE p34fk.child (code text REFERENCES p34fk.parent (code));
  )"),
            "");
  auto s = db::schema_diff::capture_pg(conn.get(), "postgresql", "p34fk");
  ASSERT_TRUE(s) << s.error();
  ASSERT_EQ(s->tables.size(), 2u);
  // Tables come sorted by name, so `child` is 0 and `parent` is 1, the reverse of the order in
  // which they were made.
  ASSERT_EQ(s->tables[0].foreign_keys.size(), 1u);
  EXPECT_EQ(s->tables[0].foreign_keys[0].ref_columns, (Strings{"code"}));  // past a dropped one
  const auto& parent = s->tables[1];
  // The foreign key's catalog row points at `parent_code`. Leaving out each index that some
  // constraint points at would lose it, and without it the key could not be created in a target,
  // as Postgres demands a unique index on the referenced columns.
  ASSERT_EQ(parent.indexes.size(), 1u);
  EXPECT_EQ(parent.indexes[0].name, "parent_code");
  EXPECT_TRUE(parent.indexes[0].unique);
  EXPECT_EQ(parent.indexes[0].columns, (Strings{"code"}));
}

TEST_F(PgCompare, TargetNotOpen) {
  auto id = open("pg", database("main"));
  auto a = open("other", database("a"));
  // Disconnecting comes after a successful open, so the id is a known one and only the session is
  // gone. The comparison must report that, and say which side it was, instead of connecting again.
  ASSERT_TRUE(call("db_disconnect", {{"connectionId", a}}));
  auto r = compare(id, "p34a", a, "public");
  EXPECT_EQ(r.error(), "Target connection failed: not connected");
}

TEST_F(PgCompare, RoundTripBetweenSchemasOfOneConnection) {
  auto id = open("pg", database("main"));
  // One connection serves as both sides, so only the schema names tell source from target. Each
  // statement has to name p34b itself, because nothing about the session points to it.
  auto left = round_trip(id, "p34a", id, "p34b");
  // The labels in another order: no statement can reorder them.
  EXPECT_EQ(left,
            (Strings{"enum level changed", "column shared.kind changed",
                     "index shared.shared_kind_ix removed", "column shared.gone removed",
                     "table leftover removed", "sequence stale removed", "enum old_type removed"}));
  // Nothing of p34b reads or draws from p34a.
  EXPECT_EQ(scalar(database("main"), R"(
    WITH a AS (SELECT oid FROM pg_class WHERE relnamespace = 'p34a'::regnamespace
               UNION SELECT oid FROM pg_type WHERE typnamespace = 'p34a'::regnamespace),
         b AS (SELECT oid FROM pg_class WHERE relnamespace = 'p34b'::regnamespace
               UNION SELECT oid FROM pg_type WHERE typnamespace = 'p34b'::regnamespace
               UNION SELECT r.oid FROM pg_rewrite r JOIN pg_class c ON c.oid = r.ev_class
                     WHERE c.relnamespace = 'p34b'::regnamespace
               UNION SELECT d.oid FROM pg_attrdef d JOIN pg_class c ON c.oid = d.adrelid
                     WHERE c.relnamespace = 'p34b'::regnamespace
               UNION SELECT oid FROM pg_constraint WHERE connamespace = 'p34b'::regnamespace)
    SELECT count(*) FROM pg_depend WHERE objid IN (SELECT oid FROM b)
      AND refobjid IN (SELECT oid FROM a))"),
            "0");
  // The default is a text value that merely looks like a qualified name. Moving definitions from
  // p34a to p34b rewrites references to objects, but a string literal is data and has to arrive
  // unchanged.
  EXPECT_EQ(scalar(database("main"),
                   "SELECT pg_get_expr(adbin, adrelid) FROM pg_attrdef WHERE adrelid = "
                   "'p34b.users'::regclass AND adnum = 4"),
            "'p34a.x'::text");

  // A changed check: its statement drops and re-adds it whole.
  ddl(id, "ALTER TABLE p34b.users DROP CONSTRAINT users_n_check");
  // NOT VALID spares rows already in the table from the new condition, so the setup can't fail on
  // them. The bound of 5 against the source's 0 is the difference to be found.
  ddl(id, "ALTER TABLE p34b.users ADD CONSTRAINT users_n_check CHECK (n > 5) NOT VALID");
  auto r = compare(id, "p34a", id, "p34b");
  ASSERT_TRUE(r) << r.error();
  // Stays empty if no item bears that name, so the ASSERT_EQ below stops the test before an empty
  // script is run.
  std::string changed;
  for (const auto& item : (*r)["items"])
    if (item["name"] == "users.users_n_check") changed = item["sync_sql"][0];
  ASSERT_EQ(changed,
            "ALTER TABLE \"p34b\".\"users\" DROP CONSTRAINT \"users_n_check\"; ALTER TABLE "
            "\"p34b\".\"users\" ADD CONSTRAINT \"users_n_check\" CHECK (n > 0);");
  PgServer pg;
  auto conn = testing_env::pg_open(pg, database("main"));
  // Both statements stand in one text and run as one script, since the old constraint has to be
  // gone before another can take its name.
  ASSERT_EQ(testing_env::pg_run_script(conn.get(), changed), "");
  r = compare(id, "p34a", id, "p34b");
  ASSERT_TRUE(r) << r.error();
  // The report is not expected to be empty: the destructive items that the round trip skipped are
  // still there. Only constraints must have dropped out of it.
  for (const auto& item : (*r)["items"])
    EXPECT_NE(item["object_type"], "constraint") << item.dump();
}

TEST_F(PgCompare, RoundTripBetweenDatabases) {
  // The target knows neither the enum nor `users`, so the order of statements matters: `color`
  // before the table that uses it, `users` before the key on `orders.user_id`, and `orders.total`
  // before the view that filters on it. Any other order is refused by the server.
  load(database("a"), R"(
    CREATE TYPE color AS ENUM ('red', 'green');
    CREATE TABLE users (id serial PRIMARY KEY, name text NOT NULL, c color DEFAULT 'red');
    CREATE TABLE orders (id int PRIMARY KEY, user_id int REFERENCES users, total numeric(10,2) DEFAULT 0);
    CREATE INDEX orders_user ON orders (user_id);
    CREATE VIEW big AS SELECT * FROM orders WHERE total > 100;
  )");
  load(database("b"), "CREATE TABLE orders (id int PRIMARY KEY, extra text);");
  auto a = open("a", database("a"));
  auto b = open("b", database("b"));
  auto r = compare(a, "public", b, "public");
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ((*r)["source_label"], "public (postgresql) · " + a);
  // `extra` exists only in the target, and dropping it would lose its data, so it is the one item
  // the round trip leaves standing.
  EXPECT_EQ(round_trip(a, "public", b, "public"), (Strings{"column orders.extra removed"}));
}

// Every index form, a key checked at commit, a serial and views over a column whose type
// changes; and removals that need one another gone first: tables whose keys reference one
// another (round a cycle too) or that a kept table's key references, an enum type a removed
// table uses, views (one over the other) over a removed table and a removed column. Compared,
// every statement run (destructive ones too), compared again. Nothing is left, and the catalogs
// agree index by index.
TEST_F(PgCompare, EveryFormRoundTripsAndTheCatalogsAgree) {
  // Each index on `genre` has a namesake in p47dst that differs in one respect, such as
  // uniqueness, predicate, collation, method or included columns, so matching by name or column
  // alone would miss it. `track.milliseconds` goes from int to bigint while `long_tracks` reads it
  // and `longest` reads that view. Postgres refuses the type change as long as they exist, so both
  // must go, outer view first, and be made again afterwards.
  load(database("main"), R"(
    DROP SCHEMA IF EXISTS p47src CASCADE; DROP SCHEMA IF EXISTS p47dst CASCADE;
    CREATE SCHEMA p47src; CREATE SCHEMA p47dst;
    CREATE TABLE p47src.genre (genre_id int PRIMARY KEY, name text NOT NULL, label text,
                               tags text[], span int4range, total int);
    CREATE UNIQUE INDEX genre_name_uq ON p47src.genre (lower(name));
    CREATE INDEX genre_total_partial ON p47src.genre (total) WHERE total > 10;
    CREATE INDEX genre_label_collate ON p47src.genre (label COLLATE "C");
    CREATE INDEX genre_label_ops ON p47src.genre (label text_pattern_ops);
    CREATE INDEX genre_tags_gin ON p47src.genre USING gin (tags);
    CREATE INDEX genre_span_gist ON p47src.genre USING gist (span);
    CREATE INDEX genre_total_desc ON p47src.genre (total DESC NULLS LAST);
    CREATE INDEX genre_name_include ON p47src.genre (name) INCLUDE (total);
    CREATE TABLE p47src.track (track_id int PRIMARY KEY, genre_id int, milliseconds bigint,
                               CONSTRAINT track_genre_fk FOREIGN KEY (genre_id)
                                 REFERENCES p47src.genre DEFERRABLE INITIALLY DEFERRED);
    CREATE VIEW p47src.long_tracks AS
      SELECT track_id, milliseconds FROM p47src.track WHERE milliseconds > 300000;
    CREATE VIEW p47src.longest AS SELECT max(milliseconds) AS m FROM p47src.long_tracks;
    CREATE TABLE p47src.review (review_id serial PRIMARY KEY,
                                track_id int REFERENCES p47src.track DEFERRABLE, body text);
    CREATE INDEX review_body_ix ON p47src.review (lower(body)) WHERE body IS NOT NULL;

    CREATE TABLE p47dst.genre (genre_id int PRIMARY KEY, name text NOT NULL, label text,
                               tags text[], span int4range, total int);
    CREATE INDEX genre_name_uq ON p47dst.genre (name);
    CREATE INDEX genre_total_partial ON p47dst.genre (total);
    CREATE INDEX genre_label_collate ON p47dst.genre (label);
    CREATE INDEX genre_label_ops ON p47dst.genre (label);
    CREATE INDEX genre_tags_gin ON p47dst.genre (tags);
    CREATE INDEX genre_span_gist ON p47dst.genre (span);
    CREATE INDEX genre_total_desc ON p47dst.genre (total);
    CREATE INDEX genre_name_include ON p47dst.genre (name, total);
    CREATE TABLE p47dst.track (track_id int PRIMARY KEY, genre_id int, milliseconds int,
                               rating int CONSTRAINT track_rating_range CHECK (rating BETWEEN 1 AND 5),
                               CONSTRAINT track_genre_fk FOREIGN KEY (genre_id)
                                 REFERENCES p47dst.genre);
    CREATE VIEW p47dst.long_tracks AS
      SELECT track_id, milliseconds FROM p47dst.track WHERE milliseconds > 300000;
    CREATE VIEW p47dst.longest AS SELECT max(milliseconds) AS m FROM p47dst.long_tracks;
    CREATE TABLE p47dst.leftover (id serial PRIMARY KEY);
    CREATE SEQUENCE p47dst.loose_seq;
    CREATE TABLE p47dst.loose (id int DEFAULT nextval('p47dst.loose_seq'));
    CREATE TYPE p47dst.mood AS ENUM ('calm', 'loud');
    CREATE TABLE p47dst.gone_label (label_id int PRIMARY KEY);
    CREATE TABLE p47dst.gone_artist (artist_id int PRIMARY KEY, best_record int);
    CREATE TABLE p47dst.gone_record (record_id int PRIMARY KEY,
                                     artist_id int REFERENCES p47dst.gone_artist,
                                     label_id int REFERENCES p47dst.gone_label, mood p47dst.mood);
    ALTER TABLE p47dst.gone_artist ADD CONSTRAINT gone_artist_best
      FOREIGN KEY (best_record) REFERENCES p47dst.gone_record;
    ALTER TABLE p47dst.track ADD CONSTRAINT track_rating_label
      FOREIGN KEY (rating) REFERENCES p47dst.gone_label;
    CREATE VIEW p47dst.gone_moods AS SELECT mood FROM p47dst.gone_record;
    CREATE VIEW p47dst.rated AS SELECT track_id, rating FROM p47dst.track;
    CREATE VIEW p47dst.rated_top AS SELECT max(rating) AS top FROM p47dst.rated;
  )");
  // A failed ASSERT inside `load` returns from the helper but not from this test, which would go
  // on to compare schemas that were only half built.
  if (HasFatalFailure()) return;
  auto id = open("pg", database("main"));
  auto first = compare(id, "p47src", id, "p47dst");
  ASSERT_TRUE(first) << first.error();
  // A comparison that overlooked something would overlook it the second time too and still end
  // with nothing left. The count of the first report guards against that.
  EXPECT_EQ(item_names(*first).size(), 29u) << first->dump(1);
  // `gone_artist` and `gone_record` reference each other, so neither can be dropped plainly while
  // the other's key stands: a key has to go first. Likewise `gone_label` must wait for the key on
  // the kept `track`, and the type `mood` for the table and view that use it.
  run_every_statement(id, *first, sql::Dialect::Postgres);
  if (HasFatalFailure()) return;
  auto second = compare(id, "p47src", id, "p47dst");
  ASSERT_TRUE(second) << second.error();
  EXPECT_EQ(item_names(*second), Strings{});

  // The catalogs say the same of both schemas: each index as the server prints it (without the
  // schema's name), each foreign key's timing.
  auto per_schema = [&](std::string_view query, const std::string& schema) {
    // fmt checks format strings at compile time, and this one arrives as a parameter, so it has to
    // be marked as a runtime string. Queries that need the schema twice use {0} in both places.
    return scalar(database("main"), fmt::format(fmt::runtime(query), schema));
  };
  auto indexes = [&](const std::string& schema) {
    // Removing the schema prefix turns `ON p47src.genre` into `ON genre`, so equal indexes give
    // equal text on both sides. The ordering inside the aggregate is needed because rows otherwise
    // come in no fixed order.
    return per_schema(
        "SELECT string_agg(replace(pg_get_indexdef(i.indexrelid), '{0}.', ''), E'\\n' ORDER BY "
        "c.relname) FROM pg_index i JOIN pg_class c ON c.oid = i.indexrelid WHERE c.relnamespace "
        "= '{0}'::regnamespace",
        schema);
  };
  EXPECT_EQ(indexes("p47dst"), indexes("p47src"));
  // Two answers that were empty or wrong alike would also be equal, so one index is checked by its
  // text. In p47dst it began as a plain index on `name`, neither unique nor over lower(name).
  EXPECT_NE(indexes("p47dst").find("CREATE UNIQUE INDEX genre_name_uq ON genre USING btree "
                                   "(lower(name))"),
            std::string::npos);
  auto timing = [&](const std::string& schema) {
    return per_schema(
        "SELECT string_agg(conname || ' ' || condeferrable || ' ' || condeferred, ', ' ORDER BY "
        "conname) FROM pg_constraint WHERE connamespace = '{}'::regnamespace AND contype = 'f'",
        schema);
  };
  EXPECT_EQ(timing("p47dst"), timing("p47src"));
  // The two flags are deferrable and initially deferred. The review key may be deferred but starts
  // out immediate, giving true false. The track key is true true, although in p47dst it began as
  // neither.
  EXPECT_EQ(timing("p47dst"), "review_track_id_fkey true false, track_genre_fk true true");
  // The serial's sequence is an integer one, and goes with its table.
  EXPECT_EQ(scalar(database("main"),
                   "SELECT format_type(seqtypid, NULL) || ' ' || "
                   "pg_get_serial_sequence('p47dst.review', 'review_id') FROM pg_sequence WHERE "
                   "seqrelid = 'p47dst.review_review_id_seq'::regclass"),
            "integer p47dst.review_review_id_seq");
  // Dropping a table takes along only the sequences that its columns own. Had the serial been
  // rebuilt as a loose sequence with a nextval default, the sequence would outlive the table and
  // the count below would be 1.
  ddl(id, "DROP TABLE p47dst.review");
  EXPECT_EQ(scalar(database("main"),
                   "SELECT count(*) FROM pg_class WHERE relname = 'review_review_id_seq' AND "
                   "relnamespace = 'p47dst'::regnamespace"),
            "0");
}

}  // namespace
}  // namespace marovent
