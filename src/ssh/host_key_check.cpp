/*
 * Decides whether a login may go on after the handshake, by having libssh look the server's key up
 * in the session's known-hosts file. Only a match passes; every other state becomes an error text.
 * For an unknown or changed key that text carries the key's type and SHA256 fingerprint, which are
 * read from the session, so the session must already be connected. Nothing here adds a key to the
 * file.
 */
#include "ssh/host_key_check.hpp"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include <fmt/format.h>

#include "ssh/libssh_handles.hpp"

namespace marovent::ssh {

namespace {

std::string home_directory() {
  if (const char* home = std::getenv("HOME"); home && *home) return home;
  std::vector<char> buf(16384);
  passwd pw{};
  passwd* found = nullptr;
  // A return of 0 with `found` still null means the user has no passwd entry, so both are tested.
  // The entry's strings live in `buf`, which is why the path is copied into the result.
  if (::getpwuid_r(::getuid(), &pw, buf.data(), buf.size(), &found) == 0 && found)
    return found->pw_dir;
  return "";
}

// "ssh-ed25519 SHA256:..." for the key the server presented.
Result<std::string> presented_key(ssh_session session) {
  ssh_key raw = nullptr;
  if (ssh_get_server_publickey(session, &raw) != SSH_OK)
    return fail(fmt::format("ssh host key: {}", session_error(session)));
  KeyPtr key(raw);
  unsigned char* hash = nullptr;
  size_t hash_len = 0;
  if (ssh_get_publickey_hash(key.get(), SSH_PUBLICKEY_HASH_SHA256, &hash, &hash_len) != 0)
    return fail("ssh host key: cannot compute the fingerprint of the server's key");
  char* fingerprint = ssh_get_fingerprint_hash(SSH_PUBLICKEY_HASH_SHA256, hash, hash_len);
  ssh_clean_pubkey_hash(&hash);
  std::string text = fmt::format("{} {}", ssh_key_type_to_char(ssh_key_type(key.get())),
                                 fingerprint ? fingerprint : "?");
  ssh_string_free_char(fingerprint);
  return text;
}

// How known_hosts names a host: a port other than 22 goes with the host in brackets.
std::string known_hosts_name(const std::string& host, std::uint16_t port) {
  // Host db.lan with port 2222 gives "[db.lan]:2222", with port 22 plain "db.lan"; ssh-keygen -R
  // finds the entry only under this form.
  return port == 22 ? host : fmt::format("[{}]:{}", host, port);
}

}  // namespace

std::string user_known_hosts_path() {
  return home_directory() + "/.ssh/known_hosts";
}

Result<void> check_host_key(ssh_session session, const std::string& host, std::uint16_t port) {
  enum ssh_known_hosts_e state = ssh_session_is_known_server(session);
  if (state == SSH_KNOWN_HOSTS_OK) return {};
  if (state == SSH_KNOWN_HOSTS_ERROR)
    return fail(fmt::format("ssh host key: {}", session_error(session)));

  auto key = presented_key(session);
  if (!key) return fail(key.error());
  if (state == SSH_KNOWN_HOSTS_UNKNOWN || state == SSH_KNOWN_HOSTS_NOT_FOUND) {
    return fail(fmt::format(
        "ssh host key: {}:{} is not a known host ({}). To trust it, check the fingerprint and "
        "connect once with: ssh -p {} {}",
        host, port, *key, port, host));
  }
  // Left over are a changed key and a host known only by a key of another type; both are refused.
  return fail(fmt::format(
      "ssh host key: the key of {}:{} has changed (now {}) and does not match ~/.ssh/known_hosts."
      " If that is expected, run ssh-keygen -R \"{}\", then connect once with: ssh -p {} {}",
      host, port, *key, known_hosts_name(host, port), port, host));
}

}  // namespace marovent::ssh
