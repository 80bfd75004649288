/*
 * Checks that opening a store brings any supported catalog to schema version 8, whether the file
 * is new, old, or stopped by a failing step. The tests prepare a file with fixture scripts or
 * direct SQL, open it through Store::open, and then inspect it through separate connections using
 * rows and schema_of. Upgraded catalogs are compared with the schema of a newly created one, so
 * the expected shape is not written out twice. The schema_version table records one row per step,
 * and its highest value tells which steps are still due.
 */
#include <gtest/gtest.h>

#include "catalog_files.hpp"
#include "store/store.hpp"

namespace marovent {
namespace {

namespace fs = std::filesystem;

using test_support::build_catalog;
using test_support::rows;
using test_support::schema_of;

const std::vector<std::string> kAllVersions = {"2", "3", "4", "5", "6", "7", "8"};

// Sorted by version, so back() is the highest step recorded.
std::vector<std::string> versions(const fs::path& catalog) {
  return rows(catalog, "SELECT version FROM schema_version ORDER BY version");
}

// The reference comes from the current Store in its own scratch directory, so it follows the
// schema when a step is added. EXPECT is used because ASSERT cannot return from a function with a
// result.
std::vector<std::string> fresh_schema() {
  ScratchDir dir;
  auto path = dir.path() / "fresh.db";
  EXPECT_TRUE(Store::open(path.string()));
  return schema_of(path);
}

// The store closes on return, so what follows reads a catalog nobody else has open. A failed
// ASSERT leaves only this helper, and the calling test goes on.
void expect_opens(const fs::path& catalog) {
  auto store = Store::open(catalog.string());
  ASSERT_TRUE(store) << store.error();
}

TEST(Migrations, NewCatalogGetsEveryStepAndTheVersion8Tables) {
  ScratchDir dir;
  auto path = dir.path() / "marovent.db";
  expect_opens(path);
  EXPECT_EQ(versions(path), kAllVersions);
  // This query has no filter on names, so an unexpected internal sqlite_ table would show up here
  // as well.
  EXPECT_EQ(rows(path, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name"),
            (std::vector<std::string>{"backup_history", "connection_tags", "connections",
                                      "folder_tags", "folders", "queries", "query_history",
                                      "recent_connections", "schema_version", "settings", "tags"}));
  // Only the two later columns are appended to the base definition.
  EXPECT_EQ(rows(path, "SELECT group_concat(name, ',') FROM pragma_table_info('connections')"),
            (std::vector<std::string>{
                "id,name,db_type,host,port,username,database,folder_id,keychain_ref,ssh_host,"
                "ssh_port,ssh_user,ssh_auth_method,ssh_private_key_path,ssl_mode,ssl_ca_path,"
                "ssl_cert_path,ssl_key_path,environment,created_at,updated_at,favorite,"
                "use_keychain"}));
  // Indexes that back a PRIMARY KEY or UNIQUE constraint have NULL as their sql and are left out.
  EXPECT_EQ(rows(path,
                 "SELECT name FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL "
                 "ORDER BY name"),
            (std::vector<std::string>{"idx_queries_connection", "idx_queries_folder",
                                      "idx_query_history_connection"}));
}

TEST(Migrations, ReopeningChangesNothing) {
  ScratchDir dir;
  auto path = dir.path() / "marovent.db";
  expect_opens(path);
  // Taken after the first opening, so the comparison covers only what the second one does.
  auto before = schema_of(path);
  expect_opens(path);
  EXPECT_EQ(versions(path), kAllVersions);
  EXPECT_EQ(schema_of(path), before);
}

// The scripts run in order on one file, each building on the tables the earlier ones left. The
// name becomes part of the test's name, so it must be unique and use only letters, digits and
// underscores.
struct OldCatalog {
  const char* name;
  std::vector<const char*> scripts;
};

class OldCatalogs : public ::testing::TestWithParam<OldCatalog> {};

TEST_P(OldCatalogs, MigrateToTheExactVersion8SchemaKeepingTheirRows) {
  ScratchDir dir;
  auto path = dir.path() / "marovent.db";
  build_catalog(path, GetParam().scripts);
  // Names its columns because the upgrade adds more: SELECT * would give longer rows afterwards
  // and never match.
  auto connections_before = rows(path, "SELECT id, name, host, port, folder_id FROM connections");
  auto links_before = rows(path, "SELECT * FROM connection_tags");

  expect_opens(path);

  // Column order does not count here, which matters because upgraded tables hold the same columns
  // in another order than new ones.
  EXPECT_EQ(schema_of(path), fresh_schema());
  EXPECT_EQ(versions(path).back(), "8");
  EXPECT_EQ(rows(path, "SELECT id, name, host, port, folder_id FROM connections"),
            connections_before);
  EXPECT_EQ(rows(path, "SELECT * FROM connection_tags"), links_before);
  EXPECT_EQ(rows(path, "SELECT * FROM settings"), (std::vector<std::string>{"theme|dark"}));
  // The old row never had these two values, so the upgrade has to supply them: 0 for favorite and
  // 1 for use_keychain.
  EXPECT_EQ(rows(path, "SELECT favorite, use_keychain FROM connections"),
            (std::vector<std::string>{"0|1"}));
}

// Every case starts from v0.sql, and the later ones add scripts on top of it instead of repeating
// its content.
INSTANTIATE_TEST_SUITE_P(Catalogs, OldCatalogs,
                         ::testing::Values(OldCatalog{"version0", {"v0.sql"}},
                                           OldCatalog{"version5", {"v0.sql", "v0-to-v5.sql"}},
                                           OldCatalog{"version5_step6_interrupted",
                                                      {"v0.sql", "v0-to-v5.sql",
                                                       "v5-step6-interrupted.sql"}}),
                         [](const auto& info) { return std::string(info.param.name); });

// SQLite can only append a column to an existing table, so the order shows the upgrade path. In a
// new catalog database is the 7th column; here it is the 12th, right after the eleven that version
// 0 already had.
TEST(Migrations, Version0GetsTheMissingColumnsAppendedInStepOrder) {
  ScratchDir dir;
  auto path = dir.path() / "marovent.db";
  build_catalog(path, {"v0.sql"});
  expect_opens(path);
  EXPECT_EQ(versions(path), kAllVersions);
  // ssh_port was already there and is not added again.
  EXPECT_EQ(rows(path, "SELECT group_concat(name, ',') FROM pragma_table_info('connections')"),
            (std::vector<std::string>{
                "id,name,db_type,host,port,username,ssh_port,folder_id,keychain_ref,created_at,"
                "updated_at,database,ssh_host,ssh_user,ssh_auth_method,ssh_private_key_path,"
                "ssl_mode,ssl_ca_path,ssl_cert_path,ssl_key_path,environment,favorite,"
                "use_keychain"}));
}

TEST(Migrations, Version5RunsOnlyTheLaterStepsAndKeepsHistory) {
  ScratchDir dir;
  auto path = dir.path() / "marovent.db";
  build_catalog(path, {"v0.sql", "v0-to-v5.sql"});
  expect_opens(path);
  EXPECT_EQ(versions(path), kAllVersions);
  // Both values were stored before the upgrade, so they show that the later steps do not reset
  // existing columns to defaults.
  EXPECT_EQ(rows(path, "SELECT environment, ssl_mode FROM connections"),
            (std::vector<std::string>{"production|require"}));
  // The final 0 is the favorite column, which a version 5 history row gets during the upgrade. The
  // other values must come through unchanged.
  EXPECT_EQ(rows(path, "SELECT id, query_text, executed_at, favorite FROM query_history"),
            (std::vector<std::string>{
                "3c2b1a09-8f7e-4d6c-9b5a-4a3b2c1d0e33|SELECT 1|2025-02-03T04:05:06+00:00|0"}));
}

// A step that fails leaves the catalog at the previous version with none of the step's changes,
// and the next opening runs the step again from the start.
TEST(Migrations, FailedStepIsRolledBackWholeAndRetriedNextTime) {
  ScratchDir dir;
  auto path = dir.path() / "marovent.db";
  build_catalog(path, {"v0.sql", "v0-to-v5.sql"});
  {
    auto db = test_support::open_sqlite(path);
    // Versions 6 recorded by hand; an index squats the name step 7 needs for its table.
    ASSERT_TRUE(
        db.execute("ALTER TABLE query_history ADD COLUMN favorite INTEGER NOT NULL DEFAULT 0;"
                   "CREATE TABLE queries (id TEXT PRIMARY KEY);"
                   "INSERT INTO schema_version (version) VALUES (6);"
                   "CREATE INDEX recent_connections ON settings(value);"));
  }
  // Tables and indexes share one set of names in SQLite, so the index made above blocks step 7's
  // table of the same name.
  auto failed = Store::open(path.string());
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), "there is already an index named recent_connections");
  EXPECT_EQ(versions(path).back(), "6");
  // Step 7 had added this column before its table failed; the rollback took it out again.
  EXPECT_EQ(rows(path,
                 "SELECT count(*) FROM pragma_table_info('connections') WHERE name = "
                 "'favorite'"),
            (std::vector<std::string>{"0"}));

