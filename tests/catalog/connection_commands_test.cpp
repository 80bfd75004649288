/*
 * Runs the catalog's connection commands by name with JSON arguments and checks their replies,
 * their error texts and what the database then holds. Most tests create tags and connections
 * through the fixture's helpers, pass the returned ids to the command under test, and read the
 * outcome back through get_connections. Comparing a reply with the listed record shows whether it
 * matches what was stored. The tests count on starting with an empty catalog.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "../support/catalog_app.hpp"

namespace marovent {
namespace {

class ConnectionCommands : public test_support::CatalogTest {
 protected:
  // Holds enough for create_connection to succeed; tests overwrite or add members to reach other
  // cases.
  static Json input(const std::string& name, Json tag_ids = Json::array()) {
    return {{"name", name},
            {"db_type", "postgresql"},
            {"host", "db.local"},
            {"port", 5432},
            {"tag_ids", std::move(tag_ids)}};
  }
  Json create(const Json& in) {
    auto r = run("create_connection", {{"input", in}});
    EXPECT_TRUE(r) << r.error();
    // A failure is recorded, but the test goes on with a null value in place of the record.
    return r.value_or(Json());
  }
  Json tag(const std::string& name) {
    auto r = run("create_tag", {{"input", {{"name", name}, {"color", "#112233"}}}});
    EXPECT_TRUE(r) << r.error();
    return r.value_or(Json());
  }
  std::vector<std::string> names() {
    std::vector<std::string> out;
    auto list = run("get_connections");
    EXPECT_TRUE(list) << list.error();
    for (const auto& c : list.value_or(Json::array())) out.push_back(c["name"]);
    return out;
  }
  // Gives null for an id that is not listed, so a comparison with a real record fails without an
  // exception.
  Json listed(const std::string& id) {
    auto list = run("get_connections");
    for (const auto& c : list.value_or(Json::array()))
      if (c["id"] == id) return c;
    return Json();
  }
};

TEST_F(ConnectionCommands, CreatedRecordIsStoredAndListedByNameInByteOrder) {
  // The names are created out of order, so insertion order cannot pass for sorting. In bytes "A"
  // is 0x41, "a" 0x61 and "b" 0x62.
  for (const char* name : {"b", "A", "a"}) create(input(name));
  EXPECT_EQ(names(), (std::vector<std::string>{"A", "a", "b"}));

  auto c = create(input("full"));
  // The input names none of the members checked from here on, so these are the values a new
  // connection starts with.
  EXPECT_EQ(c["created_at"], c["updated_at"]);
  EXPECT_EQ(c["favorite"], false);
  EXPECT_EQ(c["use_keychain"], true);
  EXPECT_TRUE(c["keychain_ref"].is_null());
  EXPECT_EQ(listed(c["id"]), c);
}

TEST_F(ConnectionCommands, SecretsOfTheInputNeverReachTheCatalog) {
  Json in = input("secretive");
  // The three secrets differ but share "hunter2", so one search finds a leak of any of them.
  in["password"] = "db-hunter2";
  in["ssh_password"] = "ssh-hunter2";
  in["ssh_passphrase"] = "key-hunter2";
  auto c = create(in);
  EXPECT_EQ(c.dump().find("hunter2"), std::string::npos);
  // The raw bytes of the file are searched, which would show a secret in whatever table or column
  // it had landed.
  auto file = test_support::read_file(catalog_path());
  EXPECT_EQ(file.find("hunter2"), std::string::npos);
}

TEST_F(ConnectionCommands, RepeatedTagIsLinkedOnceButEchoed) {
  auto t = tag("prod");
  auto c = create(input("x", {t["id"], t["id"]}));
  // The reply repeats the input's list as it was given, while the stored links, read back below,
  // hold the tag once.
  EXPECT_EQ(c["tag_ids"], Json::array({t["id"], t["id"]}));
  EXPECT_EQ(listed(c["id"])["tag_ids"], Json::array({t["id"]}));
}

// The list reads every connection's links at once: each gets its own tags, in the order of the
// links' ids, and a connection without tags none of another's.
TEST_F(ConnectionCommands, ListedConnectionsEachHoldTheirOwnTags) {
  auto a = tag("a");
  auto b = tag("b");
  auto c = tag("c");
  std::vector<std::string> ordered = {a["id"], b["id"], c["id"]};
  // The order in which the tags were made says nothing about the order of their ids, so the
  // expected order comes from sorting.
  std::sort(ordered.begin(), ordered.end());
  // The tags are passed in descending order of id, so a list that merely kept the input's order
  // would fail.
  auto both = create(input("both", {ordered[2], ordered[0]}));
  auto none = create(input("none"));
  auto one = create(input("one", {ordered[1]}));
  EXPECT_EQ(listed(both["id"])["tag_ids"], Json::array({ordered[0], ordered[2]}));
  EXPECT_EQ(listed(none["id"])["tag_ids"], Json::array());
  EXPECT_EQ(listed(one["id"])["tag_ids"], Json::array({ordered[1]}));
  // Deleting a tag takes its links with it.
  ASSERT_TRUE(run("delete_tag", {{"id", ordered[0]}}));
  EXPECT_EQ(listed(both["id"])["tag_ids"], Json::array({ordered[2]}));
}

// Written whole or not at all: a failing tag link leaves no connection behind.
TEST_F(ConnectionCommands, CreateWithAnUnknownTagWritesNothing) {
  auto t = tag("prod");
  // The first tag exists and only the second is unknown, so a link that could be written stands
  // before the one that fails. Neither it nor the connection may remain.
  auto r = run("create_connection", {{"input", input("half", {t["id"], "no-such-tag"})}});
  EXPECT_EQ(r, Result<Json>(fail("FOREIGN KEY constraint failed")));
  EXPECT_TRUE(names().empty());
  EXPECT_EQ(sql_value("SELECT COUNT(*) FROM connection_tags"), "0");
}

TEST_F(ConnectionCommands, UpdateWithAnUnknownTagKeepsTheOldRecordAndLinks) {
  auto t = tag("prod");
  auto c = create(input("before", {t["id"]}));
  auto r = run("update_connection", {{"id", c["id"]}, {"input", input("after", {"no-such-tag"})}});
  EXPECT_EQ(r, Result<Json>(fail("FOREIGN KEY constraint failed")));
  // The whole record is compared, so the old name, the old tag link and the update time must all
  // be unchanged.
  EXPECT_EQ(listed(c["id"]), c);
}

// The reply is the stored record: its favourite flag and creation time survive the update.
TEST_F(ConnectionCommands, UpdateRepliesTheStoredRecord) {
  auto t = tag("prod");
  auto c = create(input("before"));
  // Set after `c` was read, so `c` still says false; the flag is therefore checked against true
  // below, not against `c`.
  ASSERT_EQ(run("set_connection_favorite", {{"connectionId", c["id"]}, {"favorite", true}}),
            Json());
  Json in = input("after", {t["id"]});
  in["use_keychain"] = false;
  // An explicit null must clear the stored port of 5432, not leave it as it was.
  in["port"] = nullptr;
  in["db_type"] = "sqlite";
  auto updated = run("update_connection", {{"id", c["id"]}, {"input", in}});
  ASSERT_TRUE(updated) << updated.error();
  EXPECT_EQ((*updated)["created_at"], c["created_at"]);
  EXPECT_EQ((*updated)["favorite"], true);
  EXPECT_EQ((*updated)["name"], "after");
  EXPECT_EQ((*updated)["use_keychain"], false);
  EXPECT_TRUE((*updated)["port"].is_null());
  EXPECT_EQ((*updated)["tag_ids"], Json::array({t["id"]}));
  EXPECT_EQ(listed(c["id"]), *updated);
}

TEST_F(ConnectionCommands, UpdateOfAnUnknownIdWritesNothingAndSaysSo) {
  EXPECT_EQ(run("update_connection", {{"id", "nobody"}, {"input", input("x")}}),
            Result<Json>(fail("Query returned no rows")));
  // With a tag in the input, the failing link is what gets reported, not the missing row.
  EXPECT_EQ(run("update_connection", {{"id", "nobody"}, {"input", input("x", {"t"})}}),
            Result<Json>(fail("FOREIGN KEY constraint failed")));
}

TEST_F(ConnectionCommands, ValidationAndReadingFailBeforeAnythingIsWritten) {
  // The three inputs fail at different stages: an empty name at validation, a missing member while
  // the arguments are read, and an unknown folder at the database's foreign key. The final check
  // covers all of them.
  EXPECT_EQ(run("create_connection", {{"input", input("")}}),
            Result<Json>(fail("name is required and must be 100 chars or fewer")));
  EXPECT_EQ(run("create_connection", {{"input", {{"name", "x"}}}}),
            Result<Json>(fail("invalid args `input` for command `create_connection`: missing "
                              "field `db_type`")));
  Json bad_folder = input("x");
  bad_folder["folder_id"] = "no-such-folder";
  EXPECT_EQ(run("create_connection", {{"input", bad_folder}}),
            Result<Json>(fail("FOREIGN KEY constraint failed")));
  EXPECT_TRUE(names().empty());
}

TEST_F(ConnectionCommands, RowsThatCannotBeReadAreLeftOut) {
  create(input("good"));
  // Written by SQL directly, past the checks of the commands. SQLite accepts values that do not
  // fit a column's type, here a text as the port and a blob as the host. One unreadable row must
  // not make the whole list fail.
  sql("INSERT INTO connections (id, name, db_type, host, port, created_at, updated_at) VALUES "
      "('bad-port', 'bad', 'postgresql', 'h', 'not a number', 't', 't');"
      "INSERT INTO connections (id, name, db_type, host, created_at, updated_at) VALUES "
      "('blob-host', 'bad2', 'postgresql', X'6869', 't', 't')");
  EXPECT_EQ(names(), (std::vector<std::string>{"good"}));
}

TEST_F(ConnectionCommands, FavouriteAndTagsChangeOnlyWhatTheySay) {
  auto t1 = tag("one");
  auto t2 = tag("two");
  auto c = create(input("x", {t1["id"]}));
  // The first tag is linked already; naming it again is no error and adds no second link, so the
  // total is 2.
  ASSERT_EQ(
      run("add_connection_tags", {{"connectionId", c["id"]}, {"tagIds", {t1["id"], t2["id"]}}}),
      Json());
  auto after = listed(c["id"]);
  EXPECT_EQ(after["tag_ids"].size(), 2u);
  // Adding tags does not count as an update of the connection.
  EXPECT_EQ(after["updated_at"], c["updated_at"]);
  EXPECT_EQ(run("add_connection_tags", {{"connectionId", "nobody"}, {"tagIds", {t1["id"]}}}),
            Result<Json>(fail("FOREIGN KEY constraint failed")));
  // Unlike the tag link above, a favourite flag for an unknown connection breaks no foreign key,
  // so the command succeeds.
  EXPECT_EQ(run("set_connection_favorite", {{"connectionId", "nobody"}, {"favorite", true}}),
            Json());
}

TEST_F(ConnectionCommands, DeletingRemovesTheRowItsLinksAndItsRecentEntry) {
  auto t = tag("prod");
  auto c = create(input("x", {t["id"]}));
  // Gives the connection a recent entry besides its tag link, so that the checks below have both
  // to miss.
  ASSERT_EQ(run("record_recent_connection", {{"connectionId", c["id"]}}), Json());
  EXPECT_EQ(run("delete_connection", {{"id", c["id"]}}), Json());
  EXPECT_TRUE(names().empty());
  EXPECT_EQ(*run("get_recent_connections", {{"limit", 8}}), Json::array());
  EXPECT_EQ(sql_value("SELECT COUNT(*) FROM connection_tags"), "0");
  // Deleting an id that does not exist is no error.
  EXPECT_EQ(run("delete_connection", {{"id", "nobody"}}), Json());
}

TEST_F(ConnectionCommands, APoisonedStoreLockFailsEveryCatalogCommand) {
  try {
    // The guard is named so that it lives until the throw. Its destruction while the exception
    // unwinds is what poisons the lock.
    auto held = state().store.lock();
    throw std::runtime_error("fault inside");
  } catch (const std::runtime_error&) {
  }
  const char* poisoned = "poisoned lock: another task failed inside";
  EXPECT_EQ(run("get_connections"), Result<Json>(fail(poisoned)));
  EXPECT_EQ(run("create_tag", {{"input", {{"name", "x"}, {"color", "y"}}}}),
            Result<Json>(fail(poisoned)));
  EXPECT_EQ(run("get_recent_connections", {{"limit", 1}}), Result<Json>(fail(poisoned)));
  // Deleting an unknown id succeeds on a healthy store, so this error can only come from the lock.
  EXPECT_EQ(run("delete_connection", {{"id", "x"}}), Result<Json>(fail(poisoned)));
}

}  // namespace
}  // namespace marovent
