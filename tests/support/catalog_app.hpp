#pragma once

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "../store/catalog_files.hpp"
#include "command_runner.hpp"
#include "headless_app.hpp"
#include "lib/app_state.hpp"

namespace marovent::test_support {

// An application on a fresh catalog of its own, without the demonstration connection, whose
// commands run through the program's table.
class CatalogApp {
 public:
  CatalogApp() {
    auto store = Store::open(catalog_path().string());
    if (!store) throw std::runtime_error(store.error());
    app.register_state(std::make_shared<AppState>(std::move(*store), nullptr));
  }

  std::filesystem::path catalog_path() const { return dir.path() / "marovent.db"; }
  AppState& state() { return *app.state(); }

  // Runs SQL on the catalog directly, as another tool would.
  void sql(const std::string& statements) {
    auto store = state().store.lock();
    ASSERT_TRUE(store);
    auto done =
        (*store)->with_connection([&](db::SqliteConnection& db) { return db.execute(statements); });
    ASSERT_TRUE(done) << done.error();
  }

  // One value of a query's first row as text ("" for none or NULL).
  std::string sql_value(const std::string& query) {
    auto store = state().store.lock();
    if (!store) return "";
    auto value = (*store)->with_connection([&](db::SqliteConnection& db) -> Result<std::string> {
      auto statement = db.prepare(query);
      if (!statement) return fail(statement.error());
      auto row = statement->step();
      if (!row || !*row) return std::string();
      return statement->column_as_text(0).value_or("");
    });
    return value.value_or("");
  }

  ScratchDir dir;
  HeadlessApp app{dir.path()};
  CommandRunner run{app};
};

// The same as a test fixture.
class CatalogTest : public ::testing::Test, public CatalogApp {};

}  // namespace marovent::test_support
