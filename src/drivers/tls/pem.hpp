#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <openssl/evp.h>
#include <openssl/x509.h>

#include "util/result.hpp"

namespace marovent::db::tls {

struct X509Free {
  void operator()(X509* x) const { X509_free(x); }
};
struct PkeyFree {
  void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
using X509Ptr = std::unique_ptr<X509, X509Free>;
using PkeyPtr = std::unique_ptr<EVP_PKEY, PkeyFree>;

// The text of the most recent OpenSSL error of this thread, the queue emptied.
std::string openssl_error_text();

// Every PEM "CERTIFICATE" block of `pem`, in order; other blocks and text between blocks are
// skipped. A malformed block fails with OpenSSL's text.
Result<std::vector<X509Ptr>> parse_certificates(std::string_view pem);

// The first private key of `pem` (PKCS#1 RSA, PKCS#8 or SEC1 EC), or null when there is none.
// A malformed key block fails with OpenSSL's text.
Result<PkeyPtr> parse_first_private_key(std::string_view pem);

// The certificates as PEM text, in order.
std::string to_pem(const std::vector<X509*>& certs);

// The whole file. A path that names no regular file (a pipe, a device, a folder) fails at once
// with `cannot read "{path}": not a regular file`, checked on the open descriptor; any other
// failure with `{what}: ` and the operating system's error text.
Result<std::string> read_file(const std::string& path, std::string_view what);

}  // namespace marovent::db::tls
