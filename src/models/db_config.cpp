#include "models/db_config.hpp"

#include <fmt/format.h>

#include <array>
#include <string_view>
#include <variant>

#include "lib/command_args.hpp"

namespace marovent {
namespace {

// Each field once: its wire name and where it lives in the record.
template <class M>
struct Field {
  std::string_view name;
  M DbConfig::*member;
};

using TextField = Field<std::string>;
using OptTextField = Field<std::optional<std::string>>;
using OptIntField = Field<std::optional<std::int64_t>>;
using AnyField = std::variant<TextField, OptTextField, OptIntField>;

const std::array<AnyField, DbConfig::kFieldCount>& fields() {
  static const std::array<AnyField, DbConfig::kFieldCount> all{
      TextField{"db_type", &DbConfig::db_type},
      TextField{"host", &DbConfig::host},
      OptIntField{"port", &DbConfig::port},
      OptTextField{"username", &DbConfig::username},
      OptTextField{"password", &DbConfig::password},
      OptTextField{"database", &DbConfig::database},
      OptTextField{"ssl_mode", &DbConfig::ssl_mode},
      OptTextField{"ssl_ca_path", &DbConfig::ssl_ca_path},
      OptTextField{"ssl_cert_path", &DbConfig::ssl_cert_path},
      OptTextField{"ssl_key_path", &DbConfig::ssl_key_path},
      OptTextField{"ssh_host", &DbConfig::ssh_host},
      OptIntField{"ssh_port", &DbConfig::ssh_port},
      OptTextField{"ssh_user", &DbConfig::ssh_user},
      OptTextField{"ssh_auth_method", &DbConfig::ssh_auth_method},
      OptTextField{"ssh_password", &DbConfig::ssh_password},
      OptTextField{"ssh_private_key_path", &DbConfig::ssh_private_key_path},
      OptTextField{"ssh_passphrase", &DbConfig::ssh_passphrase},
  };
  return all;
}

std::string_view name_of(const AnyField& f) {
  return std::visit([](const auto& x) { return x.name; }, f);
}

// Stores one present value (null included) into its field.
Result<void> assign(DbConfig& out, const AnyField& field, const Json& v) {
  return std::visit(
      [&](const auto& f) -> Result<void> {
        using M = std::remove_cvref_t<decltype(out.*(f.member))>;
        if constexpr (std::is_same_v<M, std::string>) {
          auto r = ArgConverter<std::string>::convert(v);
          if (!r) return fail(r.error());
          out.*(f.member) = std::move(*r);
        } else {
          if (v.is_null()) return {};
          auto r = ArgConverter<typename M::value_type>::convert(v);
          if (!r) return fail(r.error());
          out.*(f.member) = std::move(*r);
        }
        return {};
      },
      field);
}

Result<DbConfig> read_object(const Json& obj) {
  DbConfig out;
  for (const auto& field : fields()) {
    auto name = name_of(field);
    auto it = obj.find(name);
    if (it == obj.end()) {
      if (std::holds_alternative<TextField>(field))
        return fail(fmt::format("missing field `{}`", name));
      continue;
    }
    if (auto r = assign(out, field, *it); !r) return fail(r.error());
  }
  return out;
}

Result<DbConfig> read_array(const Json& arr) {
  if (arr.size() != DbConfig::kFieldCount)
    return fail(
        fmt::format("invalid length {}, expected struct DbConfig with 17 elements", arr.size()));
  DbConfig out;
  for (std::size_t i = 0; i < DbConfig::kFieldCount; ++i)
    if (auto r = assign(out, fields()[i], arr[i]); !r) return fail(r.error());
  return out;
}

Result<std::uint16_t> checked_port(std::optional<std::int64_t> port, std::uint16_t fallback,
                                   const char* range_text) {
  if (!port) return fallback;
  if (*port < 1 || *port > 65535) return fail(range_text);
  return static_cast<std::uint16_t>(*port);
}

}  // namespace

Result<DbConfig> DbConfig::read(const Json& value) {
  if (value.is_object()) return read_object(value);
  if (value.is_array()) return read_array(value);
  return fail(invalid_type_text(value, "struct DbConfig"));
}

Json DbConfig::to_json() const {
  Json out = Json::object();
  for (const auto& field : fields()) {
    std::visit(
        [&](const auto& f) {
          const auto& v = this->*(f.member);
          using M = std::remove_cvref_t<decltype(v)>;
          if constexpr (std::is_same_v<M, std::string>)
            out[std::string(f.name)] = v;
          else
            out[std::string(f.name)] = v ? Json(*v) : Json();
        },
        field);
  }
  return out;
}

Result<std::uint16_t> DbConfig::port_or(std::uint16_t fallback) const {
  return checked_port(port, fallback, kPortRangeText);
}

Result<std::optional<SshConfig>> DbConfig::ssh_config() const {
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
