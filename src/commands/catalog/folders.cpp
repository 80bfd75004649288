/*
 * Answers the folder commands: each runs one catalog call under the store lock and turns its
 * result, or its error, into the reply. Creating and updating check their input before the lock is
 * taken, so a refused input never reaches the store.
 */
#include "commands/catalog/folders.hpp"

#include "commands/catalog/catalog_reply.hpp"
#include "store/folders.hpp"

namespace marovent::commands {

Result<Json> get_folders(AppState& state) {
  // The overload of reply follows what the catalog call returns: null for no value, an array for a
  // list, otherwise the record's own JSON.
  return reply(with_store(state, [](Store& s) { return catalog::get_folders(s); }));
}

Result<Json> create_folder(AppState& state, const FolderInput& input) {
  if (auto valid = validate(input); !valid) return fail(std::move(valid.error()));
  return reply(with_store(state, [&](Store& s) { return catalog::create_folder(s, input); }));
}

Result<Json> update_folder(AppState& state, const std::string& id, const FolderInput& input) {
  if (auto valid = validate(input); !valid) return fail(std::move(valid.error()));
  return reply(with_store(state, [&](Store& s) { return catalog::update_folder(s, id, input); }));
}

Result<Json> delete_folder(AppState& state, const std::string& id) {
  return reply(with_store(state, [&](Store& s) { return catalog::delete_folder(s, id); }));
}

Result<Json> add_folder_tags(AppState& state, const std::string& folder_id,
                             const std::vector<std::string>& tag_ids) {
  return reply(
      with_store(state, [&](Store& s) { return catalog::add_folder_tags(s, folder_id, tag_ids); }));
}

}  // namespace marovent::commands
