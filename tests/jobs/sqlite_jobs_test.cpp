/*
 * Runs the SQLite dump, restore and sync jobs on real database files in a test folder, and reads
 * their option records directly. A test seeds a database, saves a connection to it, and starts a
 * job through dump, restore or sync; failure then reduces the result to one string to compare. To
 * prove that a refused or failed job changed nothing, the tests take the target's text from the
 * sqlite3 shell before the job and compare it afterwards. They also list the folder's names to
 * catch leftover files. Databases are seeded before their "before" text is taken, as that text is
 * the reference.
 */
#include <gtest/gtest.h>

#include <sqlite3.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <string>

#include "../support/file_probe.hpp"
#include "../support/sqlite_cli.hpp"
#include "../support/sqlite_probe.hpp"
#include "commands/jobs/sqlite_jobs.hpp"
#include "db/jobs/sqlite_dump/dump_writer.hpp"
#include "drivers/sqlite/connection.hpp"
#include "job_app.hpp"
#include "unreadable_inputs.hpp"

namespace {

using marovent::Json;
using marovent::test_support::names_in;
using marovent::test_support::read_file;
using marovent::test_support::sqlite3_shell;
using marovent::test_support::write_file;

class SqliteJobs : public JobAppTest {
 protected:
  // Names are relative to the test folder, but joining an absolute path replaces the folder, so
  // "/dev/null" passes through unchanged.
  std::string file(const std::string& name) const { return (dir.path() / name).string(); }
  // Saving a connection does not need the database file to exist; several tests save one for a
  // missing file on purpose.
  std::string connection(const std::string& db_file, const std::string& name = "local") {
    return save({{"db_type", "sqlite"}, {"host", file(db_file)}, {"name", name}});
  }
  // Seeding a file a second time adds to what it holds. The probe is a temporary that is destroyed
  // at the end of the statement, before a job opens the file.
  void seed(const std::string& db_file, const std::string& sql) {
    SqliteProbe(file(db_file), true).exec(sql);
  }
  // The database as the sqlite3 shell prints it: objects and rows.
  std::string shell_dump(const std::string& db_file) {
    return sqlite3_shell(file(db_file), ".dump");
  }
  // The dump's text as the writer gives it into memory.
  std::string buffer_dump(const std::string& db_file) {
    // Opened read-only, so taking the text to compare with cannot change the database.
    auto db =
        marovent::db::SqliteConnection::open(file(db_file), marovent::db::sqlite_read_only_flags());
    EXPECT_TRUE(db) << db.error();
    marovent::db::BufferSink sink;
    EXPECT_TRUE(marovent::db::dump_sqlite_to(*db, sink));
    // Copied into a string of its own, because the sink ends with this method.
    return std::string(sink.bytes());
  }
  Json dump(const std::string& id, const std::string& out) {
    return job("sqlite_dump", {{"connectionId", id}, {"options", {{"filePath", file(out)}}}});
  }
  Json restore(const std::string& id, const std::string& in, bool clean) {
    return job("sqlite_restore",
               {{"connectionId", id}, {"options", {{"filePath", file(in)}, {"clean", clean}}}});
  }
  Json sync(const std::string& source, const std::string& target, Json extra = Json::object()) {
    Json options = {{"sourceConnectionId", source}, {"targetConnectionId", target}};
    // Applied last, so a key in extra replaces one of the two ids if the names are equal.
    options.update(extra);
    return job("sqlite_sync", {{"options", options}});
  }
  // Gives "completed", the error of a failed job, or "command: " and the message when the command
  // was refused before a job began. The prefix lets a test tell a refusal from a failure with
  // similar words.
  static std::string failure(const Json& event) {
    if (event.contains("command_error"))
      return "command: " + event["command_error"].get<std::string>();
    return event["status"] == "completed" ? "completed" : event["error"].get<std::string>();
  }
};

// Holds values a dump can easily get wrong: a quote inside text, a real number without a fraction,
// a blob with a zero byte, and NULLs. AUTOINCREMENT also brings in SQLite's internal
// sqlite_sequence table, and the index and view depend on the table being there first.
constexpr const char* kShop = R"(
  CREATE TABLE items(id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT, price REAL, data BLOB);
  INSERT INTO items(name, price, data) VALUES ('it''s', 100.0, X'00ff'), (NULL, -2.5, NULL);
  CREATE INDEX items_name ON items(name);
  CREATE VIEW cheap AS SELECT * FROM items WHERE price < 10;
)";

