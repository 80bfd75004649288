/*
 * Checks the store from the outside: how an unusable file is refused, which rows go when their
 * owner is deleted, and what a fault under the lock does to later commands. The Catalog fixture
 * opens a new store for each test and reaches its database through with_connection or
 * lock_connection. The last test wraps that store in a Poisonable and runs registered commands on
 * it, so a thrown exception takes the same route as in the application.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "catalog_files.hpp"
#include "lib/command_builder.hpp"
#include "lib/dispatch.hpp"
#include "store/store.hpp"
#include "store/text_list.hpp"

namespace marovent {
namespace {

namespace fs = std::filesystem;
using test_support::read_file;
using test_support::rows;

TEST(StoreOpen, ADirectoryInPlaceOfTheCatalogFailsWithSqlitesTextAndThePath) {
  ScratchDir dir;
  auto path = dir.path() / "marovent.db";
  fs::create_directory(path);
  auto store = Store::open(path.string());
  ASSERT_FALSE(store);
  EXPECT_EQ(store.error(), "unable to open database file: " + path.string());
  EXPECT_TRUE(fs::is_directory(path));
  // Nothing was created inside the directory either, such as a journal.
  EXPECT_TRUE(fs::is_empty(path));
}

TEST(StoreOpen, AFileThatIsNoDatabaseFailsAndIsLeftUntouched) {
  ScratchDir dir;
  auto path = dir.path() / "marovent.db";
  const std::string content(8192, 'x');
  { std::ofstream(path, std::ios::binary) << content; }
  // Read after the writing stream has closed. Together with the content check, it also catches a
  // rewrite with identical bytes.
  auto written = fs::last_write_time(path);

  auto store = Store::open(path.string());
  ASSERT_FALSE(store);
  EXPECT_EQ(store.error(), "file is not a database");
  EXPECT_EQ(read_file(path), content);
  EXPECT_EQ(fs::last_write_time(path), written);
  // No journal or other file was left beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

// Members are destroyed in reverse order, so the store closes its file before the scratch
// directory object goes. The store is optional because it only comes into being through
// Store::open, which can fail.
class Catalog : public ::testing::Test {
 protected:
  void SetUp() override {
    auto opened = Store::open((dir_.path() / "marovent.db").string());
    ASSERT_TRUE(opened) << opened.error();
    store_.emplace(std::move(*opened));
  }

  // Hands the error back instead of asserting, so tests can also expect a statement to be refused.
  Result<void> exec(const std::string& sql) {
    return store_->with_connection([&](db::SqliteConnection& db) { return db.execute(sql); });
  }
  // The guard is held until all rows have been copied out as text, and the lock is free again on
  // return.
  std::vector<std::string> query(const std::string& sql) {
    auto guard = store_->lock_connection();
    return rows(**guard, sql);
  }

  ScratchDir dir_;
  std::optional<Store> store_;
};

// Parents come before the rows that refer to them, because foreign keys are checked as each
// statement ends. Tags, recent entries and history exist for both c1 and c2, so deleting c1 must
// remove one row and leave the other. The single query and backup belong to c1.
constexpr const char* kConnectionWithEverything = R"sql(
INSERT INTO folders (id, name, created_at, updated_at) VALUES ('f1', 'Work', 't', 't');
INSERT INTO connections (id, name, db_type, host, folder_id, created_at, updated_at)
  VALUES ('c1', 'orders', 'postgresql', 'localhost', 'f1', 't', 't'),
         ('c2', 'other', 'sqlite', '', NULL, 't', 't');
INSERT INTO tags (id, name, created_at) VALUES ('t1', 'prod', 't');
INSERT INTO connection_tags VALUES ('c1', 't1'), ('c2', 't1');
INSERT INTO folder_tags VALUES ('f1', 't1');
INSERT INTO recent_connections VALUES ('c1', 't'), ('c2', 't');
INSERT INTO query_history (id, connection_id, query_text, status, executed_at)
  VALUES ('h1', 'c1', 'SELECT 1', 'success', 't'), ('h2', 'c2', 'SELECT 2', 'success', 't');
INSERT INTO queries (id, connection_id, name, query_text) VALUES ('q1', 'c1', 'n', 'SELECT 1');
INSERT INTO backup_history (id, connection_id, type, started_at) VALUES ('b1', 'c1', 'dump', 't');
)sql";

TEST_F(Catalog, DeletingAConnectionCascadesToEverythingThatBelongsToIt) {
  ASSERT_TRUE(exec(kConnectionWithEverything));
  ASSERT_TRUE(exec("DELETE FROM connections WHERE id = 'c1'"));
  EXPECT_EQ(query("SELECT connection_id FROM connection_tags"), std::vector<std::string>{"c2"});
  EXPECT_EQ(query("SELECT connection_id FROM recent_connections"), std::vector<std::string>{"c2"});
  EXPECT_EQ(query("SELECT id FROM query_history"), std::vector<std::string>{"h2"});
  EXPECT_TRUE(query("SELECT id FROM queries").empty());
  // Backup history keeps its rows: it has no foreign key.
  EXPECT_EQ(query("SELECT id FROM backup_history"), std::vector<std::string>{"b1"});
}

// A folder does not own its connections: both remain and c1 only loses its folder_id. Links to the
// tag are removed with it.
TEST_F(Catalog, DeletingAFolderOrTagClearsOrCascadesItsReferences) {
  ASSERT_TRUE(exec(kConnectionWithEverything));
  ASSERT_TRUE(exec("DELETE FROM folders WHERE id = 'f1'; DELETE FROM tags WHERE id = 't1'"));
  EXPECT_EQ(query("SELECT id, folder_id FROM connections ORDER BY id"),
            (std::vector<std::string>{"c1|NULL", "c2|NULL"}));
  EXPECT_TRUE(query("SELECT * FROM connection_tags").empty());
  EXPECT_TRUE(query("SELECT * FROM folder_tags").empty());
}

// OR IGNORE skips rows that break uniqueness or NOT NULL rules, but SQLite does not apply it to
// foreign keys. Code that links rows therefore still gets an error when a parent is missing.
TEST_F(Catalog, ReferencesToMissingRowsAreRefusedEvenWithInsertOrIgnore) {
  for (const char* sql : {"INSERT INTO connection_tags VALUES ('nope', 'nope')",
                          "INSERT OR IGNORE INTO connection_tags VALUES ('nope', 'nope')",
                          "INSERT INTO recent_connections VALUES ('nope', 't')"}) {
    auto inserted = exec(sql);
    ASSERT_FALSE(inserted) << sql;
    EXPECT_EQ(inserted.error(), "FOREIGN KEY constraint failed") << sql;
  }
}

TEST_F(Catalog, TextListsSkipRowsThatAreNotText) {
  // Held for the whole test, because the statement uses the guarded connection.
  auto guard = store_->lock_connection();
  // The VALUES columns have no declared type, so each value keeps its own. Of seven rows three are
  // text; 3 and 2.5 are dropped, not turned into strings.
  auto statement = (*guard)->prepare(
      "SELECT column1 FROM (VALUES ('a'), (NULL), (3), (x'00'), ('b'), (2.5), ('c'))");
  ASSERT_TRUE(statement);
  EXPECT_EQ(read_text_list(*statement), (std::vector<std::string>{"a", "b", "c"}));
}

// A bug escaping a command while it holds the store lock poisons it for the rest of the process.
TEST_F(Catalog, AFaultUnderTheStoreLockPoisonsItForEveryLaterCommand) {
  // The store moves out of the fixture here, so exec and query must not be used in the rest of
  // this test.
  Poisonable<Store> guarded(std::move(*store_));
  Registry registry;
  // The exception destroys the guard while the stack unwinds, and that is what poisons the lock.
  // An error returned normally, as in the line for a failed lock, does not throw.
  registry.add(make_command<Inject::None>("crash", Mode::Sync, [&]() -> Result<Json> {
    auto store = guarded.lock();
    if (!store) return fail(store.error());
    throw std::runtime_error("half-way");
  }));
  registry.add(make_command<Inject::None>("count_connections", Mode::Sync, [&]() -> Result<Json> {
    auto store = guarded.lock();
    if (!store) return fail(store.error());
    return (*store)->with_connection([](db::SqliteConnection& db) -> Result<Json> {
      auto rows = test_support::rows(db, "SELECT count(*) FROM connections");
      return Json(rows.at(0));
    });
  }));
  CommandContext ctx;
  // The result is serialised JSON, so the quotes around 0 are part of the text. This first run
  // shows the command works before the fault.
  EXPECT_EQ(run_command(*registry.find("count_connections"), ctx, Json::object()),
            Result<std::string>("\"0\""));
  EXPECT_FALSE(run_command(*registry.find("crash"), ctx, Json::object()));
  // Two attempts show that reporting the poisoned lock does not clear it.
  for (int attempt = 0; attempt < 2; ++attempt) {
    EXPECT_EQ(run_command(*registry.find("count_connections"), ctx, Json::object()),
              Result<std::string>(std::unexpected(std::string(kPoisonedLockText))));
  }
}

}  // namespace
}  // namespace marovent
