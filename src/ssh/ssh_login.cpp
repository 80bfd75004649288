/*
 * Turns a login request into an authenticated libssh session running over a TCP socket opened
 * here. A private key is loaded first, then the server is dialled, the socket is handed to libssh,
 * and the handshake, host key check and authentication follow in that order. Each step returns
 * early with its own message, and the session and socket made so far are dropped with it.
 */
#include "ssh/ssh_login.hpp"

#include <fmt/format.h>

#include "ssh/host_key_check.hpp"
#include "util/net.hpp"
#include "util/regular_file.hpp"

namespace marovent::ssh {

namespace {

const std::string kTimedOut = fmt::format("timed out after {} seconds", kLoginStepLimit.count());

Result<void> set_options(ssh_session s, const LoginRequest& r, int fd) {
  bool no = false;
  // libssh reads these options through untyped pointers and expects unsigned int, long and
  // socket_t behind them, so the values are copied into locals of those types; the address of a
  // narrower field would make it read past the field.
  unsigned int port = r.port;
  long seconds = kLoginStepLimit.count();
  socket_t sock = fd;
  std::string known_hosts = user_known_hosts_path();
  // The user's own ssh config is not applied: it could send the tunnel elsewhere.
  if (ssh_options_set(s, SSH_OPTIONS_PROCESS_CONFIG, &no) < 0 ||
      ssh_options_set(s, SSH_OPTIONS_HOST, r.host.c_str()) < 0 ||
      ssh_options_set(s, SSH_OPTIONS_PORT, &port) < 0 ||
      ssh_options_set(s, SSH_OPTIONS_USER, r.user.c_str()) < 0 ||
      ssh_options_set(s, SSH_OPTIONS_TIMEOUT, &seconds) < 0 ||
      ssh_options_set(s, SSH_OPTIONS_COMPRESSION, "no") < 0 ||
      ssh_options_set(s, SSH_OPTIONS_KNOWNHOSTS, known_hosts.c_str()) < 0 ||
      ssh_options_set(s, SSH_OPTIONS_FD, &sock) < 0)
    return fail(fmt::format("ssh session: {}", session_error(s)));
  return {};
}

// The reply of one authentication attempt, as this step's message when it failed outright.
Result<bool> auth_outcome(ssh_session s, int rc, const char* step) {
  switch (rc) {
    case SSH_AUTH_SUCCESS:
      return true;
    // The server accepted this method but wants a further one. No second method is tried, so
    // `log_in` turns the false into a failed login.
    case SSH_AUTH_PARTIAL:
      return false;
    case SSH_AUTH_AGAIN:
      return fail(fmt::format("{}: {}", step, kTimedOut));
    default:
      return fail(fmt::format("{}: {}", step, session_error(s)));
  }
}

// The private key, read once from a regular file (a pipe or a device in its place is refused at
// once, before any connection is made) and imported from that text.
Result<KeyPtr> load_private_key(const std::string& path,
                                const std::optional<std::string>& passphrase) {
  auto text = read_regular_file(path);
  // Code 0 means there is no system error to report, so the text names the wrong kind of file
  // instead.
  if (!text && text.error().code == 0) return fail(wrong_kind_text(path));
  if (!text)
    return fail(fmt::format("ssh key auth: cannot read {}: {}", path,
                            net::os_error_text(text.error().code)));
  ssh_key raw = nullptr;
  const char* secret = passphrase ? passphrase->c_str() : nullptr;
  if (ssh_pki_import_privkey_base64(text->c_str(), secret, nullptr, nullptr, &raw) != SSH_OK)
    return fail(fmt::format(
        "ssh key auth: cannot load the private key {} (wrong passphrase or not a key file)", path));
  return KeyPtr(raw);
}

// Any method other than "key" is treated as password authentication, and a missing password is
// sent as an empty one. The null user name makes libssh use the one set in `set_options`.
Result<bool> authenticate(ssh_session s, const LoginRequest& r, const KeyPtr& key) {
  if (r.auth_method == "key")
    return auth_outcome(s, ssh_userauth_publickey(s, nullptr, key.get()), "ssh key auth");
  std::string password = r.password.value_or("");
  return auth_outcome(s, ssh_userauth_password(s, nullptr, password.c_str()), "ssh password auth");
}

}  // namespace

Result<SessionWithSocket> log_in(const LoginRequest& r) {
  ensure_libssh_ready();
  KeyPtr key;
  if (r.auth_method == "key") {
    if (!r.private_key_path) return fail("private_key_path required for key auth");
    auto loaded = load_private_key(*r.private_key_path, r.passphrase);
    if (!loaded) return fail(loaded.error());
    key = std::move(*loaded);
  }
  // The limit covers the TCP connect alone. libssh gets the same number as its own timeout, so a
  // whole login can take longer than one limit.
  auto stream = net::connect_tcp(r.host, r.port, kLoginStepLimit);
  if (!stream) return fail(fmt::format("connect ssh host: {}", stream.error()));

  SessionWithSocket out{std::move(*stream), SessionPtr(ssh_new())};
  ssh_session session = out.session.get();
  if (!session) return fail("ssh session: cannot create an SSH session");
  if (auto set = set_options(session, r, out.socket.get()); !set) return fail(set.error());

  // The session is still in libssh's default blocking mode, so SSH_OK means the handshake is
  // complete; `SharedSession` switches to non-blocking later.
  if (ssh_connect(session) != SSH_OK)
    return fail(fmt::format("ssh handshake: {}", session_error(session)));
  // This has to stay between handshake and authentication: the key is known only after the first,
  // and the second would send the password to a server not yet checked.
  if (auto known = check_host_key(session, r.host, r.port); !known) return fail(known.error());

  auto authenticated = authenticate(session, r, key);
  if (!authenticated) return fail(authenticated.error());
  if (!*authenticated) return fail("SSH authentication failed");
  return out;
}

}  // namespace marovent::ssh
