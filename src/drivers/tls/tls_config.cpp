/*
 * Turns a connection's ssl_mode and certificate paths into TLS settings. pg_tls_decision reduces
 * the mode to a decision; build_tls_config then checks the client identity, gathers the trusted
 * roots when verifying, and writes them as one PEM bundle to a private temporary folder that the
 * returned config owns. mysql_tls maps the same mode names to a mode and CA path without building
 * a bundle, and hold_ca_file may then swap that path for the one an opened HeldFile gives.
 */
#include <fcntl.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>
#include <unistd.h>

#include <fmt/format.h>
#include <cstdlib>
#include <system_error>

#include "drivers/tls/tls.hpp"

namespace marovent::db {
namespace {

struct StoreFree {
  void operator()(X509_STORE* s) const { X509_STORE_free(s); }
};

// The system's trusted roots: the file OpenSSL uses by default (SSL_CERT_FILE may name another).
Result<std::vector<X509*>> system_roots(std::unique_ptr<X509_STORE, StoreFree>& store) {
  const char* env = std::getenv(X509_get_default_cert_file_env());
  // A variable that is set but empty counts as unset.
  const char* file = env && *env ? env : X509_get_default_cert_file();
  store.reset(X509_STORE_new());
  if (!X509_STORE_load_file(store.get(), file))
    return fail(fmt::format("native certs: {}: {}", file, tls::openssl_error_text()));
  // These pointers are borrowed, as get0 takes no reference, so the caller's `store` must outlive
  // the returned vector.
  std::vector<X509*> out;
  STACK_OF(X509_OBJECT)* objects = X509_STORE_get0_objects(store.get());
  // A store can also hold CRLs, for which X509_OBJECT_get0_X509 returns null.
  for (int i = 0; i < sk_X509_OBJECT_num(objects); ++i)
    if (X509* c = X509_OBJECT_get0_X509(sk_X509_OBJECT_value(objects, i))) out.push_back(c);
  return out;
}

// Writes `pem` to a new file in a new folder that only this user may enter.
Result<std::pair<std::filesystem::path, std::filesystem::path>> write_private(
    const std::string& pem) {
  // mkdtemp replaces the X's in place and makes the folder with mode 0700.
  std::string tmpl = (std::filesystem::temp_directory_path() / "marovent-tls.XXXXXX").string();
  if (!mkdtemp(tmpl.data()))
    return fail(fmt::format("native certs: {}", std::generic_category().message(errno)));
  std::filesystem::path dir = tmpl;
  auto file = dir / "roots.pem";
  int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  bool ok = fd >= 0 && ::write(fd, pem.data(), pem.size()) == static_cast<ssize_t>(pem.size());
  if (fd >= 0) ::close(fd);
  // No TlsConfig owns the folder yet, so a failure has to remove it here.
  if (!ok) {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    return fail(fmt::format("native certs: {}", std::generic_category().message(errno)));
  }
  return std::pair{dir, file};
}

// Step 3 of the checks: the CA file's certificates, then the system's, as one PEM bundle.
Result<std::string> verify_roots(const std::optional<std::string>& ca_path) {
  if (!ca_path) return fail("ssl_ca_path is required for verify-ca / verify-full");
  auto ca_file = tls::read_file(*ca_path, fmt::format("failed to read CA file {}", *ca_path));
  if (!ca_file) return fail(std::move(ca_file.error()));
  auto ca_certs = tls::parse_certificates(*ca_file);
  if (!ca_certs) return fail(fmt::format("parse CA: {}", ca_certs.error()));
  std::vector<X509*> roots;
  for (auto& c : *ca_certs) roots.push_back(c.get());
  // Tested before the system's roots are added, which would otherwise hide a CA file without
  // certificates.
  if (roots.empty()) return fail("no usable CA certificates found");
  std::unique_ptr<X509_STORE, StoreFree> store;
  auto system = system_roots(store);
  if (!system) return fail(system.error());
  roots.insert(roots.end(), system->begin(), system->end());
  return tls::to_pem(roots);
}

}  // namespace

// An unset or unlisted mode, such as "prefer", gives Disable. The decision does not tell verify-ca
// from verify-full.
TlsDecision pg_tls_decision(const std::optional<std::string>& ssl_mode) {
  if (!ssl_mode) return TlsDecision::Disable;
  if (*ssl_mode == "require") return TlsDecision::Require;
  if (*ssl_mode == "verify-ca" || *ssl_mode == "verify-full") return TlsDecision::Verify;
  return TlsDecision::Disable;
}

TlsConfig::~TlsConfig() {
  if (private_dir_) {
    // With an error_code, remove_all reports file system errors instead of throwing out of the
    // destructor.
    std::error_code ec;
    std::filesystem::remove_all(*private_dir_, ec);
  }
}

Result<std::shared_ptr<const TlsConfig>> build_tls_config(
    TlsDecision decision, const std::optional<std::string>& ca_path,
    const std::optional<std::string>& cert_path, const std::optional<std::string>& key_path) {
  // Success with a null pointer: no TLS, and none of the paths are looked at.
  if (decision == TlsDecision::Disable) return nullptr;

  std::optional<ClientIdentity> identity;
  // A certificate without its key, or the reverse, is refused even when the mode is only
  // "require".
  if (cert_path.has_value() != key_path.has_value())
    return fail("both ssl_cert_path and ssl_key_path must be set for client auth");
  if (cert_path) {
    auto loaded = load_client_identity(*cert_path, *key_path);
    if (!loaded) return fail(loaded.error());
    identity = std::move(*loaded);
  }

  std::optional<std::string> bundle;
  if (decision == TlsDecision::Verify) {
    auto roots = verify_roots(ca_path);
    if (!roots) return fail(roots.error());
    bundle = std::move(*roots);
  }

  // The key must belong to the chain's first certificate. The loaded identity serves only this
  // check, as the config keeps just the two paths.
  if (identity && X509_check_private_key(identity->chain.front().get(), identity->key.get()) != 1)
    return fail(fmt::format("client cert: {}", tls::openssl_error_text()));

  std::shared_ptr<TlsConfig> config(new TlsConfig());
  config->decision_ = decision;
  if (identity) {
    config->cert_path_ = cert_path;
    config->key_path_ = key_path;
  }
  if (bundle) {
    auto written = write_private(*bundle);
    if (!written) return fail(written.error());
    // From here the config's destructor removes the folder, so the bundle's path is good only
    // while someone holds the config.
    config->private_dir_ = written->first;
    config->root_bundle_ = written->second;
  }
  return std::shared_ptr<const TlsConfig>(std::move(config));
}

MySqlTls mysql_tls(const std::optional<std::string>& ssl_mode,
                   const std::optional<std::string>& ca_path) {
  // An unset optional equals no string, so a missing mode falls through to the default result.
  if (ssl_mode == "verify-ca") return {MySqlTlsMode::VerifyCa, ca_path, {}};
  if (ssl_mode == "verify-full") return {MySqlTlsMode::VerifyFull, ca_path, {}};
  if (ssl_mode == "require") return {MySqlTlsMode::Required, std::nullopt, {}};
  return {};
}

Result<std::optional<HeldFile>> hold_ca_file(MySqlTls& tls) {
  if (!tls.ca_file) return std::optional<HeldFile>();
  auto held = HeldFile::open(*tls.ca_file);
  // Code 0 marks a file of the wrong kind, which is an error; after other failures the path stays
  // as given and nothing is held.
  if (!held && held.error().code == 0) return fail(wrong_kind_text(*tls.ca_file));
  if (!held) return std::optional<HeldFile>();
  tls.ca_file = held->path();
  return std::optional<HeldFile>(std::move(*held));
}

}  // namespace marovent::db
