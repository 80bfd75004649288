#pragma once

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "scratch_dir.hpp"
#include "store/store.hpp"

// A real catalog, freshly created and migrated in a scratch directory.
class CatalogTest : public ::testing::Test {
 protected:
  CatalogTest() : store(open_store(dir)) {}

  // Runs SQL on the catalog directly, for setting up rows the test needs.
  void sql(const std::string& text) {
    auto r =
        store.with_connection([&](marovent::db::SqliteConnection& db) { return db.execute(text); });
    if (!r) throw std::runtime_error(r.error());
  }

  // Inserts a saved connection row that history and saved queries can refer to.
  void add_connection(const std::string& id) {
    sql("INSERT INTO connections (id, name, db_type, host, created_at, updated_at) VALUES ('" + id +
        "', '" + id +
        "', 'sqlite', '/tmp/x.db', '2026-01-01T00:00:00+00:00', "
        "'2026-01-01T00:00:00+00:00')");
  }

  // Leaves the connection lock poisoned, as an operation that ended abnormally would.
  void poison_store() {
    try {
      (void)store.with_connection([](marovent::db::SqliteConnection&) -> marovent::Result<void> {
        throw std::runtime_error("fault inside");
      });
    } catch (const std::runtime_error&) {
    }
  }

  ScratchDir dir;
  marovent::Store store;

 private:
  static marovent::Store open_store(const ScratchDir& dir) {
    auto opened = marovent::Store::open((dir.path() / "marovent.db").string());
    if (!opened) throw std::runtime_error(opened.error());
    return std::move(*opened);
  }
};
