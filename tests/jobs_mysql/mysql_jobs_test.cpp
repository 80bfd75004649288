#include <gtest/gtest.h>

#include <fstream>

#include <fmt/format.h>

#include "../jobs/fake_tools.hpp"
#include "../jobs/unreadable_inputs.hpp"
#include "../mysql/mysql_server.hpp"
#include "../support/recording_listener.hpp"

namespace {

using marovent::Json;
namespace env = marovent::testing_env;

// The MariaDB jobs with the real tools against the loopback server. Each test gets two fresh
// databases.
class MySqlJobs : public FakeToolsTest {
 protected:
  MySqlJobs() {
    setenv("PATH", original_path.c_str(), 1);
    for (const auto& name : {source_db, target_db}) {
      admin(fmt::format("DROP DATABASE IF EXISTS `{}`", name));
      admin(fmt::format("CREATE DATABASE `{}`", name));
    }
    admin("CREATE TABLE `" + source_db + "`.items (id int PRIMARY KEY, label text)");
    admin("INSERT INTO `" + source_db +
          "`.items SELECT seq, CONCAT('item ', seq) FROM seq_1_to_3000");
    source = connection("source", source_db);
    target = connection("target", target_db);
  }
  ~MySqlJobs() override {
    for (const auto& name : {source_db, target_db})
      admin(fmt::format("DROP DATABASE IF EXISTS `{}`", name));
  }
  marovent::db::MySqlPtr open() {
    auto session = marovent::db::open_mysql_session(my.options(), std::chrono::seconds(10));
    if (!session) throw std::runtime_error(session.error());
    return std::move(*session);
  }
  void admin(const std::string& sql) {
    auto m = open();
    ASSERT_EQ(mysql_query(m.get(), sql.c_str()), 0) << sql << ": " << mysql_error(m.get());
  }
  // Statements run in one session whose default database is `db`, as a user's client runs them
  // (a trigger keeps the text it was created with).
  void in_db(const std::string& db, const std::vector<std::string>& statements) {
    auto m = open();
    ASSERT_EQ(mysql_select_db(m.get(), db.c_str()), 0) << mysql_error(m.get());
    for (const auto& sql : statements)
      ASSERT_EQ(mysql_query(m.get(), sql.c_str()), 0) << sql << ": " << mysql_error(m.get());
  }
  std::string scalar(const std::string& sql) {
    auto m = open();
    return env::mysql_scalar(m.get(), sql);
  }
  // The routines, triggers and events of `db`, by kind and name.
  std::string programs(const std::string& db) {
    return scalar(
        "SELECT GROUP_CONCAT(x ORDER BY x SEPARATOR ', ') FROM ("
        "SELECT CONCAT(ROUTINE_TYPE, ' ', ROUTINE_NAME) x FROM information_schema.ROUTINES WHERE "
        "ROUTINE_SCHEMA = '" +
        db +
        "' UNION ALL "
        "SELECT CONCAT('TRIGGER ', TRIGGER_NAME, ' ON ', EVENT_OBJECT_TABLE) FROM "
        "information_schema.TRIGGERS WHERE TRIGGER_SCHEMA = '" +
        db +
        "' UNION ALL "
        "SELECT CONCAT('EVENT ', EVENT_NAME, ' ', STATUS) FROM information_schema.EVENTS WHERE "
        "EVENT_SCHEMA = '" +
        db + "') p");
  }
  std::string picture(const std::string& db) {
    auto m = open();
    return env::mysql_scalar(
        m.get(), "SELECT CONCAT(COUNT(*), '/', SUM(id), '/', MAX(label)) FROM `" + db + "`.items");
  }
  std::string connection(const std::string& name, const std::string& db,
                         Json extra = Json::object()) {
    Json input = {{"name", name},
                  {"db_type", "mariadb"},
                  {"host", my.host},
                  {"port", my.port},
                  {"username", my.user},
                  {"database", db},
                  {"ssl_mode", "verify-full"},
                  {"ssl_ca_path", my.ca_file}};
    input.update(extra);
    std::string id = save(input);
    auto saved =
        call("save_connection_password", {{"connectionId", id}, {"password", my.password}});
    EXPECT_TRUE(saved) << saved.error();
    return id;
  }
  Json dump(const std::string& id, const std::string& db, const std::string& file) {
    return job("mysql_dump", {{"connectionId", id},
                              {"options",
                               {{"database", db},
                                {"filePath", file},
                                {"singleTransaction", true},
                                {"noData", false},
                                {"routines", true},
                                {"triggers", true},
                                {"events", false}}}});
  }
  Json restore(const std::string& id, const std::string& db, const std::string& file) {
    return job("mysql_restore",
               {{"connectionId", id},
                {"options", {{"database", db}, {"filePath", file}, {"clean", true}}}});
  }
  static std::string bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  env::MySqlServer my;
  std::string source_db = "marovent_jobs_source";
  std::string target_db = "marovent_jobs_target";
  std::string source, target;
};

TEST_F(MySqlJobs, DumpThenRestoreIntoAnotherDatabase) {
  std::string file = (dir.path() / "shop.sql").string();
  auto dumped = dump(source, source_db, file);
  ASSERT_EQ(dumped["status"], "completed") << dumped.dump();
  // The file names no database, so it can be restored anywhere.
  EXPECT_EQ(bytes(file).find("USE `"), std::string::npos);
  auto restored = restore(target, target_db, file);
  ASSERT_EQ(restored["status"], "completed") << restored.dump();
  EXPECT_EQ(picture(target_db), "3000/4501500/item 999");
}

// The server's refusal keeps its words on whether a password was sent (they hold none).
TEST_F(MySqlJobs, ARefusedLoginSaysWhetherAPasswordWasSent) {
  std::string wrong = connection("wrong", source_db);
  ASSERT_TRUE(
      call("save_connection_password", {{"connectionId", wrong}, {"password", "not-this-one"}}));
  std::string bare = connection("bare", source_db);
  ASSERT_TRUE(call("delete_connection_password", {{"connectionId", bare}}));
  for (const auto& [id, sent] : {std::pair{wrong, "YES"}, std::pair{bare, "NO"}}) {
    auto event = dump(id, source_db, (dir.path() / "refused.sql").string());
    ASSERT_EQ(event["status"], "failed") << event.dump();
    EXPECT_NE(error_of(event).find(fmt::format("(using password: {})", sent)), std::string::npos)
        << event.dump();
    EXPECT_EQ(error_of(event).find("[redacted]"), std::string::npos) << event.dump();
  }
}

TEST_F(MySqlJobs, SyncCopiesAndLeavesTheSource) {
  auto copied =
      job("mysql_sync",
          {{"options", {{"sourceConnectionId", source}, {"targetConnectionId", target}}}});
  ASSERT_EQ(copied["status"], "completed") << copied.dump();
  EXPECT_EQ(picture(target_db), "3000/4501500/item 999");
  EXPECT_EQ(picture(source_db), "3000/4501500/item 999");
}

// A system-versioned table keeps its rows over time through a backup, its restore and a copy,
// each copy repeating; a dump tool without --dump-history completes with a note that says the
// history was left out.
TEST_F(MySqlJobs, SystemVersionedHistoryIsKept) {
  in_db(source_db, {"CREATE TABLE prices (id int PRIMARY KEY, amount int) WITH SYSTEM VERSIONING",
                    "INSERT INTO prices SELECT seq, 10 FROM seq_1_to_20",
                    "UPDATE prices SET amount = 11 WHERE id <= 5",
                    "UPDATE prices SET amount = 12 WHERE id <= 2"});
  auto history = [&](const std::string& db) {
    return scalar("SELECT CONCAT(COUNT(*), '/', SUM(amount), '/', SUM(row_end < NOW(6))) FROM `" +
                  db + "`.prices FOR SYSTEM_TIME ALL");
  };
  auto current = [&](const std::string& db) {
    return scalar("SELECT CONCAT(COUNT(*), '/', SUM(amount)) FROM `" + db + "`.prices");
  };
  const std::string expected = history(source_db);
  ASSERT_EQ(expected, "27/279/7");
  std::string file = (dir.path() / "versioned.sql").string();
  auto dumped = dump(source, source_db, file);
  ASSERT_EQ(dumped["status"], "completed") << dumped.dump();
  EXPECT_TRUE(dumped["output_line"].is_null()) << dumped.dump();
  auto restored = restore(target, target_db, file);
  ASSERT_EQ(restored["status"], "completed") << restored.dump();
  EXPECT_EQ(history(target_db), expected);
  for (int round = 1; round <= 2; ++round) {
    auto copied =
        job("mysql_sync",
            {{"options", {{"sourceConnectionId", source}, {"targetConnectionId", target}}}});
    ASSERT_EQ(copied["status"], "completed") << round << copied.dump();
    EXPECT_TRUE(copied["output_line"].is_null()) << copied.dump();
    EXPECT_EQ(history(target_db), expected) << round;
  }

  // A dump tool of a release without the option: the current rows, and the note.
  std::filesystem::create_directories(dir.path() / "old");
  write_script(dir.path() / "old" / "mariadb-dump",
               "for a in \"$@\"; do [ \"$a\" = --dump-history ] && exit 7; done\nPATH=" +
                   original_path + " mariadb-dump \"$@\" | sed '/dump-history/d'");
  setenv("PATH", ((dir.path() / "old").string() + ":" + original_path).c_str(), 1);
  const std::string note =
      "The history of system-versioned tables was left out: this mariadb-dump has no "
      "--dump-history";
  auto old_dump = dump(source, source_db, file);
  ASSERT_EQ(old_dump["status"], "completed") << old_dump.dump();
  EXPECT_EQ(old_dump["output_line"], note);
  auto old_copy =
      job("mysql_sync",
          {{"options", {{"sourceConnectionId", source}, {"targetConnectionId", target}}}});
  setenv("PATH", original_path.c_str(), 1);
  ASSERT_EQ(old_copy["status"], "completed") << old_copy.dump();
  EXPECT_EQ(old_copy["output_line"], note);
  EXPECT_EQ(current(target_db), current(source_db));
  EXPECT_EQ(history(target_db), "20/207/0");
}

TEST_F(MySqlJobs, AMissingDatabaseFailsAndKeepsTheOldFile) {
  std::string file = (dir.path() / "keep.sql").string();
  std::ofstream(file) << "old backup";
  auto event = dump(source, "marovent_no_such_db", file);
  EXPECT_EQ(event["status"], "failed");
  EXPECT_NE(event["error"].get<std::string>().find("marovent_no_such_db"), std::string::npos)
      << event["error"];
  EXPECT_EQ(bytes(file), "old backup");
}

// One value of 12 MiB, a statement far beyond the client's network buffer, through the file and
// through the pipe, compared by the server's own digest.
TEST_F(MySqlJobs, ATwelveMebibyteValueRoundTrips) {
  admin("CREATE TABLE `" + source_db + "`.big (id int PRIMARY KEY, body longtext)");
  admin("INSERT INTO `" + source_db +
        "`.big VALUES (1, REPEAT('0123456789abcdef', 786432)), (2, 'small')");
  auto digest = [&](const std::string& db) {
    auto m = open();
    return env::mysql_scalar(
        m.get(),
        "SELECT CONCAT(SUM(LENGTH(body)), '/', MD5(GROUP_CONCAT(MD5(body) ORDER BY id)))"
        " FROM `" +
            db + "`.big");
  };
  std::string expected = digest(source_db);
  ASSERT_TRUE(expected.starts_with("12582917/")) << expected;

  std::string file = (dir.path() / "big.sql").string();
  auto dumped = dump(source, source_db, file);
  ASSERT_EQ(dumped["status"], "completed") << dumped.dump();
  EXPECT_GT(std::filesystem::file_size(file), 12u << 20);
  auto restored = restore(target, target_db, file);
  ASSERT_EQ(restored["status"], "completed") << restored.dump();
  EXPECT_EQ(digest(target_db), expected);

  admin("DROP TABLE `" + target_db + "`.big");
  auto copied =
      job("mysql_sync",
          {{"options", {{"sourceConnectionId", source}, {"targetConnectionId", target}}}});
  ASSERT_EQ(copied["status"], "completed") << copied.dump();
  EXPECT_EQ(digest(target_db), expected);
}

// A script cut in the middle of a statement fails the restore with the server's reason; a dump
// that fails leaves no part of its output behind.
TEST_F(MySqlJobs, HalfWrittenFilesFailClearly) {
  std::string file = (dir.path() / "whole.sql").string();
  ASSERT_EQ(dump(source, source_db, file)["status"], "completed");
  std::string whole = bytes(file);
  // Cut between two rows of the insert, outside any quoted text.
  auto second_row = whole.find("),\n(", whole.find("INSERT INTO `items`"));
  ASSERT_NE(second_row, std::string::npos);
  std::string cut = (dir.path() / "cut.sql").string();
  std::ofstream(cut, std::ios::binary) << whole.substr(0, second_row + 4);
  auto event = restore(target, target_db, cut);
  EXPECT_EQ(event["status"], "failed");
  EXPECT_NE(event["error"].get<std::string>().find("ERROR"), std::string::npos) << event["error"];

  std::filesystem::create_directories(dir.path() / "cutbin");
  write_script(
      dir.path() / "cutbin" / "mariadb-dump",
      "PATH=" + original_path +
          " mariadb-dump \"$@\" || exit 9\necho 'mariadb-dump: Got error: 2013' >&2\nexit 2");
  setenv("PATH", ((dir.path() / "cutbin").string() + ":" + original_path).c_str(), 1);
  std::filesystem::create_directories(dir.path() / "out");
  auto failed = dump(source, source_db, (dir.path() / "out" / "cut.sql").string());
  setenv("PATH", original_path.c_str(), 1);
  EXPECT_EQ(failed["status"], "failed");
  EXPECT_EQ(failed["error"], "mariadb-dump: Got error: 2013\n");
  EXPECT_TRUE(std::filesystem::is_empty(dir.path() / "out"));
}

TEST_F(MySqlJobs, TheUsersOptionFilesChangeNothing) {
  std::filesystem::create_directories(dir.path() / "home");
  std::ofstream(dir.path() / "home" / ".my.cnf")
      << "[client]\npassword=wrong\n[mysqldump]\nno-data\n[mariadb-dump]\nno-data\n";
  const char* home = std::getenv("HOME");
  std::string saved_home = home ? home : "";
  setenv("HOME", (dir.path() / "home").c_str(), 1);
  std::string file = (dir.path() / "full.sql").string();
  auto event = dump(source, source_db, file);
  auto restored = restore(target, target_db, file);
  std::string restored_rows = picture(target_db);
  admin("DROP TABLE `" + target_db + "`.items");
  auto copied =
      job("mysql_sync",
          {{"options", {{"sourceConnectionId", source}, {"targetConnectionId", target}}}});
  setenv("HOME", saved_home.c_str(), 1);
  ASSERT_EQ(event["status"], "completed") << event.dump();
  EXPECT_NE(bytes(file).find("INSERT INTO `items`"), std::string::npos);
  EXPECT_EQ(restored["status"], "completed") << restored.dump();
  EXPECT_EQ(restored_rows, "3000/4501500/item 999");
  EXPECT_EQ(copied["status"], "completed") << copied.dump();
  EXPECT_EQ(picture(target_db), "3000/4501500/item 999");
}

// The real tools behind recording stand-ins: the stored password reaches them only in their
// option file, a pipe, never in an argument, a file or MYSQL_PWD, also when this process has one.
TEST_F(MySqlJobs, ThePasswordTravelsOnlyInTheOptionFile) {
  setenv("PATH", (bin.string() + ":" + original_path).c_str(), 1);
  setenv("MYSQL_PWD", "inherited-and-wrong", 1);
  for (const char* tool : {"mariadb-dump", "mariadb"})
    behave(tool, "PATH='" + original_path + "' exec " + tool + " \"$@\"");
  auto check = [&](const char* tool) {
    ASSERT_TRUE(ran(tool)) << tool;
    for (const auto& arg : argv(tool))
      EXPECT_EQ(arg.find(my.password), std::string::npos) << tool << ": " << arg;
    EXPECT_NE(recorded(tool, "optfile").find("password=\"" + my.password + "\""), std::string::npos)
        << tool;
    expect_option_pipe(tool);
  };
  std::string file = (dir.path() / "secret.sql").string();
  auto dumped = dump(source, source_db, file);
  auto restored = restore(target, target_db, file);
  unsetenv("MYSQL_PWD");
  ASSERT_EQ(dumped["status"], "completed") << dumped.dump();
  check("mariadb-dump");
  ASSERT_EQ(restored["status"], "completed") << restored.dump();
  check("mariadb");
  EXPECT_EQ(picture(target_db), "3000/4501500/item 999");
}

// The client exits 0 on the empty input of a dump that failed: the copy still fails, with the
// dump's reason, and the target keeps what it had.
TEST_F(MySqlJobs, ACopyFromAMissingDatabaseFailsAndLeavesTheTarget) {
  admin("CREATE TABLE `" + target_db + "`.kept (id int)");
  admin("INSERT INTO `" + target_db + "`.kept VALUES (7)");
  std::string gone = connection("gone", "marovent_no_such_db");
  auto copied = job("mysql_sync",
                    {{"options", {{"sourceConnectionId", gone}, {"targetConnectionId", target}}}});
  EXPECT_EQ(copied["status"], "failed");
  std::string error = copied["error"].is_string() ? copied["error"].get<std::string>() : "";
  EXPECT_TRUE(error.starts_with("dump: ")) << error;
  EXPECT_NE(error.find("marovent_no_such_db"), std::string::npos) << error;
  auto m = open();
  EXPECT_EQ(env::mysql_scalar(m.get(), "SELECT SUM(id) FROM `" + target_db + "`.kept"), "7");
}

TEST_F(MySqlJobs, TlsModesAsSaved) {
  // The server's certificate does not name this other address.
  std::string other = connection("other", source_db, {{"host", my.other_name_host}});
  auto refused = dump(other, source_db, (dir.path() / "x.sql").string());
  EXPECT_EQ(refused["status"], "failed");
  for (const char* mode : {"require", "verify-ca", "disable"}) {
    std::string id =
        connection(mode, source_db, {{"host", my.other_name_host}, {"ssl_mode", mode}});
    auto event = dump(id, source_db, (dir.path() / "y.sql").string());
    EXPECT_EQ(event["status"], "completed") << mode << event.dump();
  }
  // A CA that did not sign the server's certificate fails both checking modes.
  for (const char* mode : {"verify-ca", "verify-full"}) {
    std::string foreign =
        connection(std::string("foreign ") + mode, source_db,
                   {{"ssl_mode", mode}, {"ssl_ca_path", "/etc/ssl/certs/ca-certificates.crt"}});
    EXPECT_EQ(dump(foreign, source_db, (dir.path() / "z.sql").string())["status"], "failed")
        << mode;
  }
}

// A backup replaces its file as an export does: a private backup stays private, a link stays a
// link and its file gets the backup, and what is not a regular file is never replaced. What
// keeps a dump from its target is named before the tool runs.
TEST_F(MySqlJobs, ABackupReplacesOnlyARegularFileAndKeepsItsMode) {
  namespace fs = std::filesystem;
  auto places = backup_places(dir.path(), ".sql");
  fs::path folder = dir.path() / "folder";
  fs::path missing = dir.path() / "missing" / "x.sql";
  fs::create_directory(folder);
  mode_t old_umask = ::umask(022);
  for (const auto& path : {places.file, places.link}) {
    std::ofstream(places.file) << "old backup";
    ASSERT_EQ(::chmod(places.file.c_str(), 0600), 0);
    auto event = dump(source, source_db, path.string());
    EXPECT_EQ(event["status"], "completed") << path << event.dump();
    EXPECT_TRUE(fs::is_symlink(places.link));
    EXPECT_NE(bytes(places.file.string()).find("INSERT INTO `items`"), std::string::npos) << path;
    EXPECT_EQ(mode_of(places.file), 0600u) << path;
  }
  ::umask(old_umask);

  setenv("PATH", (bin.string() + ":" + original_path).c_str(), 1);
  behave("mariadb-dump", "PATH='" + original_path + "' exec mariadb-dump \"$@\"");
  struct Case {
    fs::path path;
    std::string reason;
  };
  for (const auto& c : {Case{places.fifo, "not a regular file"}, Case{folder, "Is a directory"},
                        Case{missing, "No such file or directory"}}) {
    auto event = dump(source, source_db, c.path.string());
    EXPECT_EQ(event["error"], "cannot create \"" + c.path.string() + "\": " + c.reason) << c.path;
  }
  EXPECT_FALSE(ran("mariadb-dump"));
  EXPECT_TRUE(is_named_pipe(places.fifo));
  EXPECT_TRUE(fs::is_empty(folder));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path() / "real"), {}), 1);
}

