/*
 * Opens sessions to a live MariaDB under each TLS mode and checks whether they connect, whether
 * they are encrypted and which error text a refusal carries. Two parameterised suites share one
 * pattern: build the options, set the TLS part with mysql_tls, open the session, then compare with
 * the case. The plain tests cover a foreign CA, the error shown for a wrong password and the use
 * of TCP for localhost.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "../support/untrusted_ca.hpp"
#include "drivers/common/error_text.hpp"
#include "drivers/mysql/conn.hpp"
#include "drivers/tls/tls.hpp"
#include "mysql_server.hpp"

namespace marovent::db {
namespace {

using testing_env::mysql_scalar;
using testing_env::MySqlServer;
using Opt = std::optional<std::string>;

// One connection attempt and its outcome. An empty error_part means that the session must open,
// and only then is encrypted compared. A null ssl_mode leaves the mode unset, which is not the
// same input as "disable" though both end up unencrypted.
struct TlsCase {
  const char* name;
  const char* ssl_mode;
  bool other_name;
  bool with_ca;
  Opt error_part;
  bool encrypted;
};

class MySqlTlsModes : public testing::TestWithParam<TlsCase> {};

TEST_P(MySqlTlsModes, ConnectOrRefuse) {
  const auto& c = GetParam();
  MySqlServer my;
  auto o = my.options();
  // This host reaches the server under a name that its certificate does not cover: verify-ca
  // accepts it, verify-full refuses it.
  if (c.other_name) o.host = my.other_name_host;
  o.tls = mysql_tls(c.ssl_mode ? Opt(c.ssl_mode) : Opt(), c.with_ca ? Opt(my.ca_file) : Opt());
  auto session = open_mysql_session(o, std::chrono::seconds(10));
  if (c.error_part) {
    ASSERT_FALSE(session) << c.name;
    EXPECT_NE(session.error().find(*c.error_part), std::string::npos) << session.error();
    return;
  }
  ASSERT_TRUE(session) << c.name << ": " << session.error();
  // Ssl_cipher is empty on a plain connection, so the server itself tells whether TLS is in use,
  // whatever mode was asked for.
  std::string cipher = mysql_scalar(session->get(),
                                    "SELECT VARIABLE_VALUE FROM "
                                    "information_schema.SESSION_STATUS WHERE "
                                    "VARIABLE_NAME = 'Ssl_cipher'");
  EXPECT_EQ(!cipher.empty(), c.encrypted) << cipher;
}

// The modes build on each other: prefer stays unencrypted even with a CA given, require encrypts
// but checks neither issuer nor name, verify-ca adds the issuer and verify-full adds the name. The
// name field also becomes part of the test's name, so it must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Modes, MySqlTlsModes,
    testing::Values(TlsCase{"absent", nullptr, false, false, {}, false},
                    TlsCase{"disable", "disable", false, false, {}, false},
                    TlsCase{"prefer_is_no_TLS", "prefer", false, true, {}, false},
                    TlsCase{"require_accepts_an_unknown_issuer", "require", false, false, {}, true},
                    TlsCase{"require_ignores_the_name", "require", true, false, {}, true},
                    TlsCase{"verify_ca_trusted", "verify-ca", false, true, {}, true},
                    TlsCase{"verify_ca_does_not_check_the_name", "verify-ca", true, true, {}, true},
                    TlsCase{"verify_full_trusted", "verify-full", false, true, {}, true},
                    TlsCase{"verify_full_checks_the_name", "verify-full", true, true,
                            Opt("Validation of SSL server certificate failed"), false},
                    TlsCase{"verify_ca_without_ca_uses_the_system_roots", "verify-ca", false, false,
                            Opt("certificate"), false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MySqlTlsRoots, AnotherCaIsNotTrustedByVerifyCa) {
  MySqlServer my;
  UntrustedCa ca;
  // Asserted first, because a CA that was not made could also make the connection fail and the
  // test would pass for the wrong reason.
  ASSERT_TRUE(ca.made());
  auto o = my.options();
  o.tls = mysql_tls(Opt("verify-ca"), Opt(ca.cert()));
  EXPECT_FALSE(open_mysql_session(o, std::chrono::seconds(10)));
}

// Dialling one address for a server configured under another name, as a tunnel does: the
// certificate is checked against the configured name, not the dialled address.
struct ElsewhereCase {
  const char* name;
  const char* server_name;  // null: MYSQL_HOST
  Opt error_part;
};

class MySqlVerifyFullElsewhere : public testing::TestWithParam<ElsewhereCase> {};

TEST_P(MySqlVerifyFullElsewhere, ChecksTheConfiguredName) {
  const auto& c = GetParam();
  MySqlServer my;
  auto o = my.options();
  o.host = "127.0.0.1";  // in the certificate, so only the configured name can fail
  o.tls = mysql_tls(Opt("verify-full"), Opt(my.ca_file));
  o.tls.server_name = c.server_name ? c.server_name : my.host;
  auto session = open_mysql_session(o, std::chrono::seconds(10));
  if (c.error_part) {
    ASSERT_FALSE(session) << c.name;
    EXPECT_NE(session.error().find(*c.error_part), std::string::npos) << session.error();
    return;
  }
  ASSERT_TRUE(session) << c.name << ": " << session.error();
  EXPECT_FALSE(mysql_scalar(session->get(),
                            "SELECT VARIABLE_VALUE FROM information_schema.SESSION_STATUS "
                            "WHERE VARIABLE_NAME = 'Ssl_cipher'")
                   .empty());
}

INSTANTIATE_TEST_SUITE_P(
    Names, MySqlVerifyFullElsewhere,
    testing::Values(ElsewhereCase{"certificate_name", nullptr, {}},
                    ElsewhereCase{"address_not_named", "127.0.0.2",
                                  Opt("the server's certificate is not valid for 127.0.0.2")},
                    ElsewhereCase{"other_host_name", "db.example.invalid",
                                  Opt("not valid for db.example.invalid")}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MySqlVerifyFullElsewhere, AnotherCaIsNotTrusted) {
  MySqlServer my;
  UntrustedCa ca;
  ASSERT_TRUE(ca.made());
  auto o = my.options();
  o.host = "127.0.0.1";
  o.tls = mysql_tls(Opt("verify-full"), Opt(ca.cert()));
  // The configured name is the one that passes with the right CA, so the issuer alone can cause
  // this refusal.
  o.tls.server_name = my.host;
  auto session = open_mysql_session(o, std::chrono::seconds(10));
  ASSERT_FALSE(session);
  EXPECT_NE(session.error().find("not trusted"), std::string::npos) << session.error();
}

TEST(MySqlErrors, WrongPasswordTextCarriesNoSecret) {
  MySqlServer my;
  auto o = my.options();
  o.password = "wrong-password-123";
  auto session = open_mysql_session(o, std::chrono::seconds(10));
  ASSERT_FALSE(session);
  std::string shown = sanitize_error(session.error());
  // Looking for the server's reason as well keeps an emptied message from passing the password
  // check below.
  EXPECT_NE(shown.find("Access denied"), std::string::npos) << shown;
  EXPECT_EQ(shown.find("wrong-password-123"), std::string::npos) << shown;
}

TEST(MySqlSession, LocalhostIsReachedOverTcp) {
  MySqlServer my;
  auto o = my.options();
  // MySQL client libraries on Unix take "localhost" to mean the local socket unless told
  // otherwise, so the host info has to be checked for TCP.
  o.host = "localhost";
  auto session = open_mysql_session(o, std::chrono::seconds(10));
  ASSERT_TRUE(session) << session.error();
  EXPECT_TRUE(mysql_select_one(session->get()));
  EXPECT_NE(std::string(mysql_get_host_info(session->get())).find("TCP"), std::string::npos);
}

}  // namespace
}  // namespace marovent::db
