/*
 * Runs the MySQL dump, restore and sync jobs against scripted mariadb-dump and mariadb tools that
 * record their arguments, option file and input. A test saves connections, may set a tool's script
 * with behave, runs a job to its one event, and then reads the recordings. These stay until a
 * later run or a removal, so a check that a tool did not run has to clear its log first. A small
 * loopback server plays an endpoint without TLS, and two tests call the argument and option file
 * builders directly.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

#include "db/jobs/tools/mysql_option_file.hpp"
#include "db/jobs/tools/mysql_tool_args.hpp"
#include "drivers/mysql/tls_probe.hpp"
#include "fake_tools.hpp"

namespace {

using marovent::Json;
using Args = std::vector<std::string>;

// Keeps a stray MYSQL_PWD in the environment during each test. The real tools take a password from
// that variable, so the option file has to hold a password line even when no password is saved.
class MySqlFakeJobs : public FakeToolsTest {
 protected:
  MySqlFakeJobs() { setenv("MYSQL_PWD", "inherited", 1); }
  ~MySqlFakeJobs() override { unsetenv("MYSQL_PWD"); }

  // Keys in `extra` replace the defaults, so {"username", null} takes "app" away. Without a port,
  // save fills in 3306.
  std::string connection(Json extra = Json::object()) {
    Json input = {{"db_type", "mariadb"}, {"host", "db1"}, {"username", "app"}};
    input.update(extra);
    return save(input);
  }
  // One flag drives three options: true asks for --single-transaction, --routines and --triggers,
  // false for none of them. The other two stay off.
  Json dump_options(const std::string& file, bool flags) {
    return {{"database", "shop"}, {"filePath", file},  {"singleTransaction", flags},
            {"noData", false},    {"routines", flags}, {"triggers", flags},
            {"events", false}};
  }
  // Every child's option file: a pipe it inherits, never a file.
  void expect_private_option_file(const std::string& tool, const std::string& password_line) {
    expect_option_pipe(tool);
    // The whole text is compared, so a further line in the file would fail too.
    EXPECT_EQ(recorded(tool, "optfile"), "[client]\n" + password_line + "\n") << tool;
  }
};

TEST_F(MySqlFakeJobs, DumpCommandLineAndOptionFile) {
  std::string id = connection();
  std::string target = (dir.path() / "shop.sql").string();
  // The script writes to the path the job passed as the result file; the text is read back below
  // under the target's own name.
  behave("mariadb-dump", R"(printf 'CREATE TABLE t (a int);' > "$out")");
  auto event = job("mysql_dump", {{"connectionId", id}, {"options", dump_options(target, true)}});
  EXPECT_EQ(event["status"], "completed") << event.dump();
  auto args = argv("mariadb-dump");
  // One option file, eight connection and dump options, the result file, "--" and the database
  // make 12.
  ASSERT_EQ(args.size(), 12u);
  // The real tools accept --defaults-file only as their first argument.
  EXPECT_TRUE(args[0].starts_with("--defaults-file="));
  EXPECT_EQ(Args(args.begin() + 1, args.begin() + 9),
            (Args{"--host=db1", "--port=3306", "--user=app", "--protocol=tcp", "--skip-ssl",
                  "--single-transaction", "--routines", "--triggers"}));
  // The tool writes to a hidden name beside the target, ".shop.sql." with an ending that is not
  // fixed, so the ending is left out of the comparison.
  EXPECT_TRUE(args[9].starts_with("--result-file=" + (dir.path() / ".shop.sql.").string()));
  // After "--" a database name that begins with a dash is still read as a name.
  EXPECT_EQ(Args(args.begin() + 10, args.end()), (Args{"--", "shop"}));
  expect_private_option_file("mariadb-dump", "password=\"\"");
  std::ifstream written(target);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(written), {}), "CREATE TABLE t (a int);");
}

TEST_F(MySqlFakeJobs, TlsArgumentsFollowTheSavedMode) {
  std::string ca = (dir.path() / "ca.pem").string();
  struct Case {
    Json settings;
    Args tls;
  };
  const Case cases[] = {
      {{{"ssl_mode", "disable"}}, {"--skip-ssl"}},
      {Json::object(), {"--skip-ssl"}},
      {{{"ssl_mode", "verify-full"}, {"ssl_ca_path", ca}},
       {"--ssl", "--ssl-ca=" + ca, "--ssl-verify-server-cert"}},
  };
  for (const auto& c : cases) {
    std::string id = connection(c.settings);
    auto event = job(
        "mysql_dump",
        {{"connectionId", id}, {"options", dump_options((dir.path() / "o.sql").string(), false)}});
    EXPECT_EQ(event["status"], "completed") << event.dump();
    auto args = argv("mariadb-dump");
    // Indexes 0 to 4 are the option file, host, port, user and protocol, so the TLS options start
    // at 5. For verify-full three are compared, indexes 5 to 7. A connection with no saved mode
    // gets the same --skip-ssl as "disable".
    EXPECT_EQ(Args(args.begin() + 5, args.begin() + 5 + c.tls.size()), c.tls) << c.settings.dump();
  }
}

TEST_F(MySqlFakeJobs, RestoreFeedsTheFileAndRefusesAMissingOne) {
  // The port must reach the command line as it was saved, while a null user name becomes root.
  std::string id = connection({{"port", 3307}, {"username", nullptr}});
  std::string no_port = connection({{"name", "np"}});
  // Cleared after saving, because save would fill in a port.
  unset_port(no_port);
  std::string file = (dir.path() / "in.sql").string();
  std::ofstream(file) << "INSERT INTO t VALUES (1);";
  auto event = job("mysql_restore",
                   {{"connectionId", id},
                    {"options", {{"database", "shop"}, {"filePath", file}, {"clean", true}}}});
  EXPECT_EQ(event["status"], "completed") << event.dump();
  auto args = argv("mariadb");
  // Nothing on this command line comes from "clean", although it is true here.
  EXPECT_EQ(Args(args.begin() + 1, args.end()),
            (Args{"--host=db1", "--port=3307", "--user=root", "--protocol=tcp", "--skip-ssl",
                  "--sandbox", "--local-infile=0", "--binary-mode", "--", "shop"}));
  EXPECT_EQ(recorded("mariadb", "stdin"), "INSERT INTO t VALUES (1);");
  expect_private_option_file("mariadb", "password=\"\"");

  auto defaults = job("mysql_restore",
                      {{"connectionId", no_port},
                       {"options", {{"database", "shop"}, {"filePath", file}, {"clean", false}}}});
  EXPECT_EQ(defaults["status"], "completed") << defaults.dump();
  EXPECT_EQ(argv("mariadb")[2], "--port=3306");

  // The two runs above left a recording that would make ran() true below.
  std::filesystem::remove_all(log / "mariadb");
  auto missing = job("mysql_restore", {{"connectionId", id},
                                       {"options",
                                        {{"database", "shop"},
                                         {"filePath", (dir.path() / "none.sql").string()},
                                         {"clean", false}}}});
  // The dump file is opened before the client starts, so the failure is the system's own text and
  // the tool leaves no trace.
  EXPECT_EQ(missing["error"], "open dump: No such file or directory (os error 2)");
  EXPECT_FALSE(ran("mariadb"));
}

TEST_F(MySqlFakeJobs, SyncChecksBothToolsAndBothSides) {
  std::string source = connection({{"database", "shop"}});
  std::string target = connection({{"name", "t"}, {"host", "db2"}, {"database", "copy"}});
  std::string bare = connection({{"name", "bare"}, {"host", "db3"}});
  // Gives the event's payload, or {"command_error": text} when the command refuses before a job
  // starts.
  auto sync = [&](const std::string& a, const std::string& b) {
    return job("mysql_sync", {{"options", {{"sourceConnectionId", a}, {"targetConnectionId", b}}}});
  };
  // Prints to standard output, because a sync has no result file: the text must reach the client's
  // input.
  behave("mariadb-dump", "printf 'DUMP'");
  auto done = sync(source, target);
  EXPECT_EQ(done["status"], "completed") << done.dump();
  EXPECT_EQ(recorded("mariadb", "stdin"), "DUMP");
  auto dump_args = argv("mariadb-dump");
  // A sync asks for routines, triggers, events and dropped tables by itself, where the dump
  // command takes such choices from its options.
  EXPECT_EQ(Args(dump_args.begin() + 1, dump_args.end()),
            (Args{"--host=db1", "--port=3306", "--user=app", "--protocol=tcp", "--skip-ssl",
                  "--single-transaction", "--add-drop-table", "--routines", "--triggers",
                  "--events", "--", "shop"}));
  auto client_args = argv("mariadb");
  EXPECT_EQ(Args(client_args.begin() + 1, client_args.end()),
            (Args{"--host=db2", "--port=3306", "--user=app", "--protocol=tcp", "--skip-ssl",
                  "--sandbox", "--local-infile=0", "--binary-mode", "--", "copy"}));

  // The client's success does not hide a failed dump.
  behave("mariadb-dump", "printf 'half'; echo 'Got error: 1045' >&2; exit 2");
  EXPECT_EQ(sync(source, target)["error"], "dump: Got error: 1045\n");
  // `yes` prints without end, so it stops when the client's exit breaks the pipe. The client's
  // message must be reported, not the broken pipe that follows from it.
  behave("mariadb-dump", "exec yes");
  behave("mariadb", "echo 'ERROR 1049' >&2; exit 1");
  EXPECT_EQ(sync(source, target)["error"], "restore: ERROR 1049\n");
  // A client that ends well without reading the whole dump did not restore it.
  behave("mariadb", "exit 0");
  // The endless `yes` is still in force. The broken pipe ends it with nothing on its error stream,
  // so the text after the prefix is empty.
  EXPECT_EQ(sync(source, target)["error"], "dump: ");
  // 12 MiB on every stream of both tools stalls nothing, and what reaches the event is cut.
  behave("mariadb-dump", "head -c 12582912 /dev/zero >&2; printf DUMP");
  // The client fills its error stream before it reads any input, and its output after that. A pipe
  // holds far less than this, so a job that read the streams one after another would hang.
  behave("mariadb", "head -c 12582912 /dev/zero >&2; cat >/dev/null; head -c 12582912 /dev/zero");
  auto noisy = sync(source, target);
  EXPECT_EQ(noisy["status"], "completed") << noisy.dump();
  behave("mariadb-dump", "head -c 12582912 /dev/zero | tr '\\0' d >&2; exit 2");
  // The tool's text is cut to 300 characters, 297 of them followed by "..."; the prefix is not
  // counted.
  EXPECT_EQ(sync(source, target)["error"], "dump: " + std::string(297, 'd') + "...");

  // These three are refused by the command itself, so no job starts. The job frame accepts one
  // connection on both sides; this command does not.
  EXPECT_EQ(sync(bare, target)["command_error"], "Source connection has no database selected");
  EXPECT_EQ(sync(source, bare)["command_error"], "Target connection has no database selected");
  EXPECT_EQ(sync(source, source)["command_error"], "Source and target must be different");
}

TEST_F(MySqlFakeJobs, ToolsThatCannotStart) {
  std::string source = connection({{"database", "shop"}});
  std::string target = connection({{"name", "t"}, {"host", "db2"}, {"database", "copy"}});
  std::string file = (dir.path() / "in.sql").string();
  std::ofstream(file) << "SELECT 1;";
  auto sync = [&] {
    return job("mysql_sync",
               {{"options", {{"sourceConnectionId", source}, {"targetConnectionId", target}}}});
  };
  const std::string missing = "No such file or directory (os error 2)";
  only_tools({"mariadb-dump"});
  // The dump can start here, so the prefix has to name the side whose tool is absent.
  EXPECT_EQ(sync()["error"], "restore: " + missing);
  // A restore runs a single tool, so its error has no prefix.
  EXPECT_EQ(
      job("mysql_restore",
          {{"connectionId", source},
           {"options", {{"database", "shop"}, {"filePath", file}, {"clean", false}}}})["error"],
      missing);
  setenv("PATH", (dir.path() / "nothing").c_str(), 1);
  // Both tools are absent now, and the dump is the one reported.
  EXPECT_EQ(sync()["error"], "dump: " + missing);
  EXPECT_EQ(job("mysql_dump",
                {{"connectionId", source},
                 {"options", dump_options((dir.path() / "o.sql").string(), true)}})["error"],
            missing);
}

// A loopback server that greets every client as a MariaDB without TLS would, then hangs up.
class ServerWithoutTls {
 public:
  // The address keeps port 0, so the system picks a free port and getsockname reads it back for
  // port().
  ServerWithoutTls() : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(fd_, 8) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
      throw std::runtime_error("cannot listen on loopback");
    port_ = ntohs(address.sin_port);
    // Started last, when the socket already listens and port_ is set, because serve uses the
    // socket at once.
    thread_ = std::thread([this] { serve(); });
  }
  ~ServerWithoutTls() {
    ::shutdown(fd_, SHUT_RDWR);
    // The shutdown wakes the blocked accept, which then fails and ends serve. Closing comes after
    // the join, so the thread cannot use a descriptor number that has been given to something
    // else.
    thread_.join();
    ::close(fd_);
  }
  std::uint16_t port() const { return port_; }

 private:
  // The low capability bytes ff f7 are sent low byte first and read as 0xf7ff, which is 0xffff
  // without the TLS bit 0x0800.
  void serve() {
    // Protocol 10, a version, thread id, scramble, filler, then capabilities without TLS (0x0800).
    std::string body = std::string("\x0a") + "10.11.99-MariaDB" + '\0' + std::string(4, '\1') +
                       std::string(8, 'a') + '\0' + "\xff\xf7" + '\x21' + std::string(2, '\0') +
                       std::string(2, '\xff') + '\x15' + std::string(10, '\0') +
                       std::string(12, 'b') + '\0' + "mysql_native_password" + '\0';
    // A packet starts with a three-byte length, low byte first, and a sequence number. The body is
    // 84 bytes, so one length byte is enough and the other three header bytes are zero; a body
    // over 255 bytes would need the second.
    std::string packet =
        std::string(1, static_cast<char>(body.size())) + std::string(3, '\0') + body;
    for (;;) {
      int client = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
      // A failed accept, as after the destructor's shutdown, is the loop's one way out.
      if (client < 0) return;
      (void)::send(client, packet.data(), packet.size(), MSG_NOSIGNAL);
      ::close(client);
    }
  }

  int fd_;
  std::uint16_t port_ = 0;
  std::thread thread_;
};

// The tools' --ssl and --ssl-ca talk in clear to a server that offers no TLS: such an endpoint is
// refused before any tool runs, and nothing is written.
TEST_F(MySqlFakeJobs, ModesThatNeedTlsRefuseAnEndpointWithoutIt) {
  ServerWithoutTls server;
  std::string ca = (dir.path() / "ca.pem").string();
  std::ofstream(ca) << "not read: the greeting already fails";
  std::string output = (dir.path() / "out.sql").string();
  struct Case {
    const char* mode;
    const char* error;  // null: the tool runs
  };
  const Case cases[] = {
      {"require", "TLS check: the server does not support TLS"},
      {"verify-ca", "TLS check: the server does not support TLS"},
      {"verify-full", nullptr},  // the tool itself insists on TLS and checks the name
      {"disable", nullptr},
  };
  for (const auto& c : cases) {
    // Cleared for each mode, so that ran() speaks of this mode's four jobs.
    std::filesystem::remove_all(log / "mariadb-dump");
    std::filesystem::remove_all(log / "mariadb");
    Json settings = {{"name", c.mode},     {"host", "127.0.0.1"}, {"port", server.port()},
                     {"ssl_mode", c.mode}, {"ssl_ca_path", ca},   {"database", "shop"}};
    std::string id = connection(settings);
    // The other side has no TLS mode and is not checked, so a refusal of a sync can only come from
    // `id`.
    std::string copy = connection(
        {{"name", std::string(c.mode) + " copy"}, {"host", "db9"}, {"database", "copy"}});
    auto dumped =
        job("mysql_dump", {{"connectionId", id}, {"options", dump_options(output, false)}});
    // Takes the CA file as its dump, since a readable file is all this restore needs.
    auto restored = job("mysql_restore",
                        {{"connectionId", id},
                         {"options", {{"database", "shop"}, {"filePath", ca}, {"clean", false}}}});
    auto from = job("mysql_sync",
                    {{"options", {{"sourceConnectionId", id}, {"targetConnectionId", copy}}}});
    // The copy could be dumped here, yet its tool must not start either: the target is checked
    // before both tools.
    auto into = job("mysql_sync",
                    {{"options", {{"sourceConnectionId", copy}, {"targetConnectionId", id}}}});
    if (!c.error) {
      for (const auto& event : {dumped, restored, from, into})
        EXPECT_EQ(event["status"], "completed") << c.mode << event.dump();
      EXPECT_TRUE(ran("mariadb-dump")) << c.mode;
      // Removed so that a later mode starts without an output file.
      std::filesystem::remove(output);
      continue;
    }
    EXPECT_EQ(dumped["error"], c.error) << c.mode;
    EXPECT_EQ(restored["error"], c.error) << c.mode;
    EXPECT_EQ(from["error"], std::string("dump: ") + c.error) << c.mode;
    EXPECT_EQ(into["error"], std::string("restore: ") + c.error) << c.mode;
    EXPECT_FALSE(ran("mariadb-dump")) << c.mode;
    EXPECT_FALSE(ran("mariadb")) << c.mode;
    EXPECT_FALSE(std::filesystem::exists(output)) << c.mode;
  }
}

// The tools' TLS options and the check that runs before them, by saved mode, CA file and
// tunnel: TLS is insisted on wherever the mode asks for it, by the tool or by the check.
TEST(MySqlToolArgs, TlsByModeCaFileAndTunnel) {
  using marovent::db::MySqlTlsMode;
  // The verifying modes fall back on this file when no CA file is saved.
  const std::string roots = marovent::db::mysql_system_roots_file();
  struct Case {
    MySqlTlsMode mode;
    std::optional<std::string> ca;
    bool tunnel;
    Args args;
    // No value means that no check runs first. Two empty strings ask for TLS without verifying a
    // name or a CA file.
    std::optional<std::pair<std::string, std::string>> check;  // name and CA file
  };
  const Case cases[] = {
      {MySqlTlsMode::Disabled, "/ca.pem", false, {"--skip-ssl"}, std::nullopt},
      {MySqlTlsMode::Disabled, std::nullopt, true, {"--skip-ssl"}, std::nullopt},
      {MySqlTlsMode::Required, std::nullopt, false, {"--ssl"}, std::pair{"", ""}},
      {MySqlTlsMode::Required, std::nullopt, true, {"--ssl"}, std::pair{"", ""}},
      {MySqlTlsMode::VerifyCa,
       "/ca.pem",
       false,
       {"--ssl", "--ssl-ca=/ca.pem"},
       std::pair{"", "/ca.pem"}},
      {MySqlTlsMode::VerifyCa,
       std::nullopt,
       false,
       {"--ssl", "--ssl-ca=" + roots},
       std::pair{"", roots}},
      {MySqlTlsMode::VerifyFull,
       "/ca.pem",
       false,
       {"--ssl", "--ssl-ca=/ca.pem", "--ssl-verify-server-cert"},
       std::nullopt},
      {MySqlTlsMode::VerifyFull,
       std::nullopt,
       false,
       {"--ssl", "--ssl-ca=" + roots, "--ssl-verify-server-cert"},
       std::nullopt},
      // Through a tunnel the tool dials 127.0.0.1: the check verifies the saved name.
      {MySqlTlsMode::VerifyFull,
       "/ca.pem",
       true,
       {"--ssl", "--ssl-ca=/ca.pem"},
       std::pair{"db.example", "/ca.pem"}},
  };
  for (const auto& c : cases) {
    marovent::db::MySqlConnParams side;
    side.host = c.tunnel ? "127.0.0.1" : "db.example";
    side.tunnel = c.tunnel;
    side.tls = {c.mode, c.ca, "db.example"};
    std::string label = std::to_string(static_cast<int>(c.mode)) + (c.tunnel ? " tunnel" : "");
    EXPECT_EQ(marovent::db::mysql_tls_args(side), c.args) << label;
    auto check = marovent::db::mysql_certificate_check(side);
    // Stops at a mismatch, because the expected value is read below whenever a check exists.
    ASSERT_EQ(check.has_value(), c.check.has_value()) << label;
    if (check) {
      EXPECT_EQ(check->name, c.check->first) << label;
      EXPECT_EQ(check->ca_file, c.check->second) << label;
    }
  }
  // With an empty path the fallback cases above would agree on a bare "--ssl-ca=" and prove
  // nothing.
  EXPECT_FALSE(roots.empty());
}

TEST(MySqlOptionFileText, EscapesWhatTheParserReads) {
  // The quote and the backslash each get a backslash before them, and the line break becomes \n.
  // The password thus stays inside its quotes on one line; a raw line break would begin a new line
  // of the option file.
  EXPECT_EQ(marovent::db::mysql_option_file_text("a\"b\\c\nd"),
            "[client]\npassword=\"a\\\"b\\\\c\\nd\"\n");
}

TEST_F(MySqlFakeJobs, NoToolHasATerminalOrInputOfItsOwn) {
  std::string id = connection({{"database", "shop"}});
  std::string file = (dir.path() / "shop.sql").string();
  ASSERT_EQ(
      job("mysql_dump", {{"connectionId", id}, {"options", dump_options(file, false)}})["status"],
      "completed");
  expect_no_terminal("mariadb-dump");
  // Replaces the dump's result, and the same path becomes the restore's input.
  std::ofstream(file) << "SELECT 1;";
  ASSERT_EQ(
      job("mysql_restore",
          {{"connectionId", id},
           {"options", {{"database", "shop"}, {"filePath", file}, {"clean", false}}}})["status"],
      "completed");
  // A restore gives the client the dump file itself as its input, so that path is the one
  // expected.
  expect_no_terminal("mariadb", file);
  std::string target = connection({{"name", "t"}, {"host", "db2"}, {"database", "copy"}});
  ASSERT_EQ(
      job("mysql_sync",
          {{"options", {{"sourceConnectionId", id}, {"targetConnectionId", target}}}})["status"],
      "completed");
  expect_no_terminal("mariadb-dump");
  // In a sync the client reads from a pipe whose number differs from run to run. The recorded name
  // is therefore passed back as the expected input, without its last character, the line end.
  std::string input = recorded("mariadb", "input");
  EXPECT_TRUE(input.starts_with("pipe:")) << input;
  expect_no_terminal("mariadb", input.substr(0, input.size() - 1));
}

}  // namespace
