#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "util/json.hpp"
#include "util/record_reader.hpp"
#include "util/result.hpp"

namespace marovent {

// A saved connection as stored in the catalog and sent to the page. Its secrets are never part
// of it: they live in the password store.
struct Connection {
  std::string id;
  std::string name;
  std::string db_type;
  std::string host;
  std::optional<std::int64_t> port;
  std::optional<std::string> username;
  std::optional<std::string> database;
  std::optional<std::string> folder_id;
  std::optional<std::string> keychain_ref;
  std::optional<std::string> environment;
  bool favorite = false;
  std::optional<std::string> ssh_host;
  std::optional<std::int64_t> ssh_port;
  std::optional<std::string> ssh_user;
  std::optional<std::string> ssh_auth_method;
  std::optional<std::string> ssh_private_key_path;
  std::optional<std::string> ssl_mode;
  std::optional<std::string> ssl_ca_path;
  std::optional<std::string> ssl_cert_path;
  std::optional<std::string> ssl_key_path;
  std::vector<std::string> tag_ids;
  bool use_keychain = true;
  std::string created_at;
  std::string updated_at;
};

// Every field, in the record's order; absent values as null.
Json to_json(const Connection& connection);

// A saved connection as the connection form sends it. The three secrets may come along; the
// catalog never keeps them.
struct ConnectionInput {
  std::string name;
  std::string db_type;
  std::string host;
  std::optional<std::int64_t> port;
  std::optional<std::string> username;
  std::optional<std::string> folder_id;
  std::vector<std::string> tag_ids;
  std::optional<std::string> password;
  std::optional<std::string> database;
  std::optional<std::string> environment;
  std::optional<std::string> ssh_host;
  std::optional<std::int64_t> ssh_port;
  std::optional<std::string> ssh_user;
  std::optional<std::string> ssh_auth_method;
  std::optional<std::string> ssh_private_key_path;
  std::optional<std::string> ssh_password;
  std::optional<std::string> ssh_passphrase;
  std::optional<std::string> ssl_mode;
  std::optional<std::string> ssl_ca_path;
  std::optional<std::string> ssl_cert_path;
  std::optional<std::string> ssl_key_path;
  bool use_keychain = true;  // absent: true; null is refused

  static auto fields() {
    using C = ConnectionInput;
    return record("ConnectionInput", field("name", &C::name), field("db_type", &C::db_type),
                  field("host", &C::host), field("port", &C::port), field("username", &C::username),
                  field("folder_id", &C::folder_id), field("tag_ids", &C::tag_ids),
                  field("password", &C::password), field("database", &C::database),
                  field("environment", &C::environment), field("ssh_host", &C::ssh_host),
                  field("ssh_port", &C::ssh_port), field("ssh_user", &C::ssh_user),
                  field("ssh_auth_method", &C::ssh_auth_method),
                  field("ssh_private_key_path", &C::ssh_private_key_path),
                  field("ssh_password", &C::ssh_password),
                  field("ssh_passphrase", &C::ssh_passphrase), field("ssl_mode", &C::ssl_mode),
                  field("ssl_ca_path", &C::ssl_ca_path), field("ssl_cert_path", &C::ssl_cert_path),
                  field("ssl_key_path", &C::ssl_key_path),
                  field("use_keychain", &C::use_keychain).may_be_absent());
  }
  static Result<ConnectionInput> read(const Json& value) {
    return read_json<ConnectionInput>(value);
  }
};

// The form's rules, in order; the first one broken gives the message.
Result<void> validate(const ConnectionInput& input);

}  // namespace marovent