// A copy holds what a backup with routines and events does: the procedure, function, trigger
// and event arrive and work, and a second copy over the first replaces them.
TEST_F(MySqlJobs, SyncCopiesRoutinesTriggersAndEvents) {
  in_db(source_db,
        {"ALTER TABLE items ADD COLUMN touched int NOT NULL DEFAULT 0",
         "CREATE FUNCTION doubled(x int) RETURNS int DETERMINISTIC RETURN x * 2",
         "CREATE PROCEDURE touch(IN k int) UPDATE items SET touched = touched + 1 WHERE id = k",
         "CREATE TRIGGER stamp BEFORE INSERT ON items FOR EACH ROW SET NEW.label = "
         "CONCAT('new ', NEW.label)",
         "CREATE EVENT nightly ON SCHEDULE EVERY 1 DAY DISABLE DO UPDATE items SET touched = 0"});
  const std::string expected =
      "EVENT nightly DISABLED, FUNCTION doubled, PROCEDURE touch, TRIGGER stamp ON items";
  ASSERT_EQ(programs(source_db), expected);
  auto sync = [&] {
    return job("mysql_sync",
               {{"options", {{"sourceConnectionId", source}, {"targetConnectionId", target}}}});
  };
  for (int round = 1; round <= 2; ++round) {
    SCOPED_TRACE(round);
    auto copied = sync();
    ASSERT_EQ(copied["status"], "completed") << copied.dump();
    EXPECT_EQ(programs(target_db), expected);
    EXPECT_EQ(picture(target_db), "3000/4501500/item 999");
  }
  in_db(target_db, {"CALL touch(7)", "INSERT INTO items (id, label) VALUES (9000, 'x')"});
  EXPECT_EQ(scalar("SELECT CONCAT(`" + target_db + "`.doubled(21), '/', (SELECT touched FROM `" +
                   target_db + "`.items WHERE id = 7), '/', (SELECT label FROM `" + target_db +
                   "`.items WHERE id = 9000))"),
            "42/1/new x");
  EXPECT_EQ(programs(source_db), expected);
}

