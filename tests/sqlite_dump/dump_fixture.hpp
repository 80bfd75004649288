#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "../support/scratch_dir.hpp"
#include "db/jobs/sqlite_dump/byte_sink.hpp"
#include "db/jobs/sqlite_dump/dump_writer.hpp"
#include "drivers/sqlite/connection.hpp"

// A scratch folder with database files opened the way the jobs open them.
class DumpTest : public ::testing::Test {
 protected:
  std::string path(const std::string& name) const { return (dir.path() / name).string(); }

  marovent::db::SqliteConnection open(const std::string& name) {
    auto db = marovent::db::SqliteConnection::open(path(name),
                                                   marovent::db::sqlite_read_write_create_flags());
    if (!db) throw std::runtime_error(db.error());
    return std::move(*db);
  }

  // A database file holding what `sql` creates.
  marovent::db::SqliteConnection seeded(const std::string& name, const std::string& sql) {
    auto db = open(name);
    auto done = db.execute(sql);
    EXPECT_TRUE(done) << done.error();
    return db;
  }

  // The dump's text, or "failed: {message}" after what was written before the failure.
  static std::string dump(marovent::db::SqliteConnection& db) {
    marovent::db::BufferSink sink;
    auto done = marovent::db::dump_sqlite_to(db, sink);
    std::string text(sink.bytes());
    return done ? text : text + "failed: " + done.error();
  }

  ScratchDir dir;
};

inline const std::string kHeader = "PRAGMA foreign_keys=OFF;\nBEGIN TRANSACTION;\n";
inline const std::string kFooter = "COMMIT;\n";
