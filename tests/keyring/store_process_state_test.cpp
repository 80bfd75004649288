// Behaviour that depends on the process's one password store: each case runs in a child process
// of its own, so the store is opened there for the first time.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include <fmt/format.h>
#include <unistd.h>

#include "../support/catalog_app.hpp"
#include "../support/command_runner.hpp"
#include "../support/headless_app.hpp"
#include "../support/scratch_dir.hpp"
#include "../support/source_tree.hpp"
#include "keychain/store_errors.hpp"
#include "session_bus.hpp"

namespace marovent {
namespace {

using test_support::CommandRunner;

// Each save carries the same secret, hunter2, so one search of an error text is enough to notice
// that a command repeats it.
const std::array<std::pair<const char*, Json>, 9> kAllCommands = {{
    {"save_connection_password", {{"connectionId", "c"}, {"password", "hunter2"}}},
    {"get_connection_password", {{"connectionId", "c"}}},
    {"delete_connection_password", {{"connectionId", "c"}}},
    {"save_connection_ssh_password", {{"connectionId", "c"}, {"password", "hunter2"}}},
    {"get_connection_ssh_password", {{"connectionId", "c"}}},
    {"delete_connection_ssh_password", {{"connectionId", "c"}}},
    {"save_connection_ssh_passphrase", {{"connectionId", "c"}, {"passphrase", "hunter2"}}},
    {"get_connection_ssh_passphrase", {{"connectionId", "c"}}},
    {"delete_connection_ssh_passphrase", {{"connectionId", "c"}}},
}};

// What went wrong, one line each; empty when every command failed with the init text.
std::string commands_without_init_error(CommandRunner& run) {
  // The text after this prefix is the cause reported by the bus or the service. It varies, so only
  // its presence is checked.
  const std::string prefix = "plugin initialization failed: dbus secret service init failed: ";
  std::string problems;
  for (const auto& [name, args] : kAllCommands) {
    auto r = run(name, args);
    // A success is a problem too: without a store, even a read must fail rather than answer null
    // as if there were no entry.
    if (r) {
      // An error is accepted only if it begins with the prefix, has something after it and does
      // not contain the secret. An error equal to the bare prefix is therefore listed as a
      // problem.
      problems += fmt::format("{} succeeded: {}\n", name, r->dump());
    } else if (!r.error().starts_with(prefix) || r.error().size() == prefix.size() ||
               r.error().find("hunter2") != std::string::npos) {
      problems += fmt::format("{}: {}\n", name, r.error());
    }
  }
  return problems;
}

// Ends the child process with its verdict: exit code 0 for no problems, 1 otherwise, with the
// problems on stderr, where the death test picks them up for its failure message.
void exit_reporting(const std::string& problems) {
  std::fputs(problems.c_str(), stderr);
  // _Exit does not promise to flush stdio buffers, so the text is pushed out first.
  std::fflush(stderr);
  // Skips static destructors and exit handlers, and the destructors of locals still alive in the
  // caller. The helpers that return their problems as a string have already destroyed their own
  // locals, so a PrivateKeyring made there has been stopped by now.
  std::_Exit(problems.empty() ? 0 : 1);
}

// The catalog commands do not need the password store; deleting a connection ignores it.
std::string catalog_problems() {
  test_support::CatalogApp catalog;
  auto created = catalog.run(
      "create_connection",
      {{"input",
        {{"name", "c"}, {"db_type", "sqlite"}, {"host", "h"}, {"tag_ids", Json::array()}}}});
  if (!created) return "create_connection: " + created.error() + "\n";
  // With no store to open, the delete still replies null and the row goes. A store that opens but
  // is locked gives the opposite result, as locked_delete_problems expects.
  auto deleted = catalog.run("delete_connection", {{"id", (*created)["id"]}});
  if (deleted != Json())
    return "delete_connection: " + (deleted ? deleted->dump() : deleted.error()) + "\n";
  auto listed = catalog.run("get_connections");
  if (listed != Json::array()) return "get_connections after delete\n";
  return "";
}

// A keyring of its own, so that locking it disturbs no other test. Started at once, or later
// by `start`, at a bus address known beforehand.
class PrivateKeyring {
 public:
  // With false the bus is not running yet, and address() stays empty until start() has succeeded.
  explicit PrivateKeyring(bool start_now = true) {
    if (start_now) start();
  }
  ~PrivateKeyring() {
    // The body of a destructor runs before the members are destroyed, so dir_ still exists while
    // the script stops the services. Stop is also called when start() never ran.
    std::system(fmt::format("bash '{}' stop '{}'", script(), dir_.path().string()).c_str());
  }
  // Where the bus will listen once started.
  std::string planned_address() const { return "unix:path=" + (dir_.path() / "bus").string(); }
  // Runs the script and takes the bus address from the first line it prints, between the first and
  // the last single quote. From X='ab' the quotes are at 2 and 5, so two characters from index 3
  // are taken, giving ab. If the script prints nothing or no quoted text, address_ stays empty,
  // and callers test for that.
  void start() {
    FILE* out =
        popen(fmt::format("bash '{}' start '{}'", script(), dir_.path().string()).c_str(), "r");
    std::array<char, 512> line{};
    if (out && fgets(line.data(), line.size(), out)) {
      std::string text(line.data());
      auto start = text.find('\'');
      auto end = text.rfind('\'');
      // With a single quote in the line, find and rfind give the same index, and the address is
      // left empty.
      if (start != std::string::npos && end > start)
        address_ = text.substr(start + 1, end - start - 1);
    }
    if (out) pclose(out);
  }
  // Empty means that the keyring was not started or did not report an address.
  const std::string& address() const { return address_; }

