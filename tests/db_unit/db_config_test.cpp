/*
 * Reads connection settings from JSON and checks what is accepted, what is refused and with which
 * exact text. Reading checks only shape and type; port ranges are checked later, when port_or or
 * ssh_config is called, so a config can read well and still be refused on use. Absent, null and
 * empty text are kept apart throughout, since an empty SSH host means no tunnel while an absent
 * port takes a default.
 */
#include "models/db_config.hpp"

#include <gtest/gtest.h>

namespace marovent {
namespace {

// The two required fields and nothing else; other tests add to this object so that one change at a
// time is under test.
Json sqlite_only() {
  return Json{{"db_type", "sqlite"}, {"host", "/tmp/x.db"}};
}

TEST(DbConfigRead, MinimalObjectLeavesEverythingElseAbsent) {
  auto c = DbConfig::read(sqlite_only());
  ASSERT_TRUE(c) << c.error();
  EXPECT_EQ(c->db_type, "sqlite");
  EXPECT_EQ(c->host, "/tmp/x.db");
  EXPECT_FALSE(c->port || c->username || c->password || c->database || c->ssl_mode || c->ssh_host ||
               c->ssh_port || c->ssh_passphrase);
  // Two layers: the outer result says whether the settings were valid, the inner optional whether
  // a tunnel is wanted. Here the first holds and the second is empty.
  auto ssh = c->ssh_config();
  ASSERT_TRUE(ssh);
  EXPECT_FALSE(*ssh);
}

TEST(DbConfigRead, NullIsAbsentAndEmptyTextIsKept) {
  Json j = sqlite_only();
  j["port"] = nullptr;
  j["password"] = "";
  j["username"] = nullptr;
  // Keys that are not connection settings are skipped and do not make the read fail.
  j["name"] = "ignored";
  j["tag_ids"] = Json::array({"a"});
  auto c = DbConfig::read(j);
  ASSERT_TRUE(c) << c.error();
  EXPECT_FALSE(c->port);
  EXPECT_FALSE(c->username);
  // Compared as an optional, so an absent password would not pass for an empty one.
  EXPECT_EQ(c->password, std::optional<std::string>(""));
}

struct Bad {
  Json value;
  std::string error;
};

class DbConfigRefused : public testing::TestWithParam<Bad> {};

TEST_P(DbConfigRefused, WithTheReadersText) {
  auto c = DbConfig::read(GetParam().value);
  ASSERT_FALSE(c);
  EXPECT_EQ(c.error(), GetParam().error);
}

// Sets one key on the minimal object, adding it or replacing the value already there, as for
// "host".
Json with(const char* key, Json v) {
  Json j = sqlite_only();
  j[key] = std::move(v);
  return j;
}

// The texts are matched in full, so rewording one breaks a row. 5432.0 is refused although it is a
// whole number, and 18446744073709551615 is an "invalid value" because it is an integer, only too
// large for 64 signed bits. An empty object reports `db_type`, the first of the two missing
// fields.
INSTANTIATE_TEST_SUITE_P(
    Cases, DbConfigRefused,
    testing::Values(Bad{Json::object(), "missing field `db_type`"},
                    Bad{Json{{"host", "h"}}, "missing field `db_type`"},
                    Bad{Json{{"db_type", "mysql"}}, "missing field `host`"},
                    Bad{with("host", 5), "invalid type: integer `5`, expected a string"},
                    Bad{with("port", 5432.0),
                        "invalid type: floating point `5432.0`, expected i64"},
                    Bad{with("port", "5432"), "invalid type: string \"5432\", expected i64"},
                    Bad{with("ssh_port", true), "invalid type: boolean `true`, expected i64"},
                    Bad{with("port", 18446744073709551615ull),
                        "invalid value: integer `18446744073709551615`, expected i64"},
                    Bad{with("ssl_mode", 1), "invalid type: integer `1`, expected a string"},
                    Bad{Json("x"), "invalid type: string \"x\", expected struct DbConfig"},
                    Bad{Json(nullptr), "invalid type: null, expected struct DbConfig"}));

TEST(DbConfigRead, ArrayFormTakesExactlySeventeenValues) {
  Json arr = Json::array({"postgresql", "db", 5432});
  // Three values plus 14 nulls make the 17 that the array form needs, where position alone decides
  // the field.
  for (int i = 0; i < 14; ++i) arr.push_back(nullptr);
  auto c = DbConfig::read(arr);
  ASSERT_TRUE(c) << c.error();
  EXPECT_EQ(c->port, 5432);
  EXPECT_FALSE(c->ssh_passphrase);

  Json short_arr = arr;
  short_arr.erase(short_arr.size() - 1);
  EXPECT_EQ(DbConfig::read(short_arr).error(),
            "invalid length 16, expected struct DbConfig with 17 elements");
  Json long_arr = arr;
  long_arr.push_back(nullptr);
  EXPECT_FALSE(DbConfig::read(long_arr));
}

TEST(DbConfigRead, NegativePortReadsAndIsRefusedWhenUsed) {
  auto c = DbConfig::read(with("port", -1));
  ASSERT_TRUE(c);
  EXPECT_EQ(c->port, -1);
  // The default of 5432 replaces only an absent port, not a bad one.
  EXPECT_EQ(c->port_or(5432).error(), kPortRangeText);
}

TEST(DbConfigRead, ToJsonRoundTrips) {
  Json j = sqlite_only();
  j["port"] = 3306;
  j["ssh_host"] = "";
  j["ssl_mode"] = "require";
  auto c = DbConfig::read(j);
  ASSERT_TRUE(c);
  Json out = c->to_json();
  // Absent fields are written as null, so the object has all 17 keys, and reading it back turns
  // those nulls into absent again.
  EXPECT_EQ(out.size(), 17u);
  EXPECT_EQ(out.begin().key(), "db_type");
  EXPECT_EQ(out["username"], nullptr);
  EXPECT_EQ(out["ssh_host"], "");
  auto again = DbConfig::read(out);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->to_json(), out);
}

struct PortCase {
  std::optional<std::int64_t> port;
  Result<std::uint16_t> expected;
};

TEST(DbConfigPort, OnlyOneTo65535DialsAndAbsentTakesTheDefault) {
  // 70000 has to be refused before it is narrowed: cut to 16 bits it would become 4464, a valid
  // port.
  std::vector<PortCase> cases{{std::nullopt, 5432},
                              {1, 1},
                              {65535, 65535},
                              {70000, fail(kPortRangeText)},
                              {0, fail(kPortRangeText)},
                              {-1, fail(kPortRangeText)}};
  for (const auto& c : cases) {
    DbConfig cfg;
    cfg.port = c.port;
    // Both sides are results, so one comparison covers ports and errors alike; -999 only labels
    // the absent case in a failure message.
    EXPECT_EQ(cfg.port_or(5432), c.expected) << c.port.value_or(-999);
  }
}

TEST(SshConfig, EmptyHostMeansNoTunnelWhateverElseIsGiven) {
  DbConfig cfg;
  cfg.ssh_host = "";
  // This port would be refused if a tunnel were wanted, so the test holds only while the empty
  // host is checked first.
  cfg.ssh_port = 70000;
  cfg.ssh_user = "u";
  cfg.ssh_password = "p";
  auto ssh = cfg.ssh_config();
  ASSERT_TRUE(ssh);
  EXPECT_FALSE(*ssh);
}

TEST(SshConfig, DefaultsWhenOnlyTheHostIsGiven) {
  DbConfig cfg;
  // A single space is not empty: it asks for a tunnel and is passed on untrimmed.
  cfg.ssh_host = " ";
  auto ssh = cfg.ssh_config();
  ASSERT_TRUE(ssh && *ssh);
  EXPECT_EQ((*ssh)->host, " ");
  EXPECT_EQ((*ssh)->port, 22);
  EXPECT_EQ((*ssh)->user, "");
  EXPECT_EQ((*ssh)->auth_method, "password");
  EXPECT_FALSE((*ssh)->password || (*ssh)->private_key_path || (*ssh)->passphrase);
}

TEST(SshConfig, OutOfRangePortIsRefused) {
  DbConfig cfg;
  cfg.ssh_host = "bastion";
  cfg.ssh_port = 70000;
  EXPECT_EQ(cfg.ssh_config().error(), kSshPortRangeText);
  // The same object now succeeds, as the settings are worked out afresh on each call.
  cfg.ssh_port = 2222;
  cfg.ssh_passphrase = "pp";
  auto ssh = cfg.ssh_config();
  ASSERT_TRUE(ssh && *ssh);
  EXPECT_EQ((*ssh)->port, 2222);
  EXPECT_EQ((*ssh)->passphrase, "pp");
}

}  // namespace
}  // namespace marovent
