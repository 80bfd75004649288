#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "util/json.hpp"
#include "util/record_reader.hpp"
#include "util/result.hpp"

namespace marovent {

// The SSH part of the settings, as the tunnel backend takes it.
struct SshConfig {
  std::string host;  // never empty
  std::uint16_t port = 22;
  std::string user;
  std::string auth_method = "password";
  std::optional<std::string> password;
  std::optional<std::string> private_key_path;
  std::optional<std::string> passphrase;
};

// The settings with which the interface asks to open or test one live connection. Absent and
// JSON null both mean "not given", which stays distinct from an empty text; nothing is
// defaulted here: the users of a field decide what "not given" means.
struct DbConfig {
  std::string db_type;
  std::string host;
  std::optional<std::int64_t> port;
  std::optional<std::string> username;
  std::optional<std::string> password;
  std::optional<std::string> database;
  std::optional<std::string> ssl_mode;
  std::optional<std::string> ssl_ca_path;
  std::optional<std::string> ssl_cert_path;
  std::optional<std::string> ssl_key_path;
  std::optional<std::string> ssh_host;
  std::optional<std::int64_t> ssh_port;
  std::optional<std::string> ssh_user;
  std::optional<std::string> ssh_auth_method;
  std::optional<std::string> ssh_password;
  std::optional<std::string> ssh_private_key_path;
  std::optional<std::string> ssh_passphrase;

  static auto fields() {
    return record(
        "DbConfig", field("db_type", &DbConfig::db_type), field("host", &DbConfig::host),
        field("port", &DbConfig::port), field("username", &DbConfig::username),
        field("password", &DbConfig::password), field("database", &DbConfig::database),
        field("ssl_mode", &DbConfig::ssl_mode), field("ssl_ca_path", &DbConfig::ssl_ca_path),
        field("ssl_cert_path", &DbConfig::ssl_cert_path),
        field("ssl_key_path", &DbConfig::ssl_key_path), field("ssh_host", &DbConfig::ssh_host),
        field("ssh_port", &DbConfig::ssh_port), field("ssh_user", &DbConfig::ssh_user),
        field("ssh_auth_method", &DbConfig::ssh_auth_method),
        field("ssh_password", &DbConfig::ssh_password),
        field("ssh_private_key_path", &DbConfig::ssh_private_key_path),
        field("ssh_passphrase", &DbConfig::ssh_passphrase));
  }
  // From an object (unknown keys ignored) or an array of the 17 values in field order.
  static Result<DbConfig> read(const Json& value) { return read_json<DbConfig>(value); }
  Json to_json() const;

  // The server port, or `fallback` when not given. A value outside 1..65535 is refused rather
  // than cut to 16 bits, which would dial some other port.
  Result<std::uint16_t> port_or(std::uint16_t fallback) const;

  // The tunnel settings, or nothing when `ssh_host` is absent or empty. Fails only on an SSH
  // port outside 1..65535.
  Result<std::optional<SshConfig>> ssh_config() const;
};

inline constexpr const char* kPortRangeText = "port must be an integer between 1 and 65535";
inline constexpr const char* kSshPortRangeText = "ssh_port must be an integer between 1 and 65535";

}  // namespace marovent
