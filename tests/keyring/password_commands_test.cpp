/*
 * Drives the password commands and the deletion of a connection against the keyring of the session
 * bus, saving, reading and removing secrets by connection id. The kKinds table gives the commands,
 * argument name and account prefix of each secret, so that loops treat the kinds alike. Results
 * are checked through the commands themselves and, in places, through secret-tool, which shows the
 * account an entry really lies under. The tests share one keyring, so those that save use a fresh
 * id or the id of a row just created, and remove their entries again.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <random>

#include <fmt/format.h>

#include "../support/catalog_app.hpp"
#include "../support/command_runner.hpp"
#include "../support/headless_app.hpp"
#include "commands/catalog/keychain.hpp"
#include "session_bus.hpp"
#include "util/app_identity.hpp"

namespace marovent {
namespace {

using test_support::CommandRunner;

// Two 32-bit random numbers become 16 hex digits, for example test-0000002a000000ff from 42 and
// 255, so that entries left by another test or an earlier run are not met by chance.
std::string fresh_id() {
  std::random_device rd;
  return fmt::format("test-{:08x}{:08x}", rd(), rd());
}

// Reads an entry through another Secret Service client, by the service and account alone.
std::optional<std::string> lookup_elsewhere(const std::string& account) {
  // The account goes into the shell command between single quotes, so it must not contain one
  // itself.
  auto cmd = fmt::format("secret-tool lookup service '{}' account '{}' 2>/dev/null", kAppIdentifier,
                         account);
  FILE* pipe = popen(cmd.c_str(), "r");
  if (!pipe) return std::nullopt;
  std::string out;
  std::array<char, 256> buf{};
  while (size_t n = fread(buf.data(), 1, buf.size(), pipe)) out.append(buf.data(), n);
  // The exit status tells a missing entry from a found one: nonzero gives nullopt, zero gives the
  // output byte for byte, with any trailing newline of the secret kept.
  return pclose(pipe) == 0 ? std::optional(out) : std::nullopt;
}

struct SecretKind {
  const char* save;
  const char* get;
  const char* remove;
  // The argument that carries the secret in the save command. Two kinds both call it password, so
  // only the command name tells those two apart.
  const char* secret_key;
  // Goes before the connection id to form the account, so id c gives ssh_password:c or
  // ssh_passphrase:c and the secrets of one connection do not overwrite each other.
  const char* account_prefix;
};

const std::array<SecretKind, 3> kKinds = {{
    {"save_connection_password", "get_connection_password", "delete_connection_password",
     "password", ""},
    {"save_connection_ssh_password", "get_connection_ssh_password",
     "delete_connection_ssh_password", "password", "ssh_password:"},
    {"save_connection_ssh_passphrase", "get_connection_ssh_passphrase",
     "delete_connection_ssh_passphrase", "passphrase", "ssh_passphrase:"},
}};

class PasswordCommands : public ::testing::Test {
 protected:
  void SetUp() override { test_support::require_session_bus(); }
  Json args(const std::string& id) { return {{"connectionId", id}}; }

  // Must stay declared before run, which is built from it and is destroyed first.
  HeadlessApp app{std::nullopt};
  CommandRunner run{app};
};

TEST_F(PasswordCommands, EachSecretIsSavedReadAndDeletedUnderItsOwnAccount) {
  for (const auto& kind : kKinds) {
    SCOPED_TRACE(kind.save);
    auto id = fresh_id();
    // Reading an entry that does not exist succeeds with JSON null; it is not an error.
    EXPECT_EQ(run(kind.get, args(id)), Json());

    Json save = args(id);
    save[kind.secret_key] = "first";
    EXPECT_EQ(run(kind.save, save), Json());
    save[kind.secret_key] = "  sécret wörd \n";  // kept exactly: nothing trimmed
    // A second save under the same account replaces the value, so the reads below must not give
    // "first".
    EXPECT_EQ(run(kind.save, save), Json());
    EXPECT_EQ(run(kind.get, args(id)), Json("  sécret wörd \n"));
    EXPECT_EQ(lookup_elsewhere(kind.account_prefix + id), "  sécret wörd \n");

    // The other two secrets of the connection are separate entries.
    for (const auto& other : kKinds) {
      // This compares pointers, not text. It works because both sides come from the same kKinds
      // element or from two different ones.
      if (other.get != kind.get) {
        EXPECT_EQ(run(other.get, args(id)), Json()) << other.get;
      }
    }

    EXPECT_EQ(run(kind.remove, args(id)), Json());
    EXPECT_EQ(run(kind.get, args(id)), Json());
    // The outside lookup shows that the entry is really gone, where a null reply alone could also
    // come from a save and a read that agree on a wrong place.
    EXPECT_EQ(lookup_elsewhere(kind.account_prefix + id), std::nullopt);
    EXPECT_EQ(run(kind.remove, args(id)), Json()) << "deleting a missing entry succeeds";
  }
}

TEST_F(PasswordCommands, DeletingOneSecretLeavesTheOthers) {
  auto id = fresh_id();
  ASSERT_EQ(run("save_connection_password", {{"connectionId", id}, {"password", "db"}}), Json());
  ASSERT_EQ(run("save_connection_ssh_password", {{"connectionId", id}, {"password", "ssh"}}),
            Json());
  EXPECT_EQ(run("delete_connection_ssh_password", args(id)), Json());
  EXPECT_EQ(run("get_connection_password", args(id)), Json("db"));
  EXPECT_EQ(run("delete_connection_password", args(id)), Json());
}

TEST_F(PasswordCommands, InternalOperationsUseTheSameEntries) {
  auto id = fresh_id();
  using Read = Result<std::optional<std::string>>;
  EXPECT_EQ(commands::get_connection_password_internal(app, id), Read(std::nullopt));
  for (const auto& kind : kKinds) {
    Json save = args(id);
    // The command name serves as the secret, which makes the three values distinct: a read of the
    // wrong entry would return another command's name.
    save[kind.secret_key] = kind.save;
    ASSERT_EQ(run(kind.save, save), Json());
  }
  EXPECT_EQ(commands::get_connection_password_internal(app, id), Read("save_connection_password"));

  EXPECT_TRUE(commands::delete_connection_password_internal(app, id));
  EXPECT_TRUE(commands::delete_connection_ssh_password_internal(app, id));
  EXPECT_TRUE(commands::delete_connection_ssh_passphrase_internal(app, id));
  for (const auto& kind : kKinds) EXPECT_EQ(run(kind.get, args(id)), Json()) << kind.get;
  // The entry was deleted a few lines above, so this covers the internal delete of a missing
  // entry, which succeeds like the command.
  EXPECT_TRUE(commands::delete_connection_password_internal(app, id));
}

TEST_F(PasswordCommands, ArgumentsAreCheckedByTheRegistry) {
  // Both calls fail on their arguments, one on an absent key and one on a number where a string
  // belongs, so nothing is stored under these fixed ids.
  EXPECT_EQ(run("save_connection_password", {{"connectionId", "x"}}),
            fail("invalid args `password` for command `save_connection_password`: command "
                 "save_connection_password missing required key password"));
  EXPECT_EQ(run("get_connection_ssh_passphrase", {{"connectionId", 7}}),
            fail("invalid args `connectionId` for command `get_connection_ssh_passphrase`: "
                 "invalid type: integer `7`, expected a string"));
}

class DeleteConnection : public test_support::CatalogTest {
 protected:
  void SetUp() override { test_support::require_session_bus(); }
};

TEST_F(DeleteConnection, RemovesTheRowThenAllThreeSecrets) {
  auto created = run("create_connection", {{"input",
                                            {{"name", "doomed"},
                                             {"db_type", "sqlite"},
                                             {"host", "/tmp/doomed.db"},
                                             {"tag_ids", Json::array()}}}});
  ASSERT_TRUE(created) << created.error();
  std::string id = (*created)["id"];
  // All three kinds are stored under the id of the new row, so the single delete below has to
  // clear every prefix.
  for (const auto& kind : kKinds) {
    Json save = {{"connectionId", id}, {kind.secret_key, "s"}};
    ASSERT_EQ(run(kind.save, save), Json());
  }
  // Another connection's secrets stay.
  auto other = fresh_id();
  ASSERT_EQ(run("save_connection_password", {{"connectionId", other}, {"password", "o"}}), Json());

  EXPECT_EQ(run("delete_connection", {{"id", id}}), Json());
  EXPECT_EQ(*run("get_connections"), Json::array());
  for (const auto& kind : kKinds)
    EXPECT_EQ(lookup_elsewhere(kind.account_prefix + id), std::nullopt) << kind.save;
  EXPECT_EQ(run("get_connection_password", {{"connectionId", other}}), Json("o"));
  // The delete under test must not touch this entry, so it is removed by hand to leave the shared
  // keyring as it was.
  EXPECT_EQ(run("delete_connection_password", {{"connectionId", other}}), Json());
}

// Deleting an id that names no connection still clears the secrets kept under it.
TEST_F(DeleteConnection, OfAnUnknownIdStillRemovesItsSecrets) {
  // No create_connection precedes this, so the id has a secret but no row in the catalog.
  auto id = fresh_id();
  ASSERT_EQ(run("save_connection_ssh_passphrase", {{"connectionId", id}, {"passphrase", "p"}}),
            Json());
  EXPECT_EQ(run("delete_connection", {{"id", id}}), Json());
  EXPECT_EQ(run("get_connection_ssh_passphrase", {{"connectionId", id}}), Json());
}

}  // namespace
}  // namespace marovent
