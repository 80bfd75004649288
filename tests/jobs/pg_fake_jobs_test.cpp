/*
 * Runs the PostgreSQL backup, restore and sync commands against fake command line tools and checks
 * what the program asked of them. A test saves a connection, may script a fake with behave, starts
 * the command through job and gets back its last event, or a command_error when the command was
 * refused outright. It then reads what the fake left behind: its arguments through argv, and its
 * environment or files through recorded. Scripts and input files must be in place before job is
 * called, and the records are read after it. Arguments that change from run to run are matched by
 * pattern and taken out before the rest is compared as a whole list.
 */
#include <gtest/gtest.h>

#include <regex>

#include "fake_tools.hpp"

namespace {

using marovent::Json;
using Args = std::vector<std::string>;

// Matches a whole line, as the search text has a line break at both ends: "PGPASSWORD=" is found
// when the value is empty but not in "PGPASSWORD=x". The break put before the text lets its first
// line match too; a last line without a break does not match.
bool has_line(const std::string& text, const std::string& line) {
  return ("\n" + text).find("\n" + line + "\n") != std::string::npos;
}

class PgFakeJobs : public FakeToolsTest {
 protected:
  // No user, database or port is chosen here, and the tests built on it expect port 5432, user
  // postgres and database postgres on the command line. A change of those defaults shows up in
  // their argument lists.
  std::string plain_connection() {
    std::string id = save({{"db_type", "postgresql"}, {"host", "db1"}});
    unset_port(id);
    return id;
  }
};

TEST_F(PgFakeJobs, DumpArgumentsEnvironmentAndOutput) {
  std::string id = plain_connection();
  std::string target = (dir.path() / "backup.dump").string();
  // The fake writes to $out, and the test later finds these bytes in target although --file named
  // another path, which shows that the finished file was moved into place.
  behave("pg_dump", R"(printf 'ARCHIVE' > "$out")");
  auto event =
      job("pg_dump",
          {{"connectionId", id},
           {"options",
            {{"format", "custom"}, {"filePath", target}, {"schema", "s"}, {"noOwner", true}}}});
  EXPECT_EQ(event["status"], "completed") << event.dump();
  auto args = argv("pg_dump");
  // Eight arguments are fixed and the ninth is --file with a name that differs from run to run, so
  // it is checked by its start and end. The assertion also guards the index and iterator
  // arithmetic below.
  ASSERT_EQ(args.size(), 9u);
  // The schema is an exact name, never a pattern (tables: PgCopyTools.TheDumpStreamsIntoPsql).
  EXPECT_EQ(Args(args.begin(), args.begin() + 8),
            (Args{"--no-password", "--host=db1", "--port=5432", "--username=postgres",
                  "--dbname=dbname='postgres'", "--format=c", "--no-owner", "--schema=\"s\""}));
  // The tool writes a fresh file beside the target, which then takes the target's place.
  EXPECT_TRUE(args[8].starts_with("--file=" + (dir.path() / ".backup.dump.").string()));
  EXPECT_TRUE(args[8].ends_with(".part"));
  // The seven characters of "--file=" are cut off to leave the path of the temporary file, which
  // must be gone once the dump has completed.
  EXPECT_FALSE(std::filesystem::exists(args[8].substr(7)));
  std::ifstream written(target);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(written), {}), "ARCHIVE");
  auto env = recorded("pg_dump", "env");
  EXPECT_TRUE(has_line(env, "PGPASSWORD=")) << "no stored password: empty";
  EXPECT_TRUE(has_line(env, "PGSSLMODE=disable"));
  // libpq connects to PGHOSTADDR instead of looking up the host name, so a loopback address here
  // would send the dump of db1 to this machine.
  EXPECT_FALSE(has_line(env, "PGHOSTADDR=127.0.0.1"));
}

TEST_F(PgFakeJobs, FormatsAndDatabaseNamesAsArguments) {
  // libpq tools read a database name that holds "=" as a connection string, so the name is passed
  // inside one, quoted, with a backslash before each quote and backslash: a=b'c\d becomes
  // dbname='a=b\'c\\d'. The empty user name is still passed, as "--username=".
  std::string id = save({{"db_type", "postgresql"},
                         {"host", "db1"},
                         {"port", 6543},
                         {"username", ""},
                         {"database", R"(a=b'c\d)"}});
  struct Case {
    const char* format;
    std::optional<std::string> arg;
  };
  // A case without an argument expects no --format at all. The names are matched with their case,
  // so "Custom" is treated like plain while "custom" gives --format=c.
  const Case cases[] = {{"plain", std::nullopt},
                        {"Custom", std::nullopt},
                        {"", std::nullopt},
                        {"tar", "--format=t"},
                        {"custom", "--format=c"}};
  for (const auto& c : cases) {
    auto event = job("pg_dump", {{"connectionId", id},
                                 {"options",
                                  {{"format", c.format},
                                   {"filePath", (dir.path() / "out.sql").string()},
                                   {"noOwner", false}}}});
    EXPECT_EQ(event["status"], "completed") << c.format << event.dump();
    auto args = argv("pg_dump");
    Args expected{"--no-password", "--host=db1", "--port=6543",
                  "--username=", R"(--dbname=dbname='a=b\'c\\d')"};
    if (c.arg) expected.push_back(*c.arg);
    // The one extra argument is --file, which comes last and is left out of the comparison because
    // its name varies.
    ASSERT_EQ(args.size(), expected.size() + 1) << c.format;
    EXPECT_EQ(Args(args.begin(), args.end() - 1), expected) << c.format;
  }
}

