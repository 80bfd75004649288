#include "demo/demo_file.hpp"

#include <sqlite3.h>

#include <memory>
#include <string>
#include <system_error>

#include <fmt/format.h>

#include "demo/seed_script.hpp"
#include "lib/app_handle.hpp"
#include "util/uuid.hpp"

namespace marovent::demo {

namespace {

constexpr int kDemoVersionFloor = 2;

struct SqliteCloser {
  void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
using SqliteDb = std::unique_ptr<sqlite3, SqliteCloser>;

// The flags every file of the program is opened with.
Result<SqliteDb> open_file(const std::filesystem::path& path) {
  sqlite3* raw = nullptr;
  int rc = sqlite3_open_v2(
      path.c_str(), &raw,
      SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX, nullptr);
  SqliteDb db(raw);
  if (rc != SQLITE_OK) return fail(raw ? sqlite3_errmsg(raw) : sqlite3_errstr(rc));
  sqlite3_extended_result_codes(raw, 1);
  sqlite3_busy_timeout(raw, 5000);
  return db;
}

Result<void> exec(sqlite3* db, const char* sql) {
  char* message = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &message) == SQLITE_OK) return {};
  std::string text = message ? message : sqlite3_errmsg(db);
  sqlite3_free(message);
  return fail(std::move(text));
}

// Creates `file` and runs the script on it in one transaction; closing the file after a
// failure rolls the transaction back.
Result<void> seed_new_file(const std::filesystem::path& file, const std::string& sql) {
  auto db = open_file(file);
  if (!db) return fail(fmt::format("Failed to create demo DB: {}", db.error()));
  // The dataset's references all hold, so it is seeded the way every connection runs.
  if (auto on = exec(db->get(), "PRAGMA foreign_keys = ON"); !on)
    return fail(fmt::format("Failed to create demo DB: {}", on.error()));
  for (const char* step : {"BEGIN", sql.c_str(), "COMMIT"})
    if (auto done = exec(db->get(), step); !done)
      return fail(fmt::format("Failed to seed demo DB: {}", done.error()));
  return {};
}

}  // namespace

Result<std::filesystem::path> demo_db_path(AppHandle& app) {
  auto dir = app.app_data_dir();
  if (!dir) return fail(dir.error());
  std::error_code ec;
  std::filesystem::create_directories(*dir, ec);
  if (ec) return fail(ec.message());
  return *dir / "demo.db";
}

Result<bool> demo_file_is_current(const std::filesystem::path& path) {
  auto db = open_file(path);
  if (!db) return fail(db.error());
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db->get(), "PRAGMA user_version", -1, &stmt, nullptr) != SQLITE_OK)
    return false;
  bool current = sqlite3_step(stmt) == SQLITE_ROW &&
                 sqlite3_column_type(stmt, 0) == SQLITE_INTEGER &&
                 sqlite3_column_int64(stmt, 0) > kDemoVersionFloor;
  sqlite3_finalize(stmt);
  return current;
}

Result<void> write_seeded_file(const std::filesystem::path& path, std::string_view script) {
  // In the same folder, so that the rename stays on one file system.
  std::filesystem::path fresh = path;
  fresh += ".new-" + new_uuid_v4();
  auto seeded = seed_new_file(fresh, std::string(script));
  std::error_code ec;
  if (seeded) std::filesystem::rename(fresh, path, ec);
  if (seeded && !ec) return {};
  std::error_code ignored;
  std::filesystem::remove(fresh, ignored);
  if (!seeded) return seeded;
  return fail(ec.message());
}

Result<void> ensure_demo_file(const std::filesystem::path& path) {
  std::error_code ec;
  if (std::filesystem::exists(path, ec)) {
    auto current = demo_file_is_current(path);
    if (!current) return fail(current.error());
    if (*current) return {};
  }
  return write_seeded_file(path, seed_script());
}

}  // namespace marovent::demo
