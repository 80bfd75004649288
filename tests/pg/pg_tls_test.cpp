#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "../support/scratch_dir.hpp"
#include "../support/untrusted_ca.hpp"
#include "drivers/common/error_text.hpp"
#include "drivers/pg/connect.hpp"
#include "drivers/tls/tls.hpp"
#include "pg_server.hpp"

namespace marovent::db {
namespace {

using testing_env::pg_scalar;
using testing_env::PgServer;
using Opt = std::optional<std::string>;

struct TlsCase {
  const char* name;
  const char* ssl_mode;
  bool other_name;  // dial a host the server certificate does not name
  bool plain;       // the server without TLS
  bool with_ca;
  Opt error_part;   // none: the login succeeds
  const char* ssl;  // what the server reports for the session: "t" or "f"
};

class PgTls : public testing::TestWithParam<TlsCase> {};

TEST_P(PgTls, ConnectsOrRefusesAsTheModeSays) {
  const auto& c = GetParam();
  PgServer pg;
  auto s = pg.settings();
  if (c.other_name) s.host = pg.other_name_host;
  if (c.plain) s.port = pg.plain_port;
  auto config = build_tls_config(pg_tls_decision(Opt(c.ssl_mode)),
                                 c.with_ca ? Opt(pg.ca_file) : Opt(), Opt(), Opt());
  ASSERT_TRUE(config) << config.error();
  auto live = connect_pg_with(s, *config);
  if (c.error_part) {
    ASSERT_FALSE(live) << c.name;
    EXPECT_NE(live.error().message.find(*c.error_part), std::string::npos) << live.error().message;
    return;
  }
  ASSERT_TRUE(live) << c.name << ": " << live.error().message;
  auto session = (*live)->lock();
  EXPECT_EQ(pg_scalar(session.conn(), "SELECT ssl FROM pg_stat_ssl WHERE pid = pg_backend_pid()"),
            c.ssl);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, PgTls,
    testing::Values(
        TlsCase{"disable", "disable", false, false, false, {}, "f"},
        TlsCase{"prefer is no TLS", "prefer", false, false, false, {}, "f"},
        TlsCase{"require accepts an unknown issuer", "require", false, false, false, {}, "t"},
        TlsCase{"require ignores the name", "require", true, false, false, {}, "t"},
        TlsCase{"verify-ca trusted", "verify-ca", false, false, true, {}, "t"},
        TlsCase{"verify-full trusted", "verify-full", false, false, true, {}, "t"},
        TlsCase{"verify-ca checks the name", "verify-ca", true, false, true,
                Opt("does not match host name"), ""},
        TlsCase{"verify-full checks the name", "verify-full", true, false, true,
                Opt("does not match host name"), ""},
        TlsCase{"require refuses a server without TLS", "require", false, true, false,
                Opt("server does not support SSL"), ""},
        TlsCase{"verify refuses a server without TLS", "verify-full", false, true, true,
                Opt("server does not support SSL"), ""},
        TlsCase{"disable reaches a server without TLS", "disable", false, true, false, {}, "f"}),
    [](const auto& info) {
      std::string n = info.param.name;
      for (char& ch : n)
        if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return n;
    });

TEST(PgTlsRoots, AnotherCaIsNotTrusted) {
  PgServer pg;
  UntrustedCa ca;
  ASSERT_TRUE(ca.made());
  auto config = build_tls_config(TlsDecision::Verify, Opt(ca.cert()), Opt(), Opt());
  ASSERT_TRUE(config) << config.error();
  auto live = connect_pg_with(pg.settings(), *config);
  ASSERT_FALSE(live);
  EXPECT_NE(live.error().message.find("certificate verify failed"), std::string::npos)
      << live.error().message;
}

TEST(PgClientCertificate, LogsInTheCertificateRoleWithoutPassword) {
  PgServer pg;
  auto s = pg.settings();
  s.user = pg.cert_user;
  s.password = "";
  auto config = build_tls_config(TlsDecision::Verify, Opt(pg.ca_file), Opt(pg.client_cert),
                                 Opt(pg.client_key));
  ASSERT_TRUE(config) << config.error();
  auto live = connect_pg_with(s, *config);
  ASSERT_TRUE(live) << live.error().message;
  auto session = (*live)->lock();
  EXPECT_EQ(pg_scalar(session.conn(), "SELECT current_user"), pg.cert_user);

  // The same role without a certificate is refused.
  auto bare = build_tls_config(TlsDecision::Verify, Opt(pg.ca_file), Opt(), Opt());
  ASSERT_TRUE(bare);
  EXPECT_FALSE(connect_pg_with(s, *bare));
}

TEST(PgClientCertificate, EncryptedKeyIsRefusedBeforeDialling) {
  PgServer pg;
  auto config = build_tls_config(TlsDecision::Require, Opt(), Opt(pg.client_cert),
                                 Opt(pg.client_key_encrypted));
  ASSERT_FALSE(config);
  EXPECT_EQ(config.error(),
            "encrypted client keys are not supported in v1; use an unencrypted PEM key");
}

TEST(PgEnvironment, NeitherPgVariablesNorTheHomeFolderChangeTheConnection) {
  PgServer pg;
  // A home whose ~/.postgresql would make require verify against a CA that did not sign the
  // server, and variables that would turn TLS off and supply the password.
  ScratchDir scratch;
  const auto& home = scratch.path();
  std::filesystem::create_directories(home / ".postgresql");
  std::ofstream(home / ".postgresql" / "root.crt") << "not a certificate\n";
  std::ofstream(home / ".pgpass") << "*:*:*:*:" << pg.password << "\n";
  std::filesystem::permissions(
      home / ".pgpass", std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  setenv("HOME", home.c_str(), 1);
  setenv("PGSSLMODE", "disable", 1);
  setenv("PGPASSWORD", pg.password.c_str(), 1);
  setenv("PGOPTIONS", "-c search_path=nowhere", 1);

  auto config = build_tls_config(TlsDecision::Require, Opt(), Opt(), Opt());
  ASSERT_TRUE(config);
  auto live = connect_pg_with(pg.settings(), *config);
  ASSERT_TRUE(live) << live.error().message;
  {
    auto session = (*live)->lock();
    EXPECT_EQ(pg_scalar(session.conn(), "SELECT ssl FROM pg_stat_ssl WHERE pid = pg_backend_pid()"),
              "t");
    EXPECT_EQ(pg_scalar(session.conn(), "SHOW search_path"), "\"$user\", public");
  }
  auto no_password = pg.settings();
  no_password.password = "";
  auto refused = connect_pg_with(no_password, *config);
  ASSERT_FALSE(refused);
  EXPECT_NE(refused.error().message.find("no password supplied"), std::string::npos)
      << refused.error().message;
}

TEST(PgErrors, WrongPasswordTextCarriesNoSecret) {
  PgServer pg;
  auto s = pg.settings();
  s.password = "wrong-password-123";
  auto live = connect_pg_with(s, nullptr);
  ASSERT_FALSE(live);
  std::string shown = sanitize_error(live.error().message);
  EXPECT_NE(shown.find("password authentication failed"), std::string::npos) << shown;
  EXPECT_EQ(shown.find("wrong-password-123"), std::string::npos);
  EXPECT_EQ(shown.find('\n'), std::string::npos);
}

}  // namespace
}  // namespace marovent::db
