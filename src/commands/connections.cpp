/*
 * Commands on saved connections. Each makes one catalog call through with_store, and except for
 * deletion reply turns the outcome into JSON or an error. Creating and updating validate the input
 * first and return early on a bad one. Deletion goes on past the catalog to the stored secrets and
 * the SSH tunnel, so it needs the application handle too. The function at the end registers the
 * commands under the names callers use.
 */
#include "commands/connections.hpp"

#include "commands/catalog_reply.hpp"
#include "commands/keychain.hpp"
#include "commands/registrations.hpp"
#include "lib/command_builder.hpp"
#include "store/connections.hpp"
#include "store/recent_connections.hpp"

namespace marovent::commands {

Result<Json> get_connections(AppState& state) {
  return reply(with_store(state, [](Store& s) { return catalog::get_connections(s); }));
}

Result<Json> create_connection(AppState& state, const ConnectionInput& input) {
  if (auto valid = validate(input); !valid) return fail(std::move(valid.error()));
  return reply(with_store(state, [&](Store& s) { return catalog::create_connection(s, input); }));
}

Result<Json> update_connection(AppState& state, const std::string& id,
                               const ConnectionInput& input) {
  // validate sees only the input; whether id names a saved connection is left to the catalog call.
  if (auto valid = validate(input); !valid) return fail(std::move(valid.error()));
  return reply(
      with_store(state, [&](Store& s) { return catalog::update_connection(s, id, input); }));
}

Result<Json> delete_connection(AppState& state, AppHandle& app, const std::string& id) {
  auto deleted = with_store(state, [&](Store& s) { return catalog::delete_connection(s, id); });
  // Stop here when the catalog could not delete the connection, so that it keeps its passwords and
  // its tunnel.
  if (!deleted) return fail(std::move(deleted.error()));
  (void)delete_connection_password_internal(app, id);
  (void)delete_connection_ssh_password_internal(app, id);
  (void)delete_connection_ssh_passphrase_internal(app, id);
  // A poisoned tunnel lock leaves the tunnel to the exit handler.
  if (auto ssh = state.ssh.lock()) (*ssh)->close_tunnel(id);
  // Null on success, even when a password could not be removed: those results are discarded above,
  // and the catalog's deletion stands.
  return Json();
}

Result<Json> add_connection_tags(AppState& state, const std::string& connection_id,
                                 const std::vector<std::string>& tag_ids) {
  return reply(with_store(
      state, [&](Store& s) { return catalog::add_connection_tags(s, connection_id, tag_ids); }));
}

Result<Json> set_connection_favorite(AppState& state, const std::string& connection_id,
                                     bool favorite) {
  return reply(with_store(state, [&](Store& s) {
    return catalog::set_connection_favorite(s, connection_id, favorite);
  }));
}

Result<Json> record_recent_connection(AppState& state, const std::string& connection_id) {
  return reply(with_store(
      state, [&](Store& s) { return catalog::record_recent_connection(s, connection_id); }));
}

// The limit reaches the catalog call as given; no range is applied on the way.
Result<Json> get_recent_connections(AppState& state, std::int64_t limit) {
  return reply(
      with_store(state, [&](Store& s) { return catalog::get_recent_connections(s, limit); }));
}

Result<Json> clear_recent_connections(AppState& state) {
  return reply(with_store(state, [](Store& s) { return catalog::clear_recent_connections(s); }));
}

void register_connection_commands(Registry& registry) {
  using Ids = std::vector<std::string>;
  registry.add(make_command<Inject::State>("clear_recent_connections", Mode::Sync,
                                           clear_recent_connections));
  registry.add(make_command<Inject::State>("get_recent_connections", Mode::Sync,
                                           get_recent_connections, arg<std::int64_t>("limit")));
  // A function pointer carries no parameter names, so arg entries have to stand in the order of
  // the parameters that follow the injected ones. Here connectionId fills connection_id.
  registry.add(make_command<Inject::State>("record_recent_connection", Mode::Sync,
                                           record_recent_connection,
                                           arg<std::string>("connectionId")));
  registry.add(
      make_command<Inject::State>("set_connection_favorite", Mode::Sync, set_connection_favorite,
                                  arg<std::string>("connectionId"), arg<bool>("favorite")));
  // tagIds is read as a list of strings and fills tag_ids, after connectionId has filled
  // connection_id.
  registry.add(make_command<Inject::State>("add_connection_tags", Mode::Sync, add_connection_tags,
                                           arg<std::string>("connectionId"), arg<Ids>("tagIds")));
  // StateHandle, because delete_connection takes the application handle after the state; the other
  // commands here take the state alone.
  registry.add(make_command<Inject::StateHandle>("delete_connection", Mode::Sync, delete_connection,
                                                 arg<std::string>("id")));
  registry.add(make_command<Inject::State>("update_connection", Mode::Sync, update_connection,
                                           arg<std::string>("id"), arg<ConnectionInput>("input")));
  registry.add(make_command<Inject::State>("create_connection", Mode::Sync, create_connection,
                                           arg<ConnectionInput>("input")));
  registry.add(make_command<Inject::State>("get_connections", Mode::Sync, get_connections));
}

}  // namespace marovent::commands
