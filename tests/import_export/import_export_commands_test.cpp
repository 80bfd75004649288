/*
 * Runs export_connections and import_connections through the app and compares their answers with
 * the rows in its database file. Tests fill the catalog with a fixture SQL script or through the
 * import itself, then look at it with a separate SQLite probe. Together they fix the exact export
 * text, the reason given for each skipped record, and that an export can be imported again without
 * losing a field.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

#include "../support/app_fixture.hpp"
#include "../support/source_tree.hpp"
#include "../support/sqlite_probe.hpp"

namespace {

using marovent::Json;

// Binary mode keeps line endings as they are, which the byte-for-byte comparison needs. A file
// that cannot be opened reads as empty text.
std::string read_fixture(const std::string& name) {
  std::ifstream in(marovent::test_support::fixtures_dir() + "/import_export/" + name,
                   std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class ImportExportTest : public AppTest {
 protected:
  // Each call opens a new probe on the app's own database file, so tests see what was stored and
  // not just what a command answered.
  SqliteProbe catalog() { return SqliteProbe(dir.path() / "data" / "marovent.db"); }

  // The document travels as one string under "json", not as nested JSON, so the command does the
  // parsing.
  Json import(const std::string& text) {
    auto r = call("import_connections", {{"json", text}});
    EXPECT_TRUE(r) << r.error();
    return r ? *r : Json();
  }
};

TEST_F(ImportExportTest, ExportOfTheFixtureCatalogEqualsTheCommittedFileByteForByte) {
  catalog().exec(read_fixture("catalog.sql"));
  auto exported = call("export_connections");
  ASSERT_TRUE(exported) << exported.error();
  EXPECT_EQ(exported->get<std::string>(), read_fixture("connections-export.json"));
}

TEST_F(ImportExportTest, EmptyCatalogExportsAnEmptyList) {
  auto exported = call("export_connections");
  ASSERT_TRUE(exported);
  // The layout is part of the contract: two spaces of indent, sorted keys, no line break at the
  // end.
  EXPECT_EQ(*exported, "{\n  \"connections\": [],\n  \"version\": 1\n}");
}

TEST_F(ImportExportTest, ReportListsEverySkippedIndexWithItsReason) {
  catalog().exec(read_fixture("catalog.sql"));
  // The fixture brings connections of its own, so the later count is taken relative to this one.
  auto before = catalog().scalar("SELECT COUNT(*) FROM connections");
  // Indexes count from 0 over the whole document; records 0 and 9 get in. Record 2 breaks three
  // rules and reports the first, and the name " " passes because it is not empty. Records 7 and 8
  // satisfy the import rules and are refused by the database.
  Json result = import(R"([
    {"name": "ok", "db_type": "postgresql", "host": "h", "port": 5432, "username": "u",
     "database": "orders", "environment": "production", "ssh_host": "bastion",
     "folder_id": "0b6f2a1e-4c1d-4a7e-9b3f-2d5e8c7a1f00",
     "tag_ids": ["7c9e6679-7425-40de-944b-e07fc1f90ae7"]},
    {"db_type": "mysql", "host": "h"},
    {"name": "", "db_type": "nope", "host": ""},
    {"name": "a", "db_type": "PostgreSQL", "host": "h"},
    {"name": "a", "db_type": "sqlite", "host": ""},
    {"name": "a", "db_type": "mysql", "host": "h", "port": 0},
    {"name": "a", "db_type": "mysql", "host": "h", "port": 70000},
    {"name": "a", "db_type": "mysql", "host": "h", "folder_id": "no-such-folder"},
    {"name": "half", "db_type": "mysql", "host": "h",
     "tag_ids": ["7c9e6679-7425-40de-944b-e07fc1f90ae7", "no-such-tag"]},
    [" ", "sqlite", "/tmp/a.db", null, null, null, null]
  ])");
  EXPECT_EQ(result, Json::parse(R"({"imported": 2, "skipped": 8, "skippedRecords": [
    {"index": 1, "reason": "missing or empty name"},
    {"index": 2, "reason": "missing or empty name"},
    {"index": 3, "reason": "invalid db_type: PostgreSQL"},
    {"index": 4, "reason": "missing or empty host"},
    {"index": 5, "reason": "port must be an integer between 1 and 65535"},
    {"index": 6, "reason": "port must be an integer between 1 and 65535"},
    {"index": 7, "reason": "FOREIGN KEY constraint failed"},
    {"index": 8, "reason": "FOREIGN KEY constraint failed"}]})"));
  // The record "ok" gives neither use_keychain nor favorite, so the 1 and 0 expected at the end
  // are the defaults.
  auto db = catalog();
  EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM connections"), std::to_string(std::stoi(before) + 2));
  // A refused record leaves nothing of itself, not even its first tag link.
  EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM connections WHERE name IN ('half', 'a')"), "0");
  // One of the four links belongs to "ok". The first tag of "half" exists, so a record stored
  // piecemeal would leave a fifth.
  EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM connection_tags"), "4");
  // The fields beyond the seven are taken as an export holds them.
  EXPECT_EQ(
      db.rows("SELECT port, username, folder_id, database, environment, ssh_host, "
              "use_keychain, favorite FROM connections WHERE name = 'ok'"),
      (std::vector<std::vector<std::string>>{{"5432", "u", "0b6f2a1e-4c1d-4a7e-9b3f-2d5e8c7a1f00",
                                              "orders", "production", "bastion", "1", "0"}}));
}

// create_connection takes a SQLite connection with any port, so the import takes it back too.
TEST_F(ImportExportTest, SqliteRecordsAreImportedWhateverTheirPort) {
  Json result = import(R"([
    {"name": "s0", "db_type": "sqlite", "host": "/tmp/s.db", "port": 0},
    {"name": "s1", "db_type": "sqlite", "host": "/tmp/s.db", "port": 70000},
    {"name": "s2", "db_type": "sqlite", "host": "/tmp/s.db", "port": -1}
  ])");
  EXPECT_EQ(result, Json::parse(R"({"imported":3,"skipped":0,"skippedRecords":[]})"));
  // The underscore matches exactly one character, which picks s0 to s2. The ports are stored as
  // given, not cleared.
  EXPECT_EQ(catalog().rows("SELECT port FROM connections WHERE name LIKE 's_' ORDER BY name"),
            (std::vector<std::vector<std::string>>{{"0"}, {"70000"}, {"-1"}}));
}

TEST_F(ImportExportTest, ImportingTwiceCreatesEveryConnectionTwice) {
  const char* doc = R"([{"name":"a","db_type":"redis","host":"r"}])";
  EXPECT_EQ(import(doc)["imported"], 1);
  EXPECT_EQ(import(doc)["imported"], 1);
  // Nothing is matched by name: each import makes a new identifier.
  EXPECT_EQ(catalog().scalar("SELECT COUNT(DISTINCT id) FROM connections WHERE name = 'a'"), "2");
  EXPECT_EQ(import("[]"), Json::parse(R"({"imported":0,"skipped":0,"skippedRecords":[]})"));
}

// The export imports: each connection comes back once more with every field the export holds
// (all but its identifier and times, which are the new connection's own), no secret among them.
TEST_F(ImportExportTest, AnExportImportsWithEveryField) {
  catalog().exec(read_fixture("catalog.sql"));
  auto exported = call("export_connections");
  ASSERT_TRUE(exported) << exported.error();
  // Imports into the catalog it came from, so the second export holds each of the three
  // connections twice.
  auto r = import(exported->get<std::string>());
  EXPECT_EQ(r, Json::parse(R"({"imported":3,"skipped":0,"skippedRecords":[]})"));
  auto again = call("export_connections");
  ASSERT_TRUE(again);
  std::map<std::string, std::vector<Json>> by_name;
  Json document = Json::parse(again->get<std::string>());
  // Taken by value, since the loop erases keys and the document should stay whole.
  for (auto connection : document["connections"]) {
    // Counted before the erasing. A field added to the export fails here, a prompt to see that the
    // import reads it too.
    EXPECT_EQ(connection.size(), 24u);
    for (const char* own : {"id", "created_at", "updated_at"}) connection.erase(own);
    by_name[connection["name"]].push_back(connection);
  }
  ASSERT_EQ(by_name.size(), 3u);
  for (const auto& [name, pair] : by_name) {
    ASSERT_EQ(pair.size(), 2u) << name;
    // The dump compares the order of the keys along with the values.
    EXPECT_EQ(pair[0].dump(), pair[1].dump()) << name;
  }
  // The one with every field set keeps them, SSH, TLS and its flags included.
  const Json& full = by_name["Orders (prod)"][1];
  // Two copies could agree and both lack a value, so some fields are also checked against the
  // literal values of the fixture.
  EXPECT_EQ(full["ssh_private_key_path"], "/home/me/.ssh/id_ed25519");
  EXPECT_EQ(full["ssl_key_path"], "/etc/ssl/client.key");
  EXPECT_EQ(full["database"], "orders");
  EXPECT_EQ(full["favorite"], true);
  EXPECT_EQ(full["use_keychain"], false);
  EXPECT_EQ(full["tag_ids"].size(), 2u);
}

TEST_F(ImportExportTest, PoisonedStoreIsReported) {
  state->store.poison();
  // Even an empty list, with nothing to write, must report the poisoned lock and not an import of
  // zero records.
  for (auto [command, args] : {std::pair{"export_connections", Json::object()},
                               std::pair{"import_connections", Json{{"json", "[]"}}}}) {
    auto r = call(command, args);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "poisoned lock: another task failed inside");
  }
}

}  // namespace
