/*
 * Connects over TCP, speaks just enough of the MySQL protocol to switch the connection to TLS,
 * completes the handshake and returns the SHA-1 digest of the server's certificate as upper-case
 * hex. The order is fixed, all on one socket: read the plain greeting whole, send the plain TLS
 * request, then let OpenSSL take over. No login packet follows, so no user or password is needed.
 * A step that fails ends the probe with its own text, and the owning types release what was opened
 * so far.
 */
#include "drivers/mysql/tls_probe.hpp"

#include <cstdlib>

#include <netdb.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <fmt/format.h>
#include <array>
#include <memory>
#include <vector>

#include "drivers/tls/pem.hpp"

namespace marovent::db {
namespace {

constexpr std::uint32_t kClientProtocol41 = 0x200;
constexpr std::uint32_t kClientSsl = 0x800;
constexpr std::uint32_t kClientSecureConnection = 0x8000;
constexpr std::uint8_t kUtf8mb4GeneralCi = 45;

// Closes its descriptor when it leaves scope. Pass it by reference: a copy would close the same
// descriptor a second time.
struct Fd {
  int fd = -1;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};
struct SslCtxFree {
  void operator()(SSL_CTX* c) const { SSL_CTX_free(c); }
};
struct SslFree {
  void operator()(SSL* s) const { SSL_free(s); }
};

Result<void> dial(Fd& sock, const std::string& host, std::uint16_t port,
                  std::chrono::milliseconds timeout) {
  // The zeroed family admits both IPv4 and IPv6 addresses, which are tried below in the resolver's
  // order.
  addrinfo hints{};
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  std::string service = std::to_string(port);
  if (int rc = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &found); rc != 0)
    return fail(fmt::format("TLS check: cannot resolve {}: {}", host, gai_strerror(rc)));
  std::unique_ptr<addrinfo, decltype(&freeaddrinfo)> guard(found, freeaddrinfo);
  // 2500 ms becomes 2 s and 500000 µs. The limit holds for each socket call alone, so several
  // addresses or slow reads can add up to more, and zero means no limit.
  timeval tv{static_cast<time_t>(timeout.count() / 1000),
             static_cast<suseconds_t>(timeout.count() % 1000 * 1000)};
  for (addrinfo* a = found; a; a = a->ai_next) {
    Fd s{::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol)};
    if (s.fd < 0) continue;
    // On Linux the send limit also bounds connect().
    ::setsockopt(s.fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    ::setsockopt(s.fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
    if (::connect(s.fd, a->ai_addr, a->ai_addrlen) == 0) {
      // The caller's Fd takes the descriptor and `s` is left with -1, so its destructor does not
      // close the live connection.
      std::swap(sock.fd, s.fd);
      return {};
    }
  }
  return fail(fmt::format("TLS check: cannot connect to {}:{}", host, port));
}

bool read_exact(int fd, std::uint8_t* out, std::size_t n) {
  while (n > 0) {
    // A stream may deliver a packet in pieces, hence the loop. A closed peer (0) and an error or
    // time-out (-1) both count as failure.
    ssize_t got = ::recv(fd, out, n, 0);
    if (got <= 0) return false;
    out += got;
    n -= static_cast<std::size_t>(got);
  }
  return true;
}

// The server's first packet; fails unless it offers TLS.
Result<void> read_greeting(int fd) {
  std::array<std::uint8_t, 4> head{};
  if (!read_exact(fd, head.data(), head.size()))
    return fail("TLS check: the server sent no greeting");
  // The length is three bytes, low byte first: 4A 00 00 gives 74. The fourth header byte, the
  // sequence number, is not checked.
  std::size_t len = head[0] | head[1] << 8 | head[2] << 16;
  std::vector<std::uint8_t> body(len);
  if (len == 0 || !read_exact(fd, body.data(), len))
    return fail("TLS check: the server sent no greeting");
  if (body[0] == 0xff) {
    // Error packet: code, then (after an optional "#" and SQLSTATE) the message.
    std::size_t at = len > 3 && body[3] == '#' ? 9 : 3;
    std::string msg(body.begin() + std::min(at, len), body.end());
    return fail(fmt::format("TLS check: the server refused: {}", msg));
  }
  // Protocol version, NUL-terminated version text, thread id (4), scramble (8), filler (1),
  // then the low capability bytes.
  std::size_t at = 1;
  while (at < len && body[at] != 0) ++at;
  // `at` stands on the NUL here. With a six-character version text that is index 7, so the
  // capability bytes are at 21 and 22. Without a NUL `at` equals `len`, and the bounds check below
  // fails.
  at += 1 + 4 + 8 + 1;
  if (at + 2 > len) return fail("TLS check: the server's greeting is malformed");
  std::uint32_t caps = body[at] | body[at + 1] << 8;
  if (!(caps & kClientSsl)) return fail("TLS check: the server does not support TLS");
  return {};
}

Result<void> send_ssl_request(int fd) {
  std::array<std::uint8_t, 4 + 32> pkt{};
  pkt[0] = 32;  // payload length; sequence id 1 follows
  pkt[3] = 1;
  // Together 0x8A00, written low byte first as 00 8A 00 00.
  std::uint32_t caps = kClientProtocol41 | kClientSsl | kClientSecureConnection;
  std::uint32_t max_packet = 16 * 1024 * 1024;
  for (int i = 0; i < 4; ++i) {
    pkt[4 + i] = static_cast<std::uint8_t>(caps >> (8 * i));
    pkt[8 + i] = static_cast<std::uint8_t>(max_packet >> (8 * i));
  }
  pkt[12] = kUtf8mb4GeneralCi;  // then 23 zero bytes
  // MSG_NOSIGNAL turns a closed peer into an error return instead of a SIGPIPE that would end the
  // process. A partial send counts as failure.
  if (::send(fd, pkt.data(), pkt.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(pkt.size()))
    return fail("TLS check: cannot send the TLS request");
  return {};
}

// The name to check, as an IP address when it is one, else as a host name.
bool expect_name(SSL* ssl, const std::string& name) {
  X509_VERIFY_PARAM* param = SSL_get0_param(ssl);
  // For a host name the address parse fails as a matter of course. The mark drops the errors it
  // queued, so they cannot turn up in the text of a later failure.
  ERR_set_mark();
  bool ip = X509_VERIFY_PARAM_set1_ip_asc(param, name.c_str()) == 1;
  ERR_pop_to_mark();
  if (ip) return true;
  // The server name extension carries host names only, so an IP address has returned before this.
  SSL_set_tlsext_host_name(ssl, name.c_str());
  return SSL_set1_host(ssl, name.c_str()) == 1;
}

std::string hex(const unsigned char* p, unsigned n) {
  std::string out;
  for (unsigned i = 0; i < n; ++i) out += fmt::format("{:02X}", p[i]);
  return out;
}

}  // namespace

std::string mysql_system_roots_file() {
  const char* env = std::getenv(X509_get_default_cert_file_env());
  return env && *env ? env : X509_get_default_cert_file();
}

Result<std::string> probe_mysql_certificate(const std::string& dial_host, std::uint16_t port,
                                            const std::string& name, const std::string& ca_file,
                                            std::chrono::milliseconds timeout) {
  // Declared before the TLS objects, so it is destroyed after them: the session is freed while its
  // descriptor is still open. SSL_set_fd does not take ownership of the descriptor.
  Fd sock;
  if (auto r = dial(sock, dial_host, port, timeout); !r) return fail(r.error());
  if (auto r = read_greeting(sock.fd); !r) return fail(r.error());
  if (auto r = send_ssl_request(sock.fd); !r) return fail(r.error());

  std::unique_ptr<SSL_CTX, SslCtxFree> ctx(SSL_CTX_new(TLS_client_method()));
  if (!ctx) return fail(fmt::format("TLS check: {}", tls::openssl_error_text()));
  SSL_CTX_set_min_proto_version(ctx.get(), TLS1_2_VERSION);
  if (!ca_file.empty()) {
    if (SSL_CTX_load_verify_locations(ctx.get(), ca_file.c_str(), nullptr) != 1)
      return fail(fmt::format("TLS check: {}: {}", ca_file, tls::openssl_error_text()));
    // Without this a client handshake goes on whatever chain the server shows, which is how an
    // empty `ca_file` checks none.
    SSL_CTX_set_verify(ctx.get(), SSL_VERIFY_PEER, nullptr);
  }
  std::unique_ptr<SSL, SslFree> ssl(SSL_new(ctx.get()));
  if (!ssl || (!name.empty() && !expect_name(ssl.get(), name)) ||
      SSL_set_fd(ssl.get(), sock.fd) != 1)
    return fail(fmt::format("TLS check: {}", tls::openssl_error_text()));

  if (SSL_connect(ssl.get()) != 1) {
    // The verify result tells a rejected certificate from a protocol failure: X509_V_OK here means
    // the cause lies elsewhere, in the OpenSSL error queue.
    long verify = SSL_get_verify_result(ssl.get());
    if (verify == X509_V_ERR_HOSTNAME_MISMATCH || verify == X509_V_ERR_IP_ADDRESS_MISMATCH)
      return fail(fmt::format("TLS check: the server's certificate is not valid for {}", name));
    if (verify != X509_V_OK)
      return fail(fmt::format("TLS check: the server's certificate is not trusted: {}",
                              X509_verify_cert_error_string(verify)));
    return fail(fmt::format("TLS check: handshake failed: {}", tls::openssl_error_text()));
  }
  tls::X509Ptr cert(SSL_get1_peer_certificate(ssl.get()));
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned md_len = 0;
  if (!cert || X509_digest(cert.get(), EVP_sha1(), md, &md_len) != 1)
    return fail("TLS check: the server sent no certificate");
  SSL_shutdown(ssl.get());
  return hex(md, md_len);
}

}  // namespace marovent::db