TEST_F(SqliteJobs, DumpWritesWhatTheWriterGivesInMemory) {
  seed("shop.db", kShop);
  std::string id = connection("shop.db");
  EXPECT_EQ(failure(dump(id, "shop.sql")), "completed");
  std::string text = read_file(file("shop.sql"));
  // The job's file must equal the writer's output byte for byte, so the job may add nothing of its
  // own around the dump.
  EXPECT_EQ(text, buffer_dump("shop.db"));
  EXPECT_TRUE(text.starts_with(marovent::db::kDumpHeader)) << text;
  // Only the database, the dump and its journal-free folder: no half-written file is left.
  EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{"data", "shop.db", "shop.sql"}));
}

TEST_F(SqliteJobs, AMissingSourceFailsAndCreatesNothing) {
  std::string missing = connection("missing.db", "gone");
  seed("target.db", kShop);
  std::string target = connection("target.db", "target");
  std::string before = shell_dump("target.db");
  const std::string error = "open source: file not found: " + file("missing.db");
  EXPECT_EQ(failure(dump(missing, "out.sql")), error);
  EXPECT_EQ(failure(sync(missing, target)), error);
  // SQLite creates a missing file when opened with the create flag, so a source opened that way
  // would leave an empty database here.
  EXPECT_FALSE(std::filesystem::exists(file("missing.db")));
  EXPECT_FALSE(std::filesystem::exists(file("out.sql")));
  EXPECT_EQ(shell_dump("target.db"), before);
}

TEST_F(SqliteJobs, ConnectionsOfOtherEnginesAreRefused) {
  // The host of this PostgreSQL connection is a path in the test folder. If a command took it for
  // a SQLite file and opened it for writing, shop.db could appear, which the check near the end
  // rules out.
  std::string pg = save({{"db_type", "postgresql"}, {"host", file("shop.db")}, {"name", "Prod"}});
  std::string lite = connection("shop.db");
  EXPECT_EQ(failure(dump(pg, "out.sql")), "command: Prod is not a SQLite connection");
  EXPECT_EQ(failure(restore(pg, "out.sql", true)), "command: Prod is not a SQLite connection");
  EXPECT_EQ(failure(sync(pg, lite)), "command: Prod is not a SQLite connection");
  EXPECT_EQ(failure(sync(lite, pg)), "command: Prod is not a SQLite connection");
  EXPECT_EQ(failure(dump("nope", "out.sql")), "command: Connection not found: nope");
  EXPECT_FALSE(std::filesystem::exists(file("shop.db")));
  // A refused command returns its error directly and sends no event.
  EXPECT_TRUE(app.events().empty());
}

TEST_F(SqliteJobs, AFailedDumpKeepsThePreviousFile) {
  seed("shop.db", kShop);
  std::string id = connection("shop.db");
  EXPECT_EQ(failure(dump(id, "no/such/folder/out.sql")),
            "cannot create \"" + file("no/such/folder/out.sql") + "\": No such file or directory");
  write_file(file("shop.sql"), "the previous backup\n");
  // Added to the database that could be dumped before, the virtual table is what makes the next
  // dump fail. Its target exists and can be written, so the old backup survives only if it is left
  // alone until the new dump is complete.
  seed("shop.db", "CREATE VIRTUAL TABLE zz USING rtree(id, a, b);");
  EXPECT_EQ(failure(dump(id, "shop.sql")),
            "SQLite virtual tables are not supported for .dump in v0.7.8 (table: zz)");
  EXPECT_EQ(read_file(file("shop.sql")), "the previous backup\n");
  EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{"data", "shop.db", "shop.sql"}));
}

