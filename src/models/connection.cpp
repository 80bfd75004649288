/*
 * Writes a saved connection as JSON and checks what the connection form sends. validate() returns
 * at the first broken rule, and its order matters: the engine is looked up before the port because
 * the port rule depends on it.
 */
#include "models/connection.hpp"

#include <string_view>

#include <fmt/format.h>

#include "models/engines.hpp"
#include "models/json_fields.hpp"
#include "util/utf8.hpp"

namespace marovent {

Json to_json(const Connection& c) {
  Json j = Json::object();
  j["id"] = c.id;
  j["name"] = c.name;
  j["db_type"] = c.db_type;
  j["host"] = c.host;
  j["port"] = nullable(c.port);
  j["username"] = nullable(c.username);
  j["database"] = nullable(c.database);
  j["folder_id"] = nullable(c.folder_id);
  j["keychain_ref"] = nullable(c.keychain_ref);
  j["environment"] = nullable(c.environment);
  j["favorite"] = c.favorite;
  j["ssh_host"] = nullable(c.ssh_host);
  j["ssh_port"] = nullable(c.ssh_port);
  j["ssh_user"] = nullable(c.ssh_user);
  j["ssh_auth_method"] = nullable(c.ssh_auth_method);
  j["ssh_private_key_path"] = nullable(c.ssh_private_key_path);
  j["ssl_mode"] = nullable(c.ssl_mode);
  j["ssl_ca_path"] = nullable(c.ssl_ca_path);
  j["ssl_cert_path"] = nullable(c.ssl_cert_path);
  j["ssl_key_path"] = nullable(c.ssl_key_path);
  j["tag_ids"] = c.tag_ids;
  j["use_keychain"] = c.use_keychain;
  j["created_at"] = c.created_at;
  j["updated_at"] = c.updated_at;
  return j;
}

namespace {
// Counts code points, not bytes: 100 letters of two bytes each still fit a limit of 100. Empty
// text is refused.
bool within(std::string_view text, std::size_t max_chars) {
  return !text.empty() && code_point_count(text) <= max_chars;
}
}  // namespace

Result<void> validate(const ConnectionInput& input) {
  if (!within(input.name, 100)) return fail("name is required and must be 100 chars or fewer");
  // The name as stored, exactly: a saved connection is never renamed by its case.
  const EngineInfo* engine = find_engine(input.db_type);
  if (!engine) return fail(fmt::format("db_type must be one of: {}", engine_names_text()));
  if (!within(input.host, 255)) return fail("host is required and must be 255 chars or fewer");
  // Only an engine with a default port needs one: there a missing port, 0 and 65536 are refused.
  // For the others, whatever port came is left unchecked.
  if (engine->default_port && !(input.port && *input.port >= 1 && *input.port <= 65535))
    return fail("port must be an integer between 1 and 65535 for this db_type");
  // Not within(), since an empty username is allowed as well as an absent one.
  if (input.username && code_point_count(*input.username) > 100)
    return fail("username must be 100 chars or fewer");
  return {};
}

}  // namespace marovent
