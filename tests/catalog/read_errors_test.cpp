/*
 * Damages the catalog file underneath a running app and checks that the list commands report
 * SQLite's error. Each case fills the tables, lists once successfully, overwrites the b-tree roots
 * of one table and lists again.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>

#include "../support/catalog_app.hpp"

namespace marovent {
namespace {

namespace fs = std::filesystem;

constexpr const char* kMalformed = "database disk image is malformed";

// Makes every b-tree of `table` (its rows and its indexes) unreadable, as a damaged disk would,
// and bumps the file's change counter so that a connection already open reads it again.
void damage_table(const fs::path& catalog, const std::string& table) {
  // Views and triggers have no b-tree and so no positive root page. Matching on tbl_name brings in
  // the table's indexes too, so a query answered from an index alone also fails.
  auto roots = test_support::rows(
      catalog,
      "SELECT rootpage FROM sqlite_master WHERE rootpage > 0 AND tbl_name = '" + table + "'");
  auto page_size = std::stoll(test_support::rows(catalog, "PRAGMA page_size").at(0));
  ASSERT_FALSE(roots.empty()) << table;
  std::fstream file(catalog, std::ios::in | std::ios::out | std::ios::binary);
  // 0xFF is not a valid b-tree page type, so SQLite reports corruption as soon as it opens the
  // page. Overwriting the root is enough, since a lookup or scan starts there.
  const std::string garbage(static_cast<std::size_t>(page_size), '\xff');
  for (const auto& root : roots) {
    // SQLite numbers pages from 1: with 4096-byte pages, page 5 starts at byte 16384.
    file.seekp((std::stoll(root) - 1) * page_size);
    file.write(garbage.data(), static_cast<std::streamsize>(garbage.size()));
  }
  unsigned char counter[4];
  file.seekg(24);
  file.read(reinterpret_cast<char*>(counter), 4);
  // The counter is a big-endian 32-bit number at byte 24 of the file header. The loop goes on to
  // the next higher byte only when one wraps to zero: 00 00 00 FF becomes 00 00 01 00.
  for (int i = 3; i >= 0 && ++counter[i] == 0; --i) {
  }
  file.seekp(24);
  file.write(reinterpret_cast<const char*>(counter), 4);
  ASSERT_TRUE(file) << "could not damage " << catalog;
}

// One row for each table that a case damages. The folder, connection and tag come before the rows
// that refer to them.
constexpr const char* kRows =
    "INSERT INTO folders (id, name, created_at, updated_at) VALUES ('f1', 'F', 't', 't');"
    "INSERT INTO connections (id, name, db_type, host, created_at, updated_at) "
    "  VALUES ('c1', 'C', 'sqlite', '/tmp/x.db', 't', 't');"
    "INSERT INTO tags (id, name, created_at) VALUES ('t1', 'T', 't');"
    "INSERT INTO connection_tags (connection_id, tag_id) VALUES ('c1', 't1');"
    "INSERT INTO folder_tags (folder_id, tag_id) VALUES ('f1', 't1');"
    "INSERT INTO settings (key, value) VALUES ('theme', '\"dark\"');"
    "INSERT INTO recent_connections (connection_id, opened_at) VALUES ('c1', 't');";

// A list that cannot be read to its end is an error with SQLite's text, never a shorter list.
TEST(CatalogReadErrors, AListThatCannotBeReadFailsWithTheStoresText) {
  struct Case {
    const char* command;
    Json args;
    const char* damaged;
  };
  const Case cases[] = {
      {"get_connections", Json::object(), "connections"},
      {"get_connections", Json::object(), "connection_tags"},
      {"get_folders", Json::object(), "folders"},
      {"get_folders", Json::object(), "folder_tags"},
      {"get_tags", Json::object(), "tags"},
      {"get_settings", Json::object(), "settings"},
      {"get_recent_connections", {{"limit", 5}}, "recent_connections"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.command) + " with " + c.damaged + " damaged");
    test_support::CatalogApp app;
    app.sql(kRows);
    // The same command has to succeed first, so that the later failure can come only from the
    // damage.
    ASSERT_TRUE(app.run(c.command, c.args));
    damage_table(app.catalog_path(), c.damaged);
    auto reply = app.run(c.command, c.args);
    EXPECT_EQ(reply, Result<Json>(fail(kMalformed)));
  }
}

}  // namespace
}  // namespace marovent