// A target the dump cannot take is named in the words of the other engines' backups, and
// nothing is written.
TEST_F(SqliteJobs, AnUnwritableTargetIsNamed) {
  seed("shop.db", kShop);
  std::string id = connection("shop.db");
  std::filesystem::create_directory(file("folder"));
  // Opening a pipe for writing normally blocks until a reader comes, and none does here; the dump
  // has to recognise the pipe and refuse it without waiting.
  ASSERT_EQ(::mkfifo(file("pipe.sql").c_str(), 0600), 0);
  struct Case {
    std::string target, error;
  };
  // The last name is put together from pieces because a NUL inside a plain literal would end the
  // string there. Its error is a message about the path itself and does not quote the name.
  const Case cases[] = {
      {"missing/x.sql",
       "cannot create \"" + file("missing/x.sql") + "\": No such file or directory"},
      {"folder", "cannot create \"" + file("folder") + "\": Is a directory"},
      {"pipe.sql", "cannot create \"" + file("pipe.sql") + "\": not a regular file"},
      {"cut" + std::string(1, '\0') + ".sql", "Export path must not hold a NUL character"},
  };
  for (const auto& c : cases) EXPECT_EQ(failure(dump(id, c.target)), c.error) << c.target;
  // The folder and the pipe were made by the test; no shortened "cut" file may appear beside them.
  EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{"data", "shop.db", "folder", "pipe.sql"}));
  EXPECT_TRUE(std::filesystem::is_empty(file("folder")));
}

TEST_F(SqliteJobs, RestoreRunsTheDumpAllOrNothing) {
  seed("shop.db", kShop);
  std::string source = connection("shop.db");
  ASSERT_EQ(failure(dump(source, "shop.sql")), "completed");
  // The target has its own items table with different columns, so it clashes with the dump's, and
  // a table the dump does not know, which a clean restore must remove.
  seed("target.db",
       "CREATE TABLE items(x); INSERT INTO items VALUES ('mine');"
       "CREATE TABLE other(y); INSERT INTO other VALUES (1);");
  std::string target = connection("target.db", "target");
  std::string before = shell_dump("target.db");
  // Without clean, the dump's table meets the target's own.
  EXPECT_EQ(failure(restore(target, "shop.sql", false)), "table items already exists");
  EXPECT_EQ(shell_dump("target.db"), before);
  // A failure after the clean step brings the dropped objects back.
  write_file(file("broken.sql"), read_file(file("shop.sql")) + "INSERT INTO nowhere VALUES (1);\n");
  EXPECT_EQ(failure(restore(target, "broken.sql", true)), "no such table: nowhere");
  EXPECT_EQ(shell_dump("target.db"), before);
  // "DROP TABLE other;" is 17 bytes long, so the NUL is at byte 17 counted from zero. The
  // statement before it is valid and would drop a table, yet the target must stay as it was.
  write_file(file("nul.sql"), "DROP TABLE other;" + std::string(1, '\0'));
  EXPECT_EQ(failure(restore(target, "nul.sql", true)), "the dump holds a NUL character at byte 17");
  EXPECT_EQ(shell_dump("target.db"), before);
  // The byte E9 is an accented letter in Latin-1, but in UTF-8 it must be followed by continuation
  // bytes, and a quote is none.
  write_file(file("latin1.sql"), "INSERT INTO other VALUES ('caf\xE9');\n");
  EXPECT_EQ(failure(restore(target, "latin1.sql", false)),
            "read dump: stream did not contain valid UTF-8");
  EXPECT_EQ(failure(restore(target, "absent.sql", false)),
            "read dump: No such file or directory (os error 2)");
  // The system would read the path only up to the NUL: shop.sql, run whole over the target.
  EXPECT_EQ(failure(restore(target, "shop.sql" + std::string(1, '\0') + ".other", true)),
            "read dump: Dump path must not hold a NUL character");
  EXPECT_EQ(shell_dump("target.db"), before);
  // With clean, only the dumped objects are left.
  EXPECT_EQ(failure(restore(target, "shop.sql", true)), "completed");
  // Equal shell dumps mean equal objects and rows: the target's own tables are gone and the dump's
  // are complete.
  EXPECT_EQ(shell_dump("target.db"), shell_dump("shop.db"));
  // An empty file with clean empties the target.
  write_file(file("empty.sql"), "");
  EXPECT_EQ(failure(restore(target, "empty.sql", true)), "completed");
  // The underscore is escaped because LIKE takes it for a wildcard. Names beginning with sqlite_
  // are left out of the count, as SQLite keeps internal tables such as sqlite_sequence that cannot
  // be dropped.
  EXPECT_EQ(
      SqliteProbe(file("target.db"))
          .scalar(
              "SELECT count(*) FROM sqlite_master WHERE name NOT LIKE 'sqlite\\_%' ESCAPE '\\'"),
      "0");
}

