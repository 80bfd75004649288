/*
 * Tests how SSL modes and PEM files turn into a TLS configuration, or into an exact error text.
 * The mode is first mapped to a decision, which goes with the CA, certificate and key paths into
 * build_tls_config. The suite makes one set of keys and certificates with the openssl tool and
 * shares it between the cases, which add files under other names. Further cases cover paths that
 * are not regular files, the MariaDB session's own CA check, and the lifetime of the root bundle.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "../support/lonely_fifo.hpp"
#include "../support/scratch_dir.hpp"
#include "drivers/mysql/conn.hpp"
#include "drivers/tls/pem.hpp"
#include "drivers/tls/tls.hpp"

namespace marovent::db {
namespace {

namespace fs = std::filesystem;

// Key material made with the openssl tool in a folder of the test's own.
class TlsFiles : public testing::Test {
 protected:
  // Runs once for the suite, since making keys is slow. The set holds an EC and an RSA pair, each
  // with a self-signed certificate, the same RSA key again as PKCS#8, and an encrypted copy of the
  // EC key.
  static void SetUpTestSuite() {
    dir_ = new ScratchDir;
    std::string d = dir_->path().string();
    std::string script =
        "set -e; cd " + d +
        "; openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 1"
        " -subj /CN=ca -keyout ca.key -out ca.crt"
        "; openssl ecparam -name prime256v1 -genkey -noout -out sec1.key"
        "; openssl req -x509 -key sec1.key -days 1 -subj /CN=client -out sec1.crt"
        "; openssl genrsa -traditional -out rsa1.key 2048"
        "; openssl req -x509 -key rsa1.key -days 1 -subj /CN=client -out rsa1.crt"
        "; openssl pkcs8 -topk8 -nocrypt -in rsa1.key -out pkcs8.key"
        "; openssl pkcs8 -topk8 -v2 aes-256-cbc -passout pass:x -in sec1.key -out enc.key"
        " 2>/dev/null";
    // The script is wrapped in single quotes for bash, so it must not contain one itself. With set
    // -e the first failing openssl command ends it with a non-zero status, which stops the suite
    // here instead of leaving later cases to fail on absent files.
    ASSERT_EQ(std::system(("bash -c '" + script + "' >/dev/null 2>&1").c_str()), 0);
  }
  static void TearDownTestSuite() { delete dir_; }
  static std::string path(const std::string& name) { return (dir_->path() / name).string(); }
  static std::string write(const std::string& name, const std::string& text) {
    std::ofstream(path(name)) << text;
    return path(name);
  }
  // Dereferences the result unchecked, so it is meant for files the suite has already made.
  static std::string text_of(const std::string& name) {
    return *tls::read_file(path(name), "read");
  }

  // A pointer, because static set-up and tear-down must create and remove the folder at set times,
  // not at program start and exit.
  static ScratchDir* dir_;
};
ScratchDir* TlsFiles::dir_ = nullptr;

using Opt = std::optional<std::string>;

TEST(TlsDecision, OnlyExactModesAskForTls) {
  EXPECT_EQ(pg_tls_decision(Opt("require")), TlsDecision::Require);
  EXPECT_EQ(pg_tls_decision(Opt("verify-ca")), TlsDecision::Verify);
  EXPECT_EQ(pg_tls_decision(Opt("verify-full")), TlsDecision::Verify);
  // An absent mode and an empty one are separate inputs with the same outcome, and matching is
  // case-sensitive: "Require" does not count as "require".
  for (Opt mode : {Opt(), Opt("disable"), Opt("prefer"), Opt("allow"), Opt("Require"), Opt("")})
    EXPECT_EQ(pg_tls_decision(mode), TlsDecision::Disable) << mode.value_or("(absent)");
}

TEST(TlsDecision, MySqlModes) {
  EXPECT_EQ(mysql_tls(Opt("verify-ca"), Opt("/ca")).mode, MySqlTlsMode::VerifyCa);
  EXPECT_EQ(mysql_tls(Opt("verify-full"), Opt("/ca")).ca_file, Opt("/ca"));
  // A plain "require" encrypts without checking the server's certificate, so the CA path is
  // dropped even though one was given.
  auto req = mysql_tls(Opt("require"), Opt("/ca"));
  EXPECT_EQ(req.mode, MySqlTlsMode::Required);
  EXPECT_FALSE(req.ca_file);
  EXPECT_EQ(mysql_tls(Opt("prefer"), Opt("/ca")).mode, MySqlTlsMode::Disabled);
  EXPECT_EQ(mysql_tls(Opt(), Opt()).mode, MySqlTlsMode::Disabled);
}

TEST_F(TlsFiles, DisableLooksAtNoFile) {
  // Success with a null pointer means no TLS. The certificate has no key beside it, which the
  // other decisions refuse, so this also shows that the pairing check is skipped.
  auto c = build_tls_config(TlsDecision::Disable, Opt("/missing/ca"), Opt("/missing/c"), Opt());
  ASSERT_TRUE(c);
  EXPECT_EQ(*c, nullptr);
}

struct Refusal {
  TlsDecision decision;
  Opt ca, cert, key;
  std::string error;  // the whole text, or its start when it ends with "*"
};

TEST_F(TlsFiles, RefusalsInTheirOrder) {
  // Several cases have more than one thing wrong; the expected text shows which check comes first.
  // Reordering the checks in build_tls_config therefore changes results here even if each check
  // still works.
  std::string missing = path("missing");
  std::string plain_text = write("plain.txt", "no certificates here\n");
  // The markers are right but the body is not base64, so this gives a parse error, whereas
  // plain.txt has no block at all and gives a "none found" error.
  std::string broken_ca =
      write("broken.pem", "-----BEGIN CERTIFICATE-----\n!!!!\n-----END CERTIFICATE-----\n");
  // The words alone, outside a PEM block, are enough to have a key refused as encrypted.
  std::string enc_anywhere = write("enc-text.key", "ENCRYPTED PRIVATE KEY but not a block\n");
  std::vector<Refusal> cases{
      {TlsDecision::Require, Opt(), Opt(path("sec1.crt")), Opt(),
       "both ssl_cert_path and ssl_key_path must be set for client auth"},
      {TlsDecision::Verify, Opt(), Opt(), Opt(path("sec1.key")),
       "both ssl_cert_path and ssl_key_path must be set for client auth"},
      // The key is read first: the missing certificate file is not reported.
      {TlsDecision::Require, Opt(), Opt(missing), Opt(path("enc.key")),
       "encrypted client keys are not supported in v1; use an unencrypted PEM key"},
      {TlsDecision::Require, Opt(), Opt(missing), Opt(enc_anywhere),
       "encrypted client keys are not supported in v1; use an unencrypted PEM key"},
      {TlsDecision::Require, Opt(), Opt(path("sec1.crt")), Opt(missing),
       "read key: No such file or directory"},
      {TlsDecision::Require, Opt(), Opt(missing), Opt(path("sec1.key")),
       "read cert: No such file or directory"},
      {TlsDecision::Require, Opt(), Opt(plain_text), Opt(path("sec1.key")),
       "no client certificates parsed"},
      {TlsDecision::Require, Opt(), Opt(broken_ca), Opt(path("sec1.key")), "parse cert: *"},
      {TlsDecision::Require, Opt(), Opt(path("sec1.crt")), Opt(plain_text),
       "no private key parsed"},
      {TlsDecision::Require, Opt(), Opt(path("sec1.crt")), Opt(path("rsa1.key")), "client cert: *"},
      {TlsDecision::Verify, Opt(), Opt(), Opt(),
       "ssl_ca_path is required for verify-ca / verify-full"},
      {TlsDecision::Verify, Opt(missing), Opt(), Opt(),
       "failed to read CA file " + missing + ": No such file or directory"},
      {TlsDecision::Verify, Opt(plain_text), Opt(), Opt(), "no usable CA certificates found"},
      {TlsDecision::Verify, Opt(broken_ca), Opt(), Opt(), "parse CA: *"},
  };
  for (const auto& c : cases) {
    auto r = build_tls_config(c.decision, c.ca, c.cert, c.key);
    ASSERT_FALSE(r) << c.error;
    // A trailing "*" leaves the rest of the message open, as it may come from the TLS library. For
    // "parse cert: *", 13 characters long, the first 12 are compared.
    if (c.error.ends_with("*"))
      EXPECT_TRUE(r.error().starts_with(c.error.substr(0, c.error.size() - 1))) << r.error();
    else
      EXPECT_EQ(r.error(), c.error);
  }
}

// A CA, certificate or key path that names no regular file is refused at once, checked on the
// open descriptor: a pipe nobody writes to held the connection's set-up for ever.
TEST_F(TlsFiles, OnlyRegularFilesAreRead) {
  test_support::LonelyFifo fifo(path("pipe"));
  const std::string folder = dir_->path().string();
  auto refused = [](const std::string& p) {
    return "cannot read \"" + p + "\": not a regular file";
  };
  struct Case {
    const char* name;
    TlsDecision decision;
    Opt ca, cert, key;
    std::string error;
  };
  // One case for each of the three paths with a pipe, then a folder and a device. /dev/null opens
  // and reads as empty without blocking, so only a check of the file type gives this message for
  // it.
  const Case cases[] = {
      {"a pipe as the CA", TlsDecision::Verify, Opt(fifo.path()), Opt(), Opt(),
       refused(fifo.path())},
      {"a pipe as the key", TlsDecision::Require, Opt(), Opt(path("sec1.crt")), Opt(fifo.path()),
       refused(fifo.path())},
      {"a pipe as the certificate", TlsDecision::Require, Opt(), Opt(fifo.path()),
       Opt(path("sec1.key")), refused(fifo.path())},
      {"a folder as the CA", TlsDecision::Verify, Opt(folder), Opt(), Opt(), refused(folder)},
      {"a device as the key", TlsDecision::Require, Opt(), Opt(path("sec1.crt")), Opt("/dev/null"),
       refused("/dev/null")},
  };
  for (const auto& c : cases) {
    // The call runs through the fifo helper, whose answer is empty if the call is still waiting. A
    // blocked read then shows up as a failed assertion instead of a hung test run.
    auto answer = fifo.answer_of([&] {
      auto r = build_tls_config(c.decision, c.ca, c.cert, c.key);
      return r ? std::string("built") : r.error();
    });
    ASSERT_TRUE(answer) << c.name << ": still waiting";
    EXPECT_EQ(*answer, c.error) << c.name;
  }
  // The MariaDB library reads its CA by name: it is refused before anything is dialled.
  auto answer = fifo.answer_of([&] {
    // The expected error is the file refusal, not a failed connection to this host and port, which
    // is how the case shows that the CA is checked before dialling.
    MySqlConnectOptions options;
    options.host = "127.0.0.1";
    options.port = 1;
    options.tls = mysql_tls("verify-ca", fifo.path());
    auto session = open_mysql_session(options, std::chrono::seconds(5));
    return session ? std::string("connected") : session.error();
  });
  ASSERT_TRUE(answer) << "MariaDB: still waiting";
  EXPECT_EQ(*answer, refused(fifo.path()));
}

// The three headers differ: sec1.key is an EC key in its own format, rsa1.key a traditional RSA
// key, and pkcs8.key the generic form. The last one goes with rsa1.crt because it is the same RSA
// key converted. With Require no root bundle is made.
TEST_F(TlsFiles, RecognisesThreeKeyFormats) {
  for (auto [cert, key] : {std::pair{"sec1.crt", "sec1.key"}, std::pair{"rsa1.crt", "rsa1.key"},
                           std::pair{"rsa1.crt", "pkcs8.key"}}) {
    auto r = build_tls_config(TlsDecision::Require, Opt(), Opt(path(cert)), Opt(path(key)));
    ASSERT_TRUE(r) << key << ": " << r.error();
    EXPECT_EQ((*r)->cert_path(), Opt(path(cert)));
    EXPECT_FALSE((*r)->root_bundle());
  }
}

// The bundle belongs to the configuration: it can be read while r lives, and its folder is gone
// once the inner block ends. The path is copied out first so that it can still be checked
// afterwards.
TEST_F(TlsFiles, VerifyBundlesTheCaFirstThenTheSystemRootsInAPrivateFile) {
  fs::path bundle;
  {
    auto r = build_tls_config(TlsDecision::Verify, Opt(path("ca.crt")), Opt(), Opt());
    ASSERT_TRUE(r) << r.error();
    ASSERT_TRUE((*r)->root_bundle());
    bundle = *(*r)->root_bundle();
    auto certs = tls::parse_certificates(*tls::read_file(bundle, "read"));
    ASSERT_TRUE(certs);
    auto ca = tls::parse_certificates(text_of("ca.crt"));
    // More than one certificate means that system roots were added after the CA, so the machine
    // running this needs some installed.
    ASSERT_GT(certs->size(), 1u);
    EXPECT_EQ(X509_cmp(certs->front().get(), ca->front().get()), 0);
    // The mask leaves out bits such as setgid, which a folder may inherit, and compares only the
    // read, write and execute bits.
    EXPECT_EQ(fs::status(bundle.parent_path()).permissions() & fs::perms::all,
              fs::perms::owner_all);
  }
  EXPECT_FALSE(fs::exists(bundle.parent_path()));
}

}  // namespace
}  // namespace marovent::db
