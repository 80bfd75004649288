/*
 * Loads a client's certificate chain and private key from PEM files, stopping at the first failing
 * check.
 */
#include <fmt/format.h>

#include "drivers/common/error_text.hpp"
#include "drivers/tls/tls.hpp"

namespace marovent::db {

Result<ClientIdentity> load_client_identity(const std::string& cert_path,
                                            const std::string& key_path) {
  auto key_file = tls::read_file(key_path, "read key");
  if (!key_file) return fail(std::move(key_file.error()));
  // The whole file is searched, so an encrypted block refuses it even after a usable key.
  if (valid_utf8(*key_file).find("ENCRYPTED PRIVATE KEY") != std::string::npos)
    return fail("encrypted client keys are not supported in v1; use an unencrypted PEM key");

  auto cert_file = tls::read_file(cert_path, "read cert");
  if (!cert_file) return fail(std::move(cert_file.error()));
  auto chain = tls::parse_certificates(*cert_file);
  if (!chain) return fail(fmt::format("parse cert: {}", chain.error()));
  // A file holding only other kinds of block parses without error into an empty chain.
  if (chain->empty()) return fail("no client certificates parsed");

  auto key = tls::parse_first_private_key(*key_file);
  if (!key) return fail(fmt::format("parse key: {}", key.error()));
  // A null key inside a successful result means that no block had a known key label.
  if (!*key) return fail("no private key parsed");
  return ClientIdentity{std::move(*chain), std::move(*key)};
}

}  // namespace marovent::db