// A restore reaches no other file: the refused statement is the job's error.
TEST_F(SqliteJobs, ARestoreAttachesNoOtherFile) {
  seed("target.db", kShop);
  std::string target = connection("target.db", "target");
  std::string before = shell_dump("target.db");
  // The DELETE before the refused statement is valid by itself, so the unchanged target shows that
  // it did not take effect either. The error quotes the refused statement as it stands in the
  // script.
  write_file(file("attach.sql"), "DELETE FROM items;\nATTACH DATABASE '" + file("other.db") +
                                     "' AS a;\nCREATE TABLE a.t(x);\n");
  EXPECT_EQ(failure(restore(target, "attach.sql", false)),
            "not allowed in a restore: ATTACH DATABASE '" + file("other.db") + "' AS a;");
  EXPECT_EQ(shell_dump("target.db"), before);
  EXPECT_FALSE(std::filesystem::exists(file("other.db")));
}

TEST_F(SqliteJobs, ARestoreWaitsForAnotherWriterAndThenChangesNothing) {
  seed("target.db", kShop);
  std::string target = connection("target.db", "target");
  write_file(file("change.sql"), "DELETE FROM items;\n");
  std::string before = shell_dump("target.db");
  // This second connection takes the write lock with BEGIN IMMEDIATE and keeps it during the job,
  // so the restore cannot start writing. It changes nothing itself, so a difference found later
  // would come from the restore.
  SqliteProbe writer(file("target.db"));
  writer.exec("BEGIN IMMEDIATE");
  auto started = std::chrono::steady_clock::now();
  // The limit of 4 s below leaves a second of slack under the busy wait, while a job that gave up
  // at once would still fail the check.
  EXPECT_EQ(failure(restore(target, "change.sql", true)), "database is locked");
  // SQLite's busy wait of 5 s ran out first.
  EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::seconds(4));
  writer.exec("ROLLBACK");
  EXPECT_EQ(shell_dump("target.db"), before);
}

TEST_F(SqliteJobs, SyncCopiesTheWholeDatabase) {
  seed("shop.db", kShop);
  // The source has no table named old, so it must be gone afterwards: a sync replaces the target's
  // content and does not merge into it.
  seed("target.db", "CREATE TABLE old(x); INSERT INTO old VALUES (1);");
  std::string source = connection("shop.db");
  std::string target = connection("target.db", "target");
  // The options' schema, tables and dbType choose nothing for SQLite.
  EXPECT_EQ(failure(sync(source, target,
                         {{"schema", "main"}, {"tables", {"nothing"}}, {"dbType", "postgresql"}})),
            "completed");
  EXPECT_EQ(shell_dump("target.db"), shell_dump("shop.db"));
}

// A dump onto the database's own file, a restore from it and a copy of a file into itself are
// refused before anything is written, however the path names the file.
TEST_F(SqliteJobs, TheDatabasesOwnFileIsNeitherOutputNorInput) {
  seed("shop.db", kShop);
  // The link's target is relative and is resolved from the folder the link is in. The hard link is
  // a second name for the same file, which following links or tidying the path would not reveal;
  // the file's identity has to be compared.
  std::filesystem::create_symlink("shop.db", file("link.db"));
  std::filesystem::create_hard_link(file("shop.db"), file("hard.db"));
  std::string id = connection("shop.db");
  const std::string before = read_file(file("shop.db"));
  // The spelling through data/.. works because the program's data folder is there.
  for (const char* spelling : {"shop.db", "link.db", "./shop.db", "data/../shop.db", "hard.db"}) {
    const std::string path = file(spelling);
    EXPECT_EQ(failure(dump(id, spelling)),
              "create dump file: \"" + path + "\" is the database being dumped");
    EXPECT_EQ(failure(restore(id, spelling, true)),
              "read dump: \"" + path + "\" is the database being restored into");
    // The second connection has its own id and name, so the match must come from the files and not
    // from the connection ids.
    EXPECT_EQ(failure(sync(id, connection(spelling, spelling))),
              "Source and target must be different")
        << spelling;
  }
  EXPECT_EQ(failure(sync(id, id)), "Source and target must be different");
  // The same file written as a file: URI must be recognised too; comparing the host texts would
  // miss it.
  std::string as_uri = save({{"db_type", "sqlite"}, {"host", "file:" + file("shop.db")}});
  EXPECT_EQ(failure(sync(as_uri, id)), "Source and target must be different");
  // Compared inside EXPECT_TRUE so that a mismatch prints the short message and not the contents
  // of two binary files.
  EXPECT_TRUE(read_file(file("shop.db")) == before) << "the database file was changed";
  EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{"data", "shop.db", "link.db", "hard.db"}));
}