TEST_F(PgFakeJobs, AFailedDumpKeepsTheOldBackupAndMasksItsText) {
  std::string id = plain_connection();
  std::string target = (dir.path() / "backup.sql").string();
  std::ofstream(target) << "old backup";
  // The fake leaves a partial file, then writes 35 characters with the password and 400 x to
  // standard error. The password lies well inside the first 297 characters, so cutting the text to
  // 300 would not hide it; it has to be masked.
  behave("pg_dump", R"(printf 'partial' > "$out"
printf 'connection failed password=hunter2 ' >&2
head -c 400 /dev/zero | tr '\0' x >&2
exit 1)");
  auto event = job("pg_dump",
                   {{"connectionId", id},
                    {"options", {{"format", "plain"}, {"filePath", target}, {"noOwner", false}}}});
  ASSERT_EQ(event["status"], "failed");
  std::string error = event["error"];
  EXPECT_EQ(error.size(), 300u);
  EXPECT_TRUE(error.ends_with("..."));
  EXPECT_EQ(error.find("hunter2"), std::string::npos) << error;
  std::ifstream kept(target);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "old backup");
  // No half-written file is left beside it.
  int files = 0;
  // The temporary file's name is a dot, the target's name and a suffix, so counting this prefix
  // finds a leftover without knowing the varying part.
  for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
    files += entry.path().filename().string().starts_with(".backup.sql") ? 1 : 0;
  EXPECT_EQ(files, 0);
}