  // Freeing the name removes the only obstacle. The temporary connection closes at the end of this
  // statement, before the store opens the file again.
  test_support::open_sqlite(path).execute("DROP INDEX recent_connections");
  expect_opens(path);
  EXPECT_EQ(versions(path), kAllVersions);
}

TEST(Migrations, AVersionThatCannotBeReadFailsTheOpeningWithSqlitesText) {
  ScratchDir dir;
  auto path = dir.path() / "marovent.db";
  expect_opens(path);
  // The table still exists but lacks the version column, so reading the version fails. That must
  // not be taken for version 0, which would run the steps over a finished catalog.
  ASSERT_TRUE(test_support::open_sqlite(path).execute(
      "DROP TABLE schema_version; CREATE TABLE schema_version (recorded INTEGER)"));
  auto before = schema_of(path);
  auto store = Store::open(path.string());
  ASSERT_FALSE(store);
  EXPECT_EQ(store.error(), "no such column: version");
  EXPECT_EQ(schema_of(path), before);
}

TEST(Migrations, LaterVersionRunsOnlyTheBaseTables) {
  ScratchDir dir;
  auto path = dir.path() / "marovent.db";
  expect_opens(path);
  // Version 9 is above the last known step, 8, so no step is due and the opening still succeeds.
  // The extra row does not affect schema_of, which looks at the schema and not at this table's
  // content.
  test_support::open_sqlite(path).execute("INSERT INTO schema_version (version) VALUES (9)");
  auto before = schema_of(path);
  expect_opens(path);
  EXPECT_EQ(schema_of(path), before);
}

}  // namespace
}  // namespace marovent
