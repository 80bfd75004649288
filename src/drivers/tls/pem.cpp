/*
 * Reads certificates and keys from PEM text with OpenSSL and writes certificates back. Both
 * parsers pull blocks one at a time through next_block, choose by label and decode the bytes into
 * owning pointers. Failures take their text from OpenSSL's per-thread error queue, so it must be
 * read before other OpenSSL calls disturb it.
 */
#include "drivers/tls/pem.hpp"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/pem.h>

#include <cstring>
#include <optional>

#include <fmt/format.h>

#include "util/regular_file.hpp"

namespace marovent::db::tls {
namespace {

struct BioFree {
  void operator()(BIO* b) const { BIO_free(b); }
};
using BioPtr = std::unique_ptr<BIO, BioFree>;

BioPtr memory_bio(std::string_view data) {
  // The BIO reads the caller's bytes without copying them, so they must outlive it.
  return BioPtr(BIO_new_mem_buf(data.data(), static_cast<int>(data.size())));
}

// One PEM block as read: its label and decoded bytes.
struct Block {
  std::string name;
  std::vector<unsigned char> der;
};

// Reads the next block; nothing at the end of the input; an error for a malformed block.
Result<std::optional<Block>> next_block(BIO* bio) {
  char* name = nullptr;
  char* header = nullptr;
  unsigned char* data = nullptr;
  long len = 0;
  // An error left by an earlier call could otherwise be taken for the outcome of this read.
  ERR_clear_error();
  if (PEM_read_bio(bio, &name, &header, &data, &len) != 1) {
    // The end of input is also reported as a failure, told apart by its "no start line" reason.
    // Peeking leaves the error queued for openssl_error_text().
    unsigned long err = ERR_peek_last_error();
    if (ERR_GET_LIB(err) == ERR_LIB_PEM && ERR_GET_REASON(err) == PEM_R_NO_START_LINE) {
      ERR_clear_error();
      return std::optional<Block>();
    }
    return fail(openssl_error_text());
  }
  // The block copies the label and bytes, so OpenSSL's buffers can be freed below.
  Block block{name, std::vector<unsigned char>(data, data + len)};
  OPENSSL_free(name);
  OPENSSL_free(header);
  OPENSSL_free(data);
  return std::optional<Block>(std::move(block));
}

}  // namespace

std::string openssl_error_text() {
  unsigned long err = ERR_get_error();
  // With errors A, B and C queued, the loop ends with C, the latest, and an empty queue.
  unsigned long last = err;
  while (unsigned long more = ERR_get_error()) last = more;
  if (!last) return "unknown TLS library error";
  char buf[256];
  ERR_error_string_n(last, buf, sizeof buf);
  return buf;
}

Result<std::vector<X509Ptr>> parse_certificates(std::string_view pem) {
  auto bio = memory_bio(pem);
  std::vector<X509Ptr> out;
  for (;;) {
    auto block = next_block(bio.get());
    if (!block) return fail(block.error());
    if (!*block) return out;
    // Only the exact label counts: a "TRUSTED CERTIFICATE" block is passed over.
    if ((*block)->name != "CERTIFICATE") continue;
    // The decoder advances the pointer it is given, hence a separate variable.
    const unsigned char* p = (*block)->der.data();
    X509Ptr cert(d2i_X509(nullptr, &p, static_cast<long>((*block)->der.size())));
    if (!cert) return fail(openssl_error_text());
    out.push_back(std::move(cert));
  }
}

Result<PkeyPtr> parse_first_private_key(std::string_view pem) {
  auto bio = memory_bio(pem);
  for (;;) {
    auto block = next_block(bio.get());
    if (!block) return fail(block.error());
    if (!*block) return PkeyPtr();
    const auto& name = (*block)->name;
    int type;
    if (name == "RSA PRIVATE KEY")
      type = EVP_PKEY_RSA;
    else if (name == "EC PRIVATE KEY")
      type = EVP_PKEY_EC;
    else if (name == "PRIVATE KEY")
      type = EVP_PKEY_NONE;
    else
      continue;
    const unsigned char* p = (*block)->der.data();
    long len = static_cast<long>((*block)->der.size());
    // The "PRIVATE KEY" label names no algorithm, so EVP_PKEY_NONE selects the decoder that finds
    // it in the data; the other two labels fix the type.
    PkeyPtr key(type == EVP_PKEY_NONE ? d2i_AutoPrivateKey(nullptr, &p, len)
                                      : d2i_PrivateKey(type, nullptr, &p, len));
    if (!key) return fail(openssl_error_text());
    return key;
  }
}

std::string to_pem(const std::vector<X509*>& certs) {
  BioPtr bio(BIO_new(BIO_s_mem()));
  for (X509* c : certs) PEM_write_bio_X509(bio.get(), c);
  char* data = nullptr;
  // The pointer leads into the BIO's own memory, so the text is copied out before the BIO is
  // freed.
  long len = BIO_get_mem_data(bio.get(), &data);
  return std::string(data, static_cast<std::size_t>(len));
}

Result<std::string> read_file(const std::string& path, std::string_view what) {
  auto text = read_regular_file(path);
  if (text) return std::move(*text);
  // Code 0 means that no system call failed but the path names something other than a regular
  // file.
  if (text.error().code == 0) return fail(wrong_kind_text(path));
  return fail(fmt::format("{}: {}", what, std::strerror(text.error().code)));
}

}  // namespace marovent::db::tls
