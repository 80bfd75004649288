/*
 * Folder commands that each make one catalog call through with_store, after which reply turns the
 * outcome into JSON or an error. Creating and updating validate the input first and go no further
 * with a bad one. The function at the end ties the commands to the names and argument names they
 * are called by.
 */
#include "commands/folders.hpp"

#include "commands/catalog_reply.hpp"
#include "commands/registrations.hpp"
#include "lib/command_builder.hpp"
#include "store/folders.hpp"

namespace marovent::commands {

Result<Json> get_folders(AppState& state) {
  return reply(with_store(state, [](Store& s) { return catalog::get_folders(s); }));
}

Result<Json> create_folder(AppState& state, const FolderInput& input) {
  if (auto valid = validate(input); !valid) return fail(std::move(valid.error()));
  return reply(with_store(state, [&](Store& s) { return catalog::create_folder(s, input); }));
}

Result<Json> update_folder(AppState& state, const std::string& id, const FolderInput& input) {
  // The check covers the input alone; an id that names no folder is a matter for the catalog call.
  if (auto valid = validate(input); !valid) return fail(std::move(valid.error()));
  return reply(with_store(state, [&](Store& s) { return catalog::update_folder(s, id, input); }));
}

Result<Json> delete_folder(AppState& state, const std::string& id) {
  return reply(with_store(state, [&](Store& s) { return catalog::delete_folder(s, id); }));
}

// An empty tag_ids is passed on like any other list, so its meaning is settled in
// catalog::add_folder_tags.
Result<Json> add_folder_tags(AppState& state, const std::string& folder_id,
                             const std::vector<std::string>& tag_ids) {
  return reply(
      with_store(state, [&](Store& s) { return catalog::add_folder_tags(s, folder_id, tag_ids); }));
}

void register_folder_commands(Registry& registry) {
  registry.add(make_command<Inject::State>("add_folder_tags", Mode::Sync, add_folder_tags,
                                           arg<std::string>("folderId"),
                                           arg<std::vector<std::string>>("tagIds")));
  // Arguments are matched to parameters by position, so id has to stay before input, as in
  // update_folder.
  registry.add(make_command<Inject::State>("update_folder", Mode::Sync, update_folder,
                                           arg<std::string>("id"), arg<FolderInput>("input")));
  registry.add(make_command<Inject::State>("delete_folder", Mode::Sync, delete_folder,
                                           arg<std::string>("id")));
  registry.add(make_command<Inject::State>("create_folder", Mode::Sync, create_folder,
                                           arg<FolderInput>("input")));
  registry.add(make_command<Inject::State>("get_folders", Mode::Sync, get_folders));
}

}  // namespace marovent::commands
