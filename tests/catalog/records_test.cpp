/*
 * Tests the catalog's record types on their own, without a store: reading inputs from JSON,
 * validating them, and writing records back as JSON. Reading checks shape and types, and
 * validation then checks lengths, ranges and allowed values, so a value can be read well and still
 * be refused. Most cases start from one valid input and change a single field, which ties the
 * expected message to that field.
 */
#include <gtest/gtest.h>

#include "models/connection.hpp"
#include "models/folder.hpp"
#include "models/recent.hpp"
#include "models/tag.hpp"

namespace marovent {
namespace {

// The error text, or "" when the result holds a value.
template <class T>
std::string error_of(const Result<T>& r) {
  return r ? "" : r.error();
}

// A valid input holding just a few fields; the optional ones are left out.
Json base_input() {
  return {{"name", "local"},
          {"db_type", "postgresql"},
          {"host", "localhost"},
          {"port", 5432},
          {"tag_ids", Json::array()}};
}

// Takes its input by value and returns the changed copy, so calls can be nested to change several
// fields.
Json with(Json j, const std::string& key, Json value) {
  j[key] = std::move(value);
  return j;
}

Json without(Json j, const std::string& key) {
  j.erase(key);
  return j;
}

// The positional form: every value in declaration order.
Json as_array(std::size_t length) {
  // Seven values are given here and nulls fill up to 21. The flag pushed next is the 22nd and
  // last, and the list is then cut or padded with nulls to the wanted length.
  Json a = Json::array({"n", "sqlite", "/tmp/x.db", nullptr, nullptr, nullptr, Json::array()});
  while (a.size() < 21) a.push_back(nullptr);
  // False is the opposite of the flag's default, so a reader that ignored this position would be
  // noticed.
  a.push_back(false);
  while (a.size() > length) a.erase(a.size() - 1);
  while (a.size() < length) a.push_back(nullptr);
  return a;
}

TEST(ConnectionInputReading, RulesAndMessages) {
  struct Case {
    Json input;
    const char* error;  // nullptr: read
  };
  // Unknown keys are ignored. The keychain flag may be absent but not null. In the positional form
  // that flag is last and has a default, so 21 values are enough, while 20 are too few and 23 too
  // many.
  const Case cases[] = {
      {base_input(), nullptr},
      {with(base_input(), "unknown", 1), nullptr},
      {without(base_input(), "name"), "missing field `name`"},
      {without(base_input(), "tag_ids"), "missing field `tag_ids`"},
      {with(base_input(), "port", 5.5), "invalid type: floating point `5.5`, expected i64"},
      {with(base_input(), "port", "5432"), "invalid type: string \"5432\", expected i64"},
      {with(base_input(), "tag_ids", Json::array({1})),
       "invalid type: integer `1`, expected a string"},
      {with(base_input(), "use_keychain", nullptr), "invalid type: null, expected a boolean"},
      {as_array(22), nullptr},
      {as_array(21), nullptr},
      {as_array(20), "invalid length 20, expected struct ConnectionInput with 22 elements"},
      {as_array(23), "invalid length 23, expected fewer elements in array"},
      {Json("x"), "invalid type: string \"x\", expected struct ConnectionInput"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(error_of(ConnectionInput::read(c.input)), c.error ? c.error : "") << c.input.dump();
  }
}

TEST(ConnectionInputReading, KeychainFlagDefaultsToTrueAndOptionalsMayBeNull) {
  auto r = ConnectionInput::read(with(base_input(), "username", nullptr));
  ASSERT_TRUE(r);
  EXPECT_TRUE(r->use_keychain);
  EXPECT_EQ(r->username, std::nullopt);
  // With 21 values the flag's position is missing and the default applies; with 22 the false in
  // the last place is read.
  EXPECT_TRUE(ConnectionInput::read(as_array(21))->use_keychain);
  EXPECT_FALSE(ConnectionInput::read(as_array(22))->use_keychain);
  EXPECT_FALSE(ConnectionInput::read(with(base_input(), "use_keychain", false))->use_keychain);
}

// For inputs that must be readable, so that an error in the validation tests comes from validation
// and not from reading.
ConnectionInput input_of(Json j) {
  auto r = ConnectionInput::read(j);
  EXPECT_TRUE(r) << r.error();
  return r.value_or(ConnectionInput{});
}

std::string repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// Lengths are counted in characters, not bytes. "é" takes two bytes in UTF-8, so 100 of them are
// 200 bytes and still fit a limit of 100, while 101 do not.
TEST(ConnectionValidation, FirstBrokenRuleAtItsBoundary) {
  const char* name_msg = "name is required and must be 100 chars or fewer";
  const char* type_msg = "db_type must be one of: postgresql, mysql, mariadb, sqlite, redis";
  const char* host_msg = "host is required and must be 255 chars or fewer";
  const char* port_msg = "port must be an integer between 1 and 65535 for this db_type";
  const char* user_msg = "username must be 100 chars or fewer";
  struct Case {
    Json input;
    const char* error;
  };
  // Only the first broken rule is reported: an empty name together with an unknown engine gives
  // the name's message. A single space counts as a name, engine names must match in case, and an
  // empty username is allowed although an empty name or host is not.
  const Case cases[] = {
      {with(base_input(), "name", repeat("é", 100)), nullptr},
      {with(base_input(), "name", repeat("é", 101)), name_msg},
      {with(base_input(), "name", ""), name_msg},
      {with(base_input(), "name", " "), nullptr},
      {with(with(base_input(), "name", ""), "db_type", "oracle"), name_msg},
      {with(base_input(), "db_type", "PostgreSQL"), type_msg},
      {with(base_input(), "host", repeat("ж", 255)), nullptr},
      {with(base_input(), "host", repeat("ж", 256)), host_msg},
      {with(base_input(), "host", ""), host_msg},
      {with(base_input(), "username", repeat("ü", 100)), nullptr},
      {with(base_input(), "username", repeat("ü", 101)), user_msg},
      {with(base_input(), "username", ""), nullptr},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(error_of(validate(input_of(c.input))), c.error ? c.error : "") << c.input.dump();
  }
  // The port rule for every engine but sqlite, at both ends of the range.
  for (const char* engine : {"postgresql", "mysql", "mariadb", "redis", "sqlite"}) {
    bool sqlite = std::string(engine) == "sqlite";
    // Each of these ports can be read, since reading accepts any i64 or null; the range is a
    // matter for validation. A null port is refused for the server engines, while sqlite accepts
    // even 0 and 65536.
    for (auto [port, in_range] : {std::pair{Json(0), false},
                                  {Json(1), true},
                                  {Json(65535), true},
                                  {Json(65536), false},
                                  {Json(nullptr), false}}) {
      auto r = validate(input_of(with(with(base_input(), "db_type", engine), "port", port)));
      EXPECT_EQ(error_of(r), sqlite || in_range ? "" : port_msg) << engine << " " << port.dump();
    }
  }
}

TEST(CatalogRecords, FieldsInTheirOrderAndNullsWritten) {
  Connection c;
  c.id = "i";
  // Collects the keys in the order the JSON object yields them, so the comparisons below fail when
  // a field is added, dropped or moved.
  auto keys = [](const Json& j) {
    std::vector<std::string> out;
    for (auto it = j.begin(); it != j.end(); ++it) out.push_back(it.key());
    return out;
  };
  EXPECT_EQ(keys(to_json(c)),
            (std::vector<std::string>{
                "id",           "name",         "db_type",         "host",
                "port",         "username",     "database",        "folder_id",
                "keychain_ref", "environment",  "favorite",        "ssh_host",
                "ssh_port",     "ssh_user",     "ssh_auth_method", "ssh_private_key_path",
                "ssl_mode",     "ssl_ca_path",  "ssl_cert_path",   "ssl_key_path",
                "tag_ids",      "use_keychain", "created_at",      "updated_at"}));
  // An unset optional is written as null, not left out, so a reader can count on the key being
  // there.
  EXPECT_TRUE(to_json(c)["port"].is_null());
  EXPECT_EQ(keys(to_json(Folder{})), (std::vector<std::string>{"id", "name", "parent_id", "tag_ids",
                                                               "created_at", "updated_at"}));
  EXPECT_EQ(keys(to_json(Tag{})), (std::vector<std::string>{"id", "name", "color", "created_at"}));
  EXPECT_EQ(to_json(RecentConnection{"c", "t"}).dump(), R"({"connection_id":"c","opened_at":"t"})");
}

TEST(FolderAndTagInputs, ReadingRulesAndNameLimits) {
  EXPECT_EQ(error_of(TagInput::read(Json{{"name", "a"}})), "missing field `color`");
  EXPECT_EQ(error_of(TagInput::read(Json(3))),
            "invalid type: integer `3`, expected struct TagInput");
  // The positional form works for tags too: the name first, then the colour.
  EXPECT_EQ(TagInput::read(Json::array({"a", "#fff"}))->color, "#fff");
  EXPECT_EQ(error_of(FolderInput::read(Json(true))),
            "invalid type: boolean `true`, expected struct FolderInput");
  // The parent is absent and the tag list is null; both are read as no value, so the two forms
  // mean the same.
  auto folder = FolderInput::read(Json{{"name", "f"}, {"tag_ids", nullptr}});
  ASSERT_TRUE(folder);
  EXPECT_EQ(folder->parent_id, std::nullopt);
  EXPECT_EQ(folder->tag_ids, std::nullopt);

  const char* tag_msg = "name is required and must be 50 chars or fewer";
  const char* folder_msg = "name is required and must be 100 chars or fewer";
  // "ß" is two bytes in UTF-8, so 50 of them are 100 bytes and pass as 50 characters. Spaces are
  // not trimmed, so a name made of nothing else is accepted.
  for (auto [name, ok] : {std::pair{repeat("ß", 50), true},
                          {repeat("ß", 51), false},
                          {std::string(""), false},
                          {std::string("   "), true}})
    EXPECT_EQ(error_of(validate(TagInput{name, "#000000"})), ok ? "" : tag_msg) << name;
  // Folder names follow the same rule with twice the limit: 100 characters pass and 101 do not.
  for (auto [name, ok] :
       {std::pair{repeat("ß", 100), true}, {repeat("ß", 101), false}, {std::string(""), false}})
    EXPECT_EQ(error_of(validate(FolderInput{name, {}, {}})), ok ? "" : folder_msg) << name;
}

}  // namespace
}  // namespace marovent