// Paths that the system would read only up to a NUL are refused before any tool runs.
TEST_F(MySqlJobs, PathsWithANulAreRefused) {
  std::string file = (dir.path() / "whole.sql").string();
  ASSERT_EQ(dump(source, source_db, file)["status"], "completed");
  std::string cut = (dir.path() / "cut").string();
  auto dumped = dump(source, source_db, cut + std::string(1, '\0') + ".sql");
  EXPECT_EQ(dumped["status"], "failed");
  EXPECT_EQ(dumped["error"], "Export path must not hold a NUL character");
  EXPECT_FALSE(std::filesystem::exists(cut));
  auto restored = restore(target, target_db, file + std::string(1, '\0') + ".other");
  EXPECT_EQ(restored["status"], "failed");
  EXPECT_EQ(restored["error"], "Dump path must not hold a NUL character");
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM information_schema.TABLES WHERE TABLE_SCHEMA = '" +
                   target_db + "'"),
            "0");
}

// A restore runs SQL only, into the database the user chose: a client command of the script is
// refused before the client starts, naming its line. Those that reach a shell or files; connect
// and \r, which would log in to the host the script names with the saved password (a listener
// there sees no connection); USE of another database, which would write there; LOAD DATA LOCAL,
// which would copy one of the user's files into a table. The client itself runs sandboxed, with
// no local files and no commands, so that a script that reads differently once it changes the
// server's quoting (NO_BACKSLASH_ESCAPES) still reaches nothing.
TEST_F(MySqlJobs, ARestoreRunsSqlOnlyIntoItsDatabase) {
  namespace fs = std::filesystem;
  const std::string marker = (dir.path() / "ran").string();
  const std::string secret = (dir.path() / "id_rsa").string();
  std::ofstream(secret) << "PRIVATE KEY\n";
  fs::permissions(secret, fs::perms::owner_read | fs::perms::owner_write);
  marovent::test_support::RecordingListener elsewhere("127.0.0.3", my.port);
  const std::string other = source_db;
  const std::string first = "CREATE TABLE made_first (a text);\n";
  struct Case {
    std::string name, script, error;
  };
  const std::string refused = ", which a restore does not allow";
  const Case cases[] = {
      {"a shell", first + "\\! touch " + marker + "\n",
       "line 2 of the dump holds the client command \"\\!\"" + refused},
      {"system", first + "system touch " + marker + "\n",
       "line 2 of the dump holds the client command \"system\"" + refused},
      {"source", first + "\\. " + marker + "\n",
       "line 2 of the dump holds the client command \"\\.\"" + refused},
      {"tee", first + "tee " + marker + "\n",
       "line 2 of the dump holds the client command \"tee\"" + refused},
      {"connect", first + "connect " + target_db + " 127.0.0.3\nSELECT 1;\n",
       "line 2 of the dump holds the client command \"connect\"" + refused},
      {"connect as a statement", first + "SELECT 1;\n  CONNECT " + target_db + " 127.0.0.3;\n",
       "line 3 of the dump holds the client command \"connect\"" + refused},
      {"\\r", first + "SELECT 1 \\r " + target_db + " 127.0.0.3\n;\n",
       "line 2 of the dump holds the client command \"\\r\"" + refused},
      {"use of another database", first + "USE `" + other + "`;\nCREATE TABLE moved (a int);\n",
       "line 2 of the dump switches to another database (USE `" + other + "`)" + refused},
      {"\\u of another database", first + "\\u " + other + "\nCREATE TABLE moved (a int);\n",
       "line 2 of the dump holds the client command \"\\u\"" + refused},
      {"use after a use of the target",
       first + "use " + target_db + "\nuse " + other + "\nCREATE TABLE moved (a int);\n",
       "line 3 of the dump switches to another database (use " + other + ")" + refused},
      {"load data local",
       first + "LOAD DATA LOCAL INFILE '" + secret + "' INTO TABLE made_first;\n",
       "line 2 of the dump reads a local file (LOAD DATA LOCAL)" + refused},
      {"load data local in a versioned comment",
       first + "/*!40000 LOAD DATA LOW_PRIORITY LOCAL INFILE '" + secret +
           "' INTO TABLE made_first */;\n",
       "line 2 of the dump reads a local file (LOAD DATA LOCAL)" + refused},
      // What the check reads as a string, the client, once backslashes are plain text, reads as
      // a string, a statement and a command: binary mode refuses the command.
      {"a command hidden by the server's quoting",
       "SET sql_mode = 'NO_BACKSLASH_ESCAPES';\nSELECT 'a\\';\n\\r " + target_db +
           " 127.0.0.3\nLOAD DATA LOCAL INFILE '" + secret + "' INTO TABLE made_first; SELECT ';\n",
       "Unknown command '\\r'"},
  };
  for (const auto& c : cases) {
    std::string script = (dir.path() / "script.sql").string();
    std::ofstream(script, std::ios::binary) << c.script;
    auto event = restore(target, target_db, script);
    EXPECT_EQ(event["status"], "failed") << c.name;
    EXPECT_NE(error_of(event).find(c.error), std::string::npos) << c.name << event.dump();
    EXPECT_FALSE(fs::exists(marker)) << c.name;
    EXPECT_EQ(elsewhere.connections(), 0) << c.name;
    for (const auto& db : {target_db, other})
      EXPECT_EQ(scalar("SELECT COUNT(*) FROM information_schema.tables WHERE table_schema = '" +
                       db + "' AND table_name IN ('made_first', 'moved')"),
                "0")
          << c.name << " " << db;
    // Each case on its own: what one left behind does not stop the next.
    for (const auto& db : {target_db, other})
      admin("DROP TABLE IF EXISTS `" + db + "`.made_first, `" + db + "`.moved");
  }
  // A dump's own USE of the target passes, in the forms the server reads as that name.
  for (const std::string& use :
       {"USE `" + target_db + "`;", "use " + target_db + ";", "USE " + target_db + " ;"}) {
    std::string script = (dir.path() / "script.sql").string();
    std::ofstream(script) << use << "\nCREATE TABLE kept (a int);\nDROP TABLE kept;\n";
    auto event = restore(target, target_db, script);
    EXPECT_EQ(event["status"], "completed") << use << event.dump();
  }
}

// A restore's input that is no regular file is refused before the client runs: a pipe, a
// device, and the program's own standard input, which the job would read in the client's place.
TEST_F(MySqlJobs, ARestoreReadsOnlyARegularFile) {
  setenv("PATH", (bin.string() + ":" + original_path).c_str(), 1);
  behave("mariadb", "PATH='" + original_path + "' exec mariadb \"$@\"");
  UnreadableInputs unreadable(dir.path(), "CREATE TABLE from_stdin (a int);\n");
  for (const auto& input : unreadable.inputs()) {
    auto event = restore(target, target_db, input.path);
    EXPECT_EQ(event["status"], "failed") << input.what;
    EXPECT_EQ(error_of(event), "cannot read \"" + input.path + "\": not a regular file")
        << input.what;
  }
  EXPECT_FALSE(ran("mariadb"));
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM information_schema.TABLES WHERE TABLE_SCHEMA = '" +
                   target_db + "'"),
            "0");
}

}  // namespace