// The steps depend on their order: the check that psql has not run must come before the plain
// restore, and the check that pg_restore has not run before the archive restores.
TEST_F(PgFakeJobs, RestoreCommandLines) {
  std::string id = plain_connection();
  std::string file = (dir.path() / "in.dump").string();
  std::ofstream(file) << "SELECT 1;\n";
  // A script runs whole: a schema chosen for it is refused rather than ignored.
  auto plain_schema = job(
      "pg_restore",
      {{"connectionId", id},
       {"options", {{"format", "plain"}, {"filePath", file}, {"clean", true}, {"schema", "s"}}}});
  EXPECT_EQ(plain_schema["status"], "failed");
  EXPECT_EQ(error_of(plain_schema),
            "a plain script restores whole; a schema can be chosen for custom, tar and directory "
            "archives");
  EXPECT_FALSE(ran("psql"));

  // psql is in restricted mode, with a key of its own, before the script starts: the key comes
  // through a file it inherits (/dev/fd), never among the arguments, and the script on standard
  // input.
  behave("psql", R"(for a in "$@"; do
  case $a in --file=/dev/fd/*) cat "${a#--file=}" > "$FAKE_LOG/psql/restriction" ;; esac
done
cat > "$FAKE_LOG/psql/stdin")");
  auto plain =
      job("pg_restore", {{"connectionId", id},
                         {"options", {{"format", "plain"}, {"filePath", file}, {"clean", true}}}});
  EXPECT_EQ(plain["status"], "completed") << plain.dump();
  auto psql_args = argv("psql");
  // Of the ten arguments, the one at index 8 names the restriction file by a descriptor number
  // that can vary, and the last is the script on standard input. psql handles its --file arguments
  // in the order given, so swapping them would run the script before the restriction is in force.
  ASSERT_EQ(psql_args.size(), 10u);
  EXPECT_TRUE(std::regex_match(psql_args[8], std::regex(R"(--file=/dev/fd/[0-9]+)")))
      << psql_args[8];
  psql_args.erase(psql_args.begin() + 8);
  // The clean option is on for this restore, yet it adds nothing to psql's arguments.
  EXPECT_EQ(psql_args, (Args{"--no-password", "--host=db1", "--port=5432", "--username=postgres",
                             "--dbname=dbname='postgres'", "--no-psqlrc", "--set=ON_ERROR_STOP=1",
                             "--single-transaction", "--file=-"}));
  // The file holds one line, \restrict and a key of 64 hexadecimal digits; regex_match covers the
  // whole text, so further lines would fail here.
  const std::string restriction = recorded("psql", "restriction");
  EXPECT_TRUE(std::regex_match(restriction, std::regex("\\\\restrict [0-9a-f]{64}\n")))
      << restriction;
  // The script arrives unchanged, with no restriction line mixed into it.
  EXPECT_EQ(recorded("psql", "stdin"), "SELECT 1;\n");
  EXPECT_FALSE(ran("pg_restore"));

  auto archive = job(
      "pg_restore",
      {{"connectionId", id},
       {"options", {{"format", "custom"}, {"filePath", file}, {"clean", true}, {"schema", "s"}}}});
  EXPECT_EQ(archive["status"], "completed") << archive.dump();
  // pg_restore reads the archive the program opened, by its descriptor, in the order of the
  // table of contents the program rearranged from its listing, which it inherits too.
  auto archive_args = argv("pg_restore");
  // Eleven arguments are fixed; index 10 is the rearranged list and index 12 the archive, both by
  // descriptor. The archive is removed first, from the end, so index 10 still points at the list
  // when that is erased.
  ASSERT_EQ(archive_args.size(), 13u);
  EXPECT_TRUE(std::regex_match(archive_args[12], std::regex("/dev/fd/[0-9]+"))) << archive_args[12];
  EXPECT_TRUE(std::regex_match(archive_args[10], std::regex("--use-list=/dev/fd/[0-9]+")))
      << archive_args[10];
  archive_args.pop_back();
  archive_args.erase(archive_args.begin() + 10);
  EXPECT_EQ(archive_args, (Args{"--no-password", "--host=db1", "--port=5432", "--username=postgres",
                                "--dbname=dbname='postgres'", "--format=c", "--clean",
                                "--if-exists", "--single-transaction", "--schema=s", "--"}));

  // An unknown format goes to pg_restore without --format, which leaves the tool to detect the
  // archive type. With neither clean nor a schema asked for, this command line has no --use-list
  // either.
  auto detected = job(
      "pg_restore", {{"connectionId", id},
                     {"options", {{"format", "whatever"}, {"filePath", file}, {"clean", false}}}});
  EXPECT_EQ(detected["status"], "completed");
  auto detected_args = argv("pg_restore");
  ASSERT_FALSE(detected_args.empty());
  detected_args.pop_back();
  EXPECT_EQ(detected_args,
            (Args{"--no-password", "--host=db1", "--port=5432", "--username=postgres",
                  "--dbname=dbname='postgres'", "--single-transaction", "--"}));
}

// Every tool of a single-tool job may write far more than the kept standard error on both
// streams without stalling; what reaches the event is cut.
TEST_F(PgFakeJobs, NoisyToolsNeverStallAndTheirTextIsCut) {
  std::string id = plain_connection();
  std::string file = (dir.path() / "in.dump").string();
  std::ofstream(file) << "archive";
  // The tool is the fake to script and the command is the job that starts it; they differ for
  // psql, which the pg_restore job runs for the plain format.
  struct Case {
    const char* tool;
    const char* command;
    Json options;
  };
  const Case cases[] = {
      {"pg_dump", "pg_dump", {{"format", "custom"}, {"filePath", file}, {"noOwner", false}}},
      {"psql", "pg_restore", {{"format", "plain"}, {"filePath", file}, {"clean", false}}},
      {"pg_restore", "pg_restore", {{"format", "custom"}, {"filePath", file}, {"clean", false}}},
  };
  for (const auto& c : cases) {
    // Ended well, with an error status, or by a signal.
    for (const char* ending : {"exit 0", "exit 1", "kill -9 $$"}) {
      // The fake writes 12 MiB to standard output and then 12 MiB to standard error, far more than
      // a pipe holds. A job that waited for the end of one stream before reading the other would
      // hang here.
      behave(c.tool, std::string("head -c 12582912 /dev/zero; head -c 12582912 /dev/zero | tr "
                                 "'\\0' e >&2; ") +
                         ending);
      auto event = job(c.command, {{"connectionId", id}, {"options", c.options}});
      if (ending == std::string("exit 0")) {
        // Text on standard error does not make a job fail when the tool's exit status is 0.
        EXPECT_EQ(event["status"], "completed") << c.tool << event.dump();
        continue;
      }
      ASSERT_EQ(event["status"], "failed") << c.tool << ending;
      // The message is 300 characters long, 297 from the tool and three dots, both for an error
      // status and for a tool killed by a signal.
      EXPECT_EQ(event["error"], std::string(297, 'e') + "...") << c.tool << ending;
    }
  }
}

TEST_F(PgFakeJobs, CommandsRefuseWhatCannotWork) {
  std::string source = plain_connection();
  // LOCALHOST and ::1 are two spellings of this machine, and the sync below must take these two
  // connections for the same place although their ids and host texts differ.
  std::string twin = save({{"name", "twin"}, {"db_type", "postgresql"}, {"host", "LOCALHOST"}});
  std::string local = save({{"name", "local"}, {"db_type", "postgresql"}, {"host", "::1"}});
  std::string tunnelled = save({{"name", "far"},
                                {"db_type", "postgresql"},
                                {"host", "localhost"},
                                {"ssh_host", "bastion"},
                                {"ssh_user", "me"}});
  auto sync = [&](const std::string& a, const std::string& b) {
    return job("db_sync", {{"options", {{"sourceConnectionId", a}, {"targetConnectionId", b}}}});
  };
  EXPECT_EQ(sync(source, source)["command_error"], "Source and target must be different");
  EXPECT_EQ(sync(twin, local)["command_error"], "Source and target must be different");
  // Neither id exists, and the error names the source, so that one is looked up first.
  EXPECT_EQ(sync("nope", "nada")["command_error"], "Source connection not found: nope");
  // The tunnel of this connection is closed as well, but the wrong type of noOwner is what gets
  // reported: options are read before the connection's state is checked. The whole result is
  // compared, so an additional field would fail too.
  EXPECT_EQ(job("pg_dump", {{"connectionId", tunnelled},
                            {"options", {{"format", "plain"}, {"filePath", "x"}, {"noOwner", 0}}}})
                .dump(),
            Json({{"command_error",
                   "invalid args `options` for command `pg_dump`: invalid type: "
                   "integer `0`, expected a boolean"}})
                .dump());
  // With valid options the same connection gets as far as the tunnel check, which refuses to start
  // the job.
  EXPECT_EQ(job("pg_dump",
                {{"connectionId", tunnelled},
                 {"options",
                  {{"format", "plain"}, {"filePath", "x"}, {"noOwner", false}}}})["command_error"],
            "The SSH tunnel of far is not open; connect to it once, then start the job again");
  EXPECT_EQ(job("pg_restore",
                {{"connectionId", "gone"},
                 {"options",
                  {{"format", "plain"}, {"filePath", "x"}, {"clean", false}}}})["command_error"],
            "Connection not found: gone");
  // Refusals come back as the command's own error and leave no job event behind.
  EXPECT_TRUE(app.events().empty());
}

TEST_F(PgFakeJobs, ToolsThatCannotStart) {
  std::string source = plain_connection();
  std::string file = (dir.path() / "x.sql").string();
  const std::string missing = "No such file or directory (os error 2)";
  // The folder does not exist, so neither the fakes nor real tools installed on the machine can be
  // found.
  setenv("PATH", (dir.path() / "nothing").c_str(), 1);
  auto dump =
      job("pg_dump", {{"connectionId", source},
                      {"options", {{"format", "plain"}, {"filePath", file}, {"noOwner", false}}}});
  EXPECT_EQ(dump["error"], missing);
  // The script has to exist, or the restore could fail over its missing input with the same system
  // message and hide the missing psql.
  std::ofstream(file) << "SELECT 1;\n";
  auto no_psql =
      job("pg_restore", {{"connectionId", source},
                         {"options", {{"format", "plain"}, {"filePath", file}, {"clean", false}}}});
  EXPECT_EQ(no_psql["error"], missing);
}

// One file serves as the target of the backup and then as the input of both restores. The status
// is asserted before each terminal check, so that the check looks at a tool that really ran to its
// end.
TEST_F(PgFakeJobs, NoToolHasATerminalOrInputOfItsOwn) {
  std::string id = plain_connection();
  std::string file = (dir.path() / "in.dump").string();
  std::ofstream(file) << "SELECT 1;\n";
  auto backup = [&](const char* format) {
    return job("pg_dump",
               {{"connectionId", id},
                {"options", {{"format", format}, {"filePath", file}, {"noOwner", false}}}});
  };
  auto restore = [&](const char* format) {
    return job("pg_restore",
               {{"connectionId", id},
                {"options", {{"format", format}, {"filePath", file}, {"clean", false}}}});
  };
  ASSERT_EQ(backup("custom")["status"], "completed");
  expect_no_terminal("pg_dump");
  ASSERT_EQ(restore("custom")["status"], "completed");
  expect_no_terminal("pg_restore");
  ASSERT_EQ(restore("plain")["status"], "completed");
  // psql reads the script from the descriptor the program opened and checked.
  expect_no_terminal("psql", file);
}

}  // namespace
