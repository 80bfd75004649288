#include "commands/catalog/connections.hpp"

#include <fmt/format.h>

#include "commands/catalog/catalog_reply.hpp"
#include "commands/catalog/keychain.hpp"
#include "keychain/store_errors.hpp"
#include "lib/dispatch.hpp"
#include "lib/live_registration.hpp"
#include "store/catalog_stamp.hpp"
#include "store/connections.hpp"
#include "store/recent_connections.hpp"

namespace marovent::commands {

namespace {

// The connections' reply with the stamp of the catalog it was read from, both under one hold of
// the store's connection.
struct StampedReply {
  std::string text;
  catalog::CatalogStamp read_at;
};

Result<std::string> connections_text(Store& store) {
  auto list = reply(catalog::get_connections(store));
  if (!list) return fail(std::move(list.error()));
  return reply_json_text(*list);
}

Result<catalog::CatalogStamp> stamp_of(Store& store) {
  return store.with_connection(catalog::catalog_stamp);
}

}  // namespace

Result<JsonText> get_connections(AppState& state) {
  return with_store(state, [&](Store& s) -> Result<JsonText> {
    // Under the store lock nothing is written between the stamp and the read.
    if (auto now = stamp_of(s))
      if (auto held = state.connections_ahead.take(*now)) return JsonText{std::move(*held)};
    auto text = connections_text(s);
    if (!text) return fail(std::move(text.error()));
    return JsonText{std::move(*text)};
  });
}

void read_connections_ahead(AppState& state) {
  auto read = with_store(state, [](Store& s) -> Result<StampedReply> {
    auto stamp = stamp_of(s);
    if (!stamp) return fail(std::move(stamp.error()));
    auto text = connections_text(s);
    if (!text) return fail(std::move(text.error()));
    return StampedReply{std::move(*text), *stamp};
  });
  if (read) state.connections_ahead.hold(std::move(read->text), read->read_at);
}

Result<Json> create_connection(AppState& state, const ConnectionInput& input) {
  if (auto valid = validate(input); !valid) return fail(std::move(valid.error()));
  return reply(with_store(state, [&](Store& s) { return catalog::create_connection(s, input); }));
}

Result<Json> update_connection(AppState& state, const std::string& id,
                               const ConnectionInput& input) {
  if (auto valid = validate(input); !valid) return fail(std::move(valid.error()));
  return reply(
      with_store(state, [&](Store& s) { return catalog::update_connection(s, id, input); }));
}

namespace {

// The connection's three secrets removed; a store that refuses (locked, or failing) says why.
// Where there is no store at all there is nothing to remove.
Result<void> remove_secrets(AppHandle& app, const std::string& id) {
  for (auto remove : {delete_connection_password_internal, delete_connection_ssh_password_internal,
                      delete_connection_ssh_passphrase_internal}) {
    auto removed = remove(app, id);
    if (!removed && !keychain::is_init_failure_text(removed.error())) return removed;
  }
  return {};
}

}  // namespace

Result<Json> delete_connection(AppState& state, AppHandle& app, const std::string& id) {
  // The secrets go first: a connection deleted with its secrets left behind would keep them in
  // the store with nothing left that names them.
  if (auto removed = remove_secrets(app, id); !removed)
    return fail(
        fmt::format("The connection is kept: the password store did not remove its secrets ({})",
                    removed.error()));
  auto deleted = with_store(state, [&](Store& s) { return catalog::delete_connection(s, id); });
  if (!deleted) return fail(std::move(deleted.error()));
  // A deleted connection leaves no live session, cancel handle or tunnel behind.
  forget_live(state, id);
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

Result<Json> get_recent_connections(AppState& state, std::int64_t limit) {
  return reply(
      with_store(state, [&](Store& s) { return catalog::get_recent_connections(s, limit); }));
}

Result<Json> clear_recent_connections(AppState& state) {
  return reply(with_store(state, [](Store& s) { return catalog::clear_recent_connections(s); }));
}

}  // namespace marovent::commands
