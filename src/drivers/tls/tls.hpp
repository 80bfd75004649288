#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "drivers/tls/pem.hpp"
#include "util/regular_file.hpp"
#include "util/result.hpp"

namespace marovent::db {

// Whether and how a PostgreSQL connection uses TLS. The values are those kept in cancel data.
enum class TlsDecision { Disable = 0, Require = 1, Verify = 2 };

// Exact, case-sensitive: "require" -> Require; "verify-ca" and "verify-full" -> Verify (both
// check the name); anything else, absent included, -> Disable.
TlsDecision pg_tls_decision(const std::optional<std::string>& ssl_mode);

// What a PostgreSQL connection with TLS is given: every file checked with OpenSSL beforehand,
// so that the driver meets no surprise, and nothing left for it to look up by itself.
class TlsConfig {
 public:
  ~TlsConfig();
  TlsConfig(const TlsConfig&) = delete;
  TlsConfig& operator=(const TlsConfig&) = delete;

  TlsDecision decision() const { return decision_; }
  // For Verify: a private file with the CA file's certificates followed by the system's roots.
  const std::optional<std::filesystem::path>& root_bundle() const { return root_bundle_; }
  // The client identity's files, when there is one.
  const std::optional<std::string>& cert_path() const { return cert_path_; }
  const std::optional<std::string>& key_path() const { return key_path_; }

 private:
  friend Result<std::shared_ptr<const TlsConfig>> build_tls_config(
      TlsDecision, const std::optional<std::string>&, const std::optional<std::string>&,
      const std::optional<std::string>&);
  TlsConfig() = default;

  TlsDecision decision_ = TlsDecision::Disable;
  std::optional<std::filesystem::path> root_bundle_;
  std::optional<std::filesystem::path> private_dir_;
  std::optional<std::string> cert_path_;
  std::optional<std::string> key_path_;
};

// Null for Disable (no path is looked at); otherwise a shared configuration, or the message of
// the first failing check. Reads the files anew on every call.
Result<std::shared_ptr<const TlsConfig>> build_tls_config(
    TlsDecision decision, const std::optional<std::string>& ca_path,
    const std::optional<std::string>& cert_path, const std::optional<std::string>& key_path);

// A client certificate chain (in file order) and its private key.
struct ClientIdentity {
  std::vector<tls::X509Ptr> chain;
  tls::PkeyPtr key;
};

// Reads the key file first: an encrypted key is refused before the certificate file is read.
Result<ClientIdentity> load_client_identity(const std::string& cert_path,
                                            const std::string& key_path);

// TLS for MySQL/MariaDB connections.
enum class MySqlTlsMode { Disabled, Required, VerifyCa, VerifyFull };

struct MySqlTls {
  MySqlTlsMode mode = MySqlTlsMode::Disabled;
  std::optional<std::string> ca_file;  // only for the verify modes
  // The configured host, whose name verify-full checks; empty: the dialled host.
  std::string server_name;
};

MySqlTls mysql_tls(const std::optional<std::string>& ssl_mode,
                   const std::optional<std::string>& ca_path);

// The CA file, opened and checked, for a library or a tool that opens it by name: `tls.ca_file`
// then names the held file (/dev/fd/{n}) for as long as it is kept. A path that names no regular
// file fails at once with `cannot read "{path}": not a regular file` (a pipe would otherwise
// hold the connect for ever); one that cannot be opened is left as it is, for the library or the
// tool to say why.
Result<std::optional<HeldFile>> hold_ca_file(MySqlTls& tls);

}  // namespace marovent::db
