/*
 * Reads the ports and SSH settings out of a DbConfig and writes the record as JSON. Both ports go
 * through checked_port(), so they share one range and differ in fallback and message.
 */
#include "models/db_config.hpp"

namespace marovent {
namespace {

Result<std::uint16_t> checked_port(std::optional<std::int64_t> port, std::uint16_t fallback,
                                   const char* range_text) {
  if (!port) return fallback;
  // Checked before the cast, which would turn 70968 into 5432.
  if (*port < 1 || *port > 65535) return fail(range_text);
  return static_cast<std::uint16_t>(*port);
}

template <class M>
Json value_json(const M& v) {
  if constexpr (std::is_same_v<M, std::string>)
    return v;
  else
    return v ? Json(*v) : Json();
}

}  // namespace

Json DbConfig::to_json() const {
  Json out = Json::object();
  // Walks the list in fields(), so a member added there is written here too.
  std::apply(
      [&](const auto&... f) { ((out[std::string(f.name)] = value_json(this->*(f.member))), ...); },
      fields().fields);
  return out;
}

Result<std::uint16_t> DbConfig::port_or(std::uint16_t fallback) const {
  return checked_port(port, fallback, kPortRangeText);
}

Result<std::optional<SshConfig>> DbConfig::ssh_config() const {
  // Without a host the SSH port is not looked at, so a bad one causes no failure.
  if (!ssh_host || ssh_host->empty()) return std::optional<SshConfig>();
  auto p = checked_port(ssh_port, 22, kSshPortRangeText);
  if (!p) return fail(p.error());
  SshConfig ssh;
  ssh.host = *ssh_host;
  ssh.port = *p;
  ssh.user = ssh_user.value_or("");
  ssh.auth_method = ssh_auth_method.value_or("password");
  ssh.password = ssh_password;
  ssh.private_key_path = ssh_private_key_path;
  ssh.passphrase = ssh_passphrase;
  return std::optional<SshConfig>(std::move(ssh));
}

}  // namespace marovent