  // Asks the service on the private bus to lock its login collection. The option --print-reply
  // makes dbus-send wait for the answer, so the lock request has been handled when this returns,
  // and a refused call shows as a nonzero exit status.
  bool lock_login_collection() const {
    return std::system(fmt::format("DBUS_SESSION_BUS_ADDRESS='{}' dbus-send --session "
                                   "--dest=org.freedesktop.secrets --print-reply "
                                   "/org/freedesktop/secrets org.freedesktop.Secret.Service.Lock "
                                   "array:objpath:/org/freedesktop/secrets/collection/login "
                                   ">/dev/null",
                                   address_)
                           .c_str()) == 0;
  }

 private:
  static std::string script() {
    return marovent::test_support::source_dir() + "/scripts/services/keyring.sh";
  }
  ScratchDir dir_;
  std::string address_;
};

TEST(PasswordStoreProcess, WithoutASessionBusEveryCommandFailsWithTheInitText) {
  test_support::require_session_bus();
  // In this style the child runs the test binary again from the start instead of continuing a
  // fork, so it has no password store or threads inherited from the parent. The lines before
  // EXPECT_EXIT run in the child as well.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/marovent-no-bus", 1);
        HeadlessApp app{std::nullopt};
        CommandRunner run(app);
        std::string problems = commands_without_init_error(run);
        problems += catalog_problems();
        exit_reporting(problems);
      },
      ::testing::ExitedWithCode(0), "");
}

// Runs in the child: the first use finds no Secret Service, a later one finds it started.
std::string late_service_problems() {
  PrivateKeyring keyring(false);
  // Set before the app exists and before any command runs, so the first attempt to open the store
  // already goes to this address, where nothing listens yet.
  setenv("DBUS_SESSION_BUS_ADDRESS", keyring.planned_address().c_str(), 1);
  HeadlessApp app{std::nullopt};
  CommandRunner run(app);
  // These failures are the precondition of the case: the process has tried to open the store and
  // failed before the service appears.
  std::string problems = commands_without_init_error(run);
  // The environment is not changed after this, so the later commands succeed only if the bus
  // listens at the planned address and the failed opening is tried again.
  keyring.start();
  if (keyring.address().empty()) return problems + "private keyring did not start\n";
  const Json id = {{"connectionId", "late"}};
  if (run("save_connection_password", {{"connectionId", "late"}, {"password", "pw"}}) != Json())
    problems += "save after the service started failed\n";
  auto read = run("get_connection_password", id);
  if (read != Json("pw")) problems += "read: " + (read ? read->dump() : read.error()) + "\n";
  if (run("delete_connection_password", id) != Json()) problems += "delete failed\n";
  return problems;
}

