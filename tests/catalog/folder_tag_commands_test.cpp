/*
 * Runs the folder and tag commands by name with JSON arguments and checks both their replies and
 * what the list commands return afterwards. The fixture's helpers create records and look them up
 * again, so a test usually creates, changes, then reads back through the matching get command.
 * Failures are compared as whole results, which makes the error texts, SQLite's constraint
 * messages among them, part of what callers may rely on. The tests count on starting with an empty
 * catalog, since several compare complete lists of names.
 */
#include <gtest/gtest.h>

#include "../support/catalog_app.hpp"

namespace marovent {
namespace {

class FolderTagCommands : public test_support::CatalogTest {
 protected:
  // A parent or tag list that is not given is sent as an explicit JSON null, not left out. A
  // refused command fails the test here but does not stop it: the caller goes on with a null
  // record.
  Json folder(const std::string& name, Json parent = nullptr, Json tag_ids = nullptr) {
    auto r = run("create_folder",
                 {{"input", {{"name", name}, {"parent_id", parent}, {"tag_ids", tag_ids}}}});
    EXPECT_TRUE(r) << r.error();
    return r.value_or(Json());
  }
  Json tag(const std::string& name) {
    auto r = run("create_tag", {{"input", {{"name", name}, {"color", "#8b5cf6"}}}});
    EXPECT_TRUE(r) << r.error();
    return r.value_or(Json());
  }
  // Searches the reply of a list command for one id. Null means that no record has the id, but it
  // is also the result when the command itself fails, so a null check alone does not tell the two
  // apart.
  Json listed(const char* command, const Json& id) {
    auto list = run(command);
    for (const auto& r : list.value_or(Json::array()))
      if (r["id"] == id) return r;
    return Json();
  }
  // Keeps the order of the reply, which the ordering tests depend on. A failed list command gives
  // an empty vector, the same as an empty list.
  std::vector<std::string> names(const char* command) {
    std::vector<std::string> out;
    auto list = run(command);
    for (const auto& r : list.value_or(Json::array())) out.push_back(r["name"]);
    return out;
  }
  // The name is sent again because an update replaces the whole input. No tag list is sent, so a
  // successful move also clears the folder's tags. The raw result is returned so that refusals can
  // be compared.
  Result<Json> move(const Json& f, Json parent) {
    return run("update_folder",
               {{"id", f["id"]}, {"input", {{"name", f["name"]}, {"parent_id", parent}}}});
  }
};

TEST_F(FolderTagCommands, ListsAreInByteOrderOfTheirNames) {
  // Created in an order that is neither sorted nor reversed, so replies in creation order would
  // fail. The capital tells byte order from alphabetical order: "Z" is 0x5A and "a" is 0x61, so
  // "Zeta" comes first, and "a" precedes "alpha" as its prefix.
  for (const char* n : {"b", "alpha", "Zeta", "a"}) {
    tag(n);
    folder(n);
  }
  const std::vector<std::string> order = {"Zeta", "a", "alpha", "b"};
  EXPECT_EQ(names("get_tags"), order);
  EXPECT_EQ(names("get_folders"), order);
}

TEST_F(FolderTagCommands, TagNamesAreUniqueByteForByte) {
  auto prod = tag("prod");
  // Accepted because it differs from "prod" in its first byte. It is also the name that the rename
  // of "prod" collides with below.
  tag("Prod");
  EXPECT_EQ(run("create_tag", {{"input", {{"name", "prod"}, {"color", "#000000"}}}}),
            Result<Json>(fail("UNIQUE constraint failed: tags.name")));
  EXPECT_EQ(run("update_tag", {{"id", prod["id"]}, {"input", {{"name", "Prod"}, {"color", "x"}}}}),
            Result<Json>(fail("UNIQUE constraint failed: tags.name")));
  // A tag that keeps its own name does not collide with itself, so a change of colour alone goes
  // through. The colour "x" passes too: its form is not checked.
  auto same =
      run("update_tag", {{"id", prod["id"]}, {"input", {{"name", "prod"}, {"color", "x"}}}});
  ASSERT_TRUE(same) << same.error();
  EXPECT_EQ((*same)["color"], "x");
}

// The replies of updates are the stored records, creation times included.
TEST_F(FolderTagCommands, UpdatesReplyTheStoredRecord) {
  auto t = tag("t");
  auto updated_tag =
      run("update_tag", {{"id", t["id"]}, {"input", {{"name", "renamed"}, {"color", "#ffffff"}}}});
  ASSERT_TRUE(updated_tag) << updated_tag.error();
  EXPECT_EQ((*updated_tag)["created_at"], t["created_at"]);
  // Comparing the whole record with the listed one catches a field that the reply fills in
  // differently from what was stored.
  EXPECT_EQ(*updated_tag, listed("get_tags", t["id"]));

  auto f = folder("f");
  auto updated_folder =
      run("update_folder", {{"id", f["id"]}, {"input", {{"name", "g"}, {"tag_ids", {t["id"]}}}}});
  ASSERT_TRUE(updated_folder) << updated_folder.error();
  EXPECT_EQ((*updated_folder)["created_at"], f["created_at"]);
  EXPECT_EQ((*updated_folder)["tag_ids"], Json::array({t["id"]}));
  EXPECT_EQ(*updated_folder, listed("get_folders", f["id"]));

  // An id that matches no record is an error for both updates, and nothing is created under it.
  EXPECT_EQ(run("update_tag", {{"id", "nobody"}, {"input", {{"name", "n"}, {"color", "c"}}}}),
            Result<Json>(fail("Query returned no rows")));
  EXPECT_EQ(run("update_folder", {{"id", "nobody"}, {"input", {{"name", "n"}}}}),
            Result<Json>(fail("Query returned no rows")));
}

// An update is a full replacement, not a patch: a field missing from the input is cleared. A
// caller that wants to keep the parent or the tags has to send them again.
TEST_F(FolderTagCommands, UpdateWithoutTagsOrParentClearsThem) {
  auto t = tag("t");
  auto top = folder("top");
  auto f = folder("f", top["id"], {t["id"]});
  auto r = run("update_folder", {{"id", f["id"]}, {"input", {{"name", "f"}}}});
  ASSERT_TRUE(r) << r.error();
  EXPECT_TRUE((*r)["parent_id"].is_null());
  EXPECT_EQ((*r)["tag_ids"], Json::array());
}

TEST_F(FolderTagCommands, FolderTagsAreWrittenWithTheFolderOrNotAtAll) {
  auto t = tag("t");
  auto twice = folder("twice", nullptr, {t["id"], t["id"]});
  // The reply repeats the list as it was given, while the stored links hold each tag once: two
  // equal ids go in, two come back in the reply, and one is listed.
  EXPECT_EQ(twice["tag_ids"], Json::array({t["id"], t["id"]}));
  EXPECT_EQ(listed("get_folders", twice["id"])["tag_ids"], Json::array({t["id"]}));

  // The first tag exists and the second does not, so the failure comes after a valid entry.
  // Neither the folder nor its valid link may remain, which is why "twice" is still the one name
  // listed.
  EXPECT_EQ(run("create_folder", {{"input", {{"name", "half"}, {"tag_ids", {t["id"], "nope"}}}}}),
            Result<Json>(fail("FOREIGN KEY constraint failed")));
  EXPECT_EQ(names("get_folders"), (std::vector<std::string>{"twice"}));

  // A failing update leaves the name, parent and old tags as they were.
  auto r = run("update_folder",
               {{"id", twice["id"]}, {"input", {{"name", "changed"}, {"tag_ids", {"nope"}}}}});
  EXPECT_EQ(r, Result<Json>(fail("FOREIGN KEY constraint failed")));
  auto kept = listed("get_folders", twice["id"]);
  EXPECT_EQ(kept["name"], "twice");
  EXPECT_EQ(kept["tag_ids"], Json::array({t["id"]}));
}

// A move into the folder's own subtree would make the tree a loop: it is refused.
TEST_F(FolderTagCommands, AFolderCannotMoveIntoItselfOrItsSubtree) {
  auto a = folder("A");
  auto b = folder("B", a["id"]);
  auto c = folder("C", b["id"]);
  // The chain is A over B over C, so the targets are the folder itself, its child and its
  // grandchild. A check that looked just at the direct children would let the move into C through.
  for (const auto& target : {a, b, c}) {
    EXPECT_EQ(move(a, target["id"]),
              Result<Json>(fail("a folder cannot be moved into itself or into one of its "
                                "subfolders")))
        << target["name"];
  }
  EXPECT_TRUE(listed("get_folders", a["id"])["parent_id"].is_null());
  // The unchanged update time shows that the refused moves did not write to the record.
  EXPECT_EQ(listed("get_folders", a["id"])["updated_at"], a["updated_at"]);

  // Moving elsewhere, or a subtree out, still works.
  auto d = folder("D");
  // After this the chain is D, A, B, C; the next move takes C out to the top level.
  EXPECT_TRUE(move(a, d["id"]));
  EXPECT_TRUE(move(c, nullptr));
  // An unknown parent is not part of any subtree, so the loop check lets it pass and the foreign
  // key refuses it.
  EXPECT_EQ(move(b, "no-such-folder"), Result<Json>(fail("FOREIGN KEY constraint failed")));
}

// B is in the middle of the chain and holds both a subfolder and a connection, so one deletion
// shows that both kinds of content go to B's parent and are not deleted with it.
TEST_F(FolderTagCommands, DeletingAFolderMovesItsContentsUpOneLevel) {
  auto a = folder("A");
  auto b = folder("B", a["id"]);
  auto c = folder("C", b["id"]);
  auto x = run("create_connection", {{"input",
                                      {{"name", "X"},
                                       {"db_type", "sqlite"},
                                       {"host", "/tmp/x.db"},
                                       {"folder_id", b["id"]},
                                       {"tag_ids", Json::array()}}}});
  ASSERT_TRUE(x) << x.error();

  EXPECT_EQ(run("delete_folder", {{"id", b["id"]}}), Json());
  EXPECT_EQ(listed("get_folders", c["id"])["parent_id"], a["id"]);
  EXPECT_EQ(listed("get_connections", (*x)["id"])["folder_id"], a["id"]);
  EXPECT_TRUE(listed("get_folders", b["id"]).is_null());
  // Deleting a folder that is already gone is an error, unlike deleting a tag twice.
  EXPECT_EQ(run("delete_folder", {{"id", b["id"]}}), Result<Json>(fail("Query returned no rows")));

  // A has no parent, so one level up from it is the top level, stored as a null parent and a null
  // folder.
  EXPECT_EQ(run("delete_folder", {{"id", a["id"]}}), Json());
  EXPECT_TRUE(listed("get_folders", c["id"])["parent_id"].is_null());
  EXPECT_TRUE(listed("get_connections", (*x)["id"])["folder_id"].is_null());
}

TEST_F(FolderTagCommands, DeletingATagRemovesItEverywhere) {
  auto t = tag("t");
  auto keep = tag("keep");
  auto f = folder("f", nullptr, {t["id"], keep["id"]});
  auto c = run(
      "create_connection",
      {{"input", {{"name", "c"}, {"db_type", "sqlite"}, {"host", "h"}, {"tag_ids", {t["id"]}}}}});
  ASSERT_TRUE(c);
  EXPECT_EQ(run("delete_tag", {{"id", t["id"]}}), Json());
  // The second deletion finds nothing to delete and still succeeds, so callers may repeat it.
  EXPECT_EQ(run("delete_tag", {{"id", t["id"]}}), Json());
  // Only the deleted tag's link goes; the folder's other tag stays.
  EXPECT_EQ(listed("get_folders", f["id"])["tag_ids"], Json::array({keep["id"]}));
  EXPECT_EQ(listed("get_connections", (*c)["id"])["tag_ids"], Json::array());
}

TEST_F(FolderTagCommands, AddingFolderTagsKeepsTheOnesThere) {
  auto t = tag("t");
  auto u = tag("u");
  auto f = folder("f", nullptr, {t["id"]});
  // An empty list is accepted and changes nothing.
  EXPECT_EQ(run("add_folder_tags", {{"folderId", f["id"]}, {"tagIds", Json::array()}}), Json());
  EXPECT_EQ(run("add_folder_tags", {{"folderId", f["id"]}, {"tagIds", {t["id"], u["id"]}}}),
            Json());
  // The folder had t and was given t and u. The link it already had is neither an error nor
  // doubled, so the count is 2, not 3.
  EXPECT_EQ(listed("get_folders", f["id"])["tag_ids"].size(), 2u);
  EXPECT_EQ(run("add_folder_tags", {{"folderId", "nobody"}, {"tagIds", {t["id"]}}}),
            Result<Json>(fail("FOREIGN KEY constraint failed")));
}

TEST_F(FolderTagCommands, NameChecksComeBeforeAnyWrite) {
  EXPECT_EQ(run("create_tag", {{"input", {{"name", ""}, {"color", "c"}}}}),
            Result<Json>(fail("name is required and must be 50 chars or fewer")));
  EXPECT_EQ(run("create_folder", {{"input", {{"name", ""}}}}),
            Result<Json>(fail("name is required and must be 100 chars or fewer")));
  // A missing name fails while the arguments are read, before the length rule applies, so its
  // message names the argument and the command. An empty name gets as far as the rule.
  EXPECT_EQ(run("create_folder", {{"input", {{"parent_id", nullptr}}}}),
            Result<Json>(fail("invalid args `input` for command `create_folder`: missing field "
                              "`name`")));
  EXPECT_TRUE(names("get_tags").empty());
  EXPECT_TRUE(names("get_folders").empty());
}

TEST_F(FolderTagCommands, RowsThatCannotBeReadAreLeftOut) {
  tag("good");
  folder("good");
  // SQLite stores a blob as a blob even in a text column, so the colour of this tag and the
  // creation time of this folder cannot be read as text. Such a row is skipped and the good one is
  // still listed; it does not fail the whole list.
  sql("INSERT INTO tags (id, name, color, created_at) VALUES ('b', 'bad', X'00', 't');"
      "INSERT INTO folders (id, name, parent_id, created_at, updated_at) VALUES "
      "('b', 'bad', NULL, X'00', 't')");
  EXPECT_EQ(names("get_tags"), (std::vector<std::string>{"good"}));
  EXPECT_EQ(names("get_folders"), (std::vector<std::string>{"good"}));
}

}  // namespace
}  // namespace marovent