TEST_F(SqliteJobs, ASyncWhoseDumpIsNotUtf8ChangesNothing) {
  // SQLite keeps a name's bytes as they were given, and the dump writes them so; the sync's
  // restore checks its text as a restore from a file does.
  seed("latin1.db", "CREATE TABLE \"caf\xE9\"(x); INSERT INTO \"caf\xE9\" VALUES (1);");
  seed("target.db", kShop);
  std::string source = connection("latin1.db");
  std::string target = connection("target.db", "target");
  std::string before = shell_dump("target.db");
  EXPECT_EQ(failure(sync(source, target)), "read dump: stream did not contain valid UTF-8");
  EXPECT_EQ(shell_dump("target.db"), before);
}

// A restore's input that is no regular file is refused before the database is opened: a pipe, a
// device, and the program's own standard input, which the restore would run as its script.
TEST_F(SqliteJobs, ARestoreReadsOnlyARegularFile) {
  seed("target.db", kShop);
  std::string target = connection("target.db", "target");
  std::string before = shell_dump("target.db");
  // The text is a script that would drop the items table if the restore ran it, so the comparison
  // after the loop would show it.
  UnreadableInputs unreadable(dir.path(), "DROP TABLE items;\n");
  for (const auto& input : unreadable.inputs())
    EXPECT_EQ(failure(restore(target, input.path, true)),
              "cannot read \"" + input.path + "\": not a regular file")
        << input.what;
  EXPECT_EQ(shell_dump("target.db"), before);
  // Nor is a missing database created for such an input.
  std::string missing = connection("missing.db", "missing");
  // Read as a script, /dev/null is empty, and an empty script with clean empties the target, as
  // RestoreRunsTheDumpAllOrNothing shows. The refusal must come first, before the database is
  // opened or created.
  EXPECT_EQ(failure(restore(missing, "/dev/null", true)),
            "cannot read \"/dev/null\": not a regular file");
  EXPECT_FALSE(std::filesystem::exists(file("missing.db")));
}

// Options can be given as an object, by field name, or as an array, by position. Both forms must
// be complete, and an object may hold unknown keys, such as x below, which are ignored.
TEST(SqliteJobOptions, RecordsReadObjectsAndArrays) {
  using marovent::SqliteBackupOptions;
  using marovent::SqliteRestoreOptions;
  auto backup = SqliteBackupOptions::read(Json::array({"/tmp/a.sql"}));
  ASSERT_TRUE(backup) << backup.error();
  EXPECT_EQ(backup->file_path, "/tmp/a.sql");
  auto restore = SqliteRestoreOptions::read(Json{{"filePath", "f"}, {"clean", true}, {"x", 1}});
  ASSERT_TRUE(restore) << restore.error();
  EXPECT_TRUE(restore->clean);
  struct Case {
    marovent::Result<void> read;
    std::string error;
  };
  // Drops the record that was read and keeps just success or the error, so results of both option
  // types fit into one table of cases.
  auto outcome = [](auto result) -> marovent::Result<void> {
    if (!result) return marovent::fail(result.error());
    return {};
  };
  // A missing field is named when the input is an object, while an array that is too short is
  // reported by its length: one element where the restore needs two.
  const Case cases[] = {
      {outcome(SqliteBackupOptions::read(Json::object())), "missing field `filePath`"},
      {outcome(SqliteRestoreOptions::read(Json{{"filePath", "f"}})), "missing field `clean`"},
      {outcome(SqliteRestoreOptions::read(Json::array({"f"}))),
       "invalid length 1, expected struct SqliteRestoreOptions with 2 elements"},
      {outcome(SqliteBackupOptions::read(Json("f"))),
       "invalid type: string \"f\", expected struct SqliteBackupOptions"},
      {outcome(SqliteRestoreOptions::read(Json{{"filePath", "f"}, {"clean", "yes"}})),
       "invalid type: string \"yes\", expected a boolean"},
  };
  for (const auto& c : cases) {
    // Asserted first, because the error may be asked for only when the reading has failed.
    ASSERT_FALSE(c.read) << c.error;
    EXPECT_EQ(c.read.error(), c.error);
  }
}

}  // namespace