TEST(PasswordStoreProcess, AServiceThatStartsAfterTheFirstFailureIsFound) {
  test_support::require_session_bus();
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The argument is evaluated in the child, so the whole scenario runs there. The empty pattern
  // accepts any stderr text; the exit code alone decides.
  EXPECT_EXIT(exit_reporting(late_service_problems()), ::testing::ExitedWithCode(0), "");
}

// Runs in the child: saves, locks the collection, then expects the locked text.
std::string locked_store_problems() {
  std::string problems;
  PrivateKeyring keyring;
  if (keyring.address().empty()) return "private keyring did not start\n";
  setenv("DBUS_SESSION_BUS_ADDRESS", keyring.address().c_str(), 1);
  HeadlessApp app{std::nullopt};
  CommandRunner run(app);
  const Json id = {{"connectionId", "locked"}};
  // Saving while the collection is unlocked makes sure that an entry exists, so a null from the
  // later read would be a wrong answer and not a true one.
  if (run("save_connection_password", {{"connectionId", "locked"}, {"password", "pw"}}) != Json())
    problems += "save before locking failed\n";
  if (!keyring.lock_login_collection()) problems += "could not lock the collection\n";
  // Covers a read and a delete of the existing entry, and a save to an account that has none yet.
  // Each must fail with the same text.
  const std::array<std::pair<const char*, Json>, 3> cases = {{
      {"get_connection_password", id},
      {"delete_connection_password", id},
      {"save_connection_ssh_password", {{"connectionId", "locked"}, {"password", "x"}}},
  }};
  for (const auto& [name, args] : cases) {
    auto r = run(name, args);
    // Compares the whole result, so a success, a null reply or an error with extra words around
    // the locked text all count as problems.
    if (r != Result<Json>(fail(keychain::kLockedText)))
      problems += fmt::format("{}: {}\n", name, r ? r->dump() : r.error());
  }
  return problems;
}

TEST(PasswordStoreProcess, ALockedStoreIsReportedNotReadAsEmpty) {
  test_support::require_session_bus();
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(exit_reporting(locked_store_problems()), ::testing::ExitedWithCode(0), "");
}

// Runs in the child: a connection whose secrets a locked store will not remove is kept, and
// the reply says why.
std::string locked_delete_problems() {
  std::string problems;
  PrivateKeyring keyring;
  if (keyring.address().empty()) return "private keyring did not start\n";
  // Points this child at its own keyring before the catalog app is made, so the lock below does
  // not reach the keyring that the other tests use.
  setenv("DBUS_SESSION_BUS_ADDRESS", keyring.address().c_str(), 1);
  test_support::CatalogApp catalog;
  auto created = catalog.run(
      "create_connection",
      {{"input",
        {{"name", "kept"}, {"db_type", "sqlite"}, {"host", "h"}, {"tag_ids", Json::array()}}}});
  if (!created) return "create_connection: " + created.error() + "\n";
  const Json id = (*created)["id"];
  // The delete needs a stored secret to stumble over once the collection is locked.
  if (catalog.run("save_connection_password", {{"connectionId", id}, {"password", "pw"}}) != Json())
    problems += "save failed\n";
  if (!keyring.lock_login_collection()) problems += "could not lock the collection\n";
  auto deleted = catalog.run("delete_connection", {{"id", id}});
  // The reply wraps the store's own text in parentheses, so it gives both the outcome and its
  // cause.
  const std::string expected =
      fmt::format("The connection is kept: the password store did not remove its secrets ({})",
                  keychain::kLockedText);
  if (deleted != Result<Json>(fail(expected)))
    problems += "delete: " + (deleted ? deleted->dump() : deleted.error()) + "\n";
  auto listed = catalog.run("get_connections");
  // The error alone does not prove that the row survived, so the catalog is read again and must
  // hold exactly the one connection.
  if (!listed || listed->size() != 1) problems += "the connection was not kept\n";
  return problems;
}

TEST(PasswordStoreProcess, ADeleteThatALockedStoreRefusesSaysSoAndKeepsTheConnection) {
  test_support::require_session_bus();
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(exit_reporting(locked_delete_problems()), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace marovent
