/*
 * Binds the names that callers use to the catalog functions, together with the arguments each one
 * reads and the way it runs. Each entry pairs a function with an Inject kind, which names the
 * leading parameters the application supplies, and with arg descriptors for the remaining
 * parameters. Commands that reach the password store run as Async; all the others here are Sync.
 * The entries share no state beyond the registry, which keeps them after this function returns.
 */
#include "commands/registrations.hpp"
#include "commands/catalog/connections.hpp"
#include "commands/catalog/folders.hpp"
#include "commands/catalog/import_export.hpp"
#include "commands/catalog/keychain.hpp"
#include "commands/catalog/settings_commands.hpp"
#include "commands/catalog/tags.hpp"
#include "lib/command_builder.hpp"

namespace marovent::commands {

void register_catalog_commands(Registry& registry) {
  // The passwords and passphrases in the keychain, on the executor: a Secret Service call or
  // an unlock prompt must not keep the window from painting.
  const auto id = arg<std::string>("connectionId");
  // Inject::Handle stands for functions whose first parameter is the AppHandle; the descriptors
  // after the function then fill its other parameters in order, so connectionId becomes
  // connection_id. The one id descriptor serves all nine secret commands, which keeps their
  // argument name the same.
  registry.add(make_command<Inject::Handle>("delete_connection_ssh_passphrase", Mode::Async,
                                            delete_connection_ssh_passphrase, id));
  registry.add(make_command<Inject::Handle>("get_connection_ssh_passphrase", Mode::Async,
                                            get_connection_ssh_passphrase, id));
  // Both arguments are strings, so swapping the descriptors would still compile and would save the
  // identifier as the secret under an account named after the passphrase.
  registry.add(make_command<Inject::Handle>("save_connection_ssh_passphrase", Mode::Async,
                                            save_connection_ssh_passphrase, id,
                                            arg<std::string>("passphrase")));
  registry.add(make_command<Inject::Handle>("delete_connection_ssh_password", Mode::Async,
                                            delete_connection_ssh_password, id));
  // Replies the secret itself, or null when none is kept.
  registry.add(make_command<Inject::Handle>("get_connection_ssh_password", Mode::Async,
                                            get_connection_ssh_password, id));
  registry.add(make_command<Inject::Handle>("save_connection_ssh_password", Mode::Async,
                                            save_connection_ssh_password, id,
                                            arg<std::string>("password")));
  registry.add(make_command<Inject::Handle>("delete_connection_password", Mode::Async,
                                            delete_connection_password, id));
  registry.add(make_command<Inject::Handle>("get_connection_password", Mode::Async,
                                            get_connection_password, id));
  // The argument is called password here and for the SSH password, but passphrase for the key
  // passphrase; a caller has to send the matching name.
  registry.add(make_command<Inject::Handle>("save_connection_password", Mode::Async,
                                            save_connection_password, id,
                                            arg<std::string>("password")));
  // Tags.
  registry.add(make_command<Inject::State>("update_tag", Mode::Sync, update_tag,
                                           arg<std::string>("id"), arg<TagInput>("input")));
  // Inject::State stands for functions that take the AppState first and need no AppHandle.
  registry.add(
      make_command<Inject::State>("delete_tag", Mode::Sync, delete_tag, arg<std::string>("id")));
  registry.add(
      make_command<Inject::State>("create_tag", Mode::Sync, create_tag, arg<TagInput>("input")));
  registry.add(make_command<Inject::State>("get_tags", Mode::Sync, get_tags));
  // Folders.
  registry.add(make_command<Inject::State>("add_folder_tags", Mode::Sync, add_folder_tags,
                                           arg<std::string>("folderId"),
                                           arg<std::vector<std::string>>("tagIds")));
  // The input is read as a whole FolderInput before update_folder is called; the function then
  // validates its contents before touching the store.
  registry.add(make_command<Inject::State>("update_folder", Mode::Sync, update_folder,
                                           arg<std::string>("id"), arg<FolderInput>("input")));
  registry.add(make_command<Inject::State>("delete_folder", Mode::Sync, delete_folder,
                                           arg<std::string>("id")));
  registry.add(make_command<Inject::State>("create_folder", Mode::Sync, create_folder,
                                           arg<FolderInput>("input")));
  // With no descriptors, the function takes the injected state and nothing else.
  registry.add(make_command<Inject::State>("get_folders", Mode::Sync, get_folders));
  // Saved connections and the recent list.
  using Ids = std::vector<std::string>;
  registry.add(make_command<Inject::State>("clear_recent_connections", Mode::Sync,
                                           clear_recent_connections));
  // The limit is passed on to the catalog call unchanged; neither this entry nor the command
  // function bounds it.
  registry.add(make_command<Inject::State>("get_recent_connections", Mode::Sync,
                                           get_recent_connections, arg<std::int64_t>("limit")));
  registry.add(make_command<Inject::State>("record_recent_connection", Mode::Sync,
                                           record_recent_connection,
                                           arg<std::string>("connectionId")));
  // The flag is the wanted state, not a toggle, so sending the same request twice asks for the
  // same result.
  registry.add(
      make_command<Inject::State>("set_connection_favorite", Mode::Sync, set_connection_favorite,
                                  arg<std::string>("connectionId"), arg<bool>("favorite")));
  // Ids is an alias for a vector of strings, so tagIds has the same type here as in
  // add_folder_tags.
  registry.add(make_command<Inject::State>("add_connection_tags", Mode::Sync, add_connection_tags,
                                           arg<std::string>("connectionId"), arg<Ids>("tagIds")));
  // The one command here that needs both objects, the state first and then the handle. It is Async
  // although it edits the catalog, because it removes the connection's three secrets from the
  // password store before the row, and that store may wait for an unlock.
  registry.add(make_command<Inject::StateHandle>("delete_connection", Mode::Async,
                                                 delete_connection, arg<std::string>("id")));
  registry.add(make_command<Inject::State>("update_connection", Mode::Sync, update_connection,
                                           arg<std::string>("id"), arg<ConnectionInput>("input")));
  registry.add(make_command<Inject::State>("create_connection", Mode::Sync, create_connection,
                                           arg<ConnectionInput>("input")));
  // Unlike its neighbours this function returns finished JSON text, not a Json value, which lets
  // it hand over a reply prepared at start-up without building it again.
  registry.add(make_command<Inject::State>("get_connections", Mode::Sync, get_connections));
  // Preferences.
  registry.add(make_command<Inject::State>("import_settings", Mode::Sync, import_settings,
                                           arg<std::string>("json")));
  registry.add(make_command<Inject::State>("export_settings", Mode::Sync, export_settings));
  // Both key and value arrive as strings, whatever kind of setting is meant.
  registry.add(make_command<Inject::State>("update_setting", Mode::Sync, update_setting,
                                           arg<std::string>("key"), arg<std::string>("value")));
  registry.add(make_command<Inject::State>("get_settings", Mode::Sync, get_settings));
  // Connections to and from a file.
  registry.add(make_command<Inject::State>("export_connections", Mode::Sync, export_connections));
  // The json argument is the document's text inside a string, matching what export_connections
  // replies; import_connections parses it itself, so malformed text comes back as that command's
  // "invalid JSON" error.
  registry.add(make_command<Inject::State>("import_connections", Mode::Sync, import_connections,
                                           arg<std::string>("json")));
}

}  // namespace marovent::commands
