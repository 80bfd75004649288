/*
 * Handles listing, creating, updating and deleting tags. A handler runs one catalog function
 * inside with_store and passes the outcome through reply, which shapes it for the caller. Input
 * for a create or an update is validated first, so a refused input never reaches the store.
 */
#include "commands/tags.hpp"

#include "commands/catalog_reply.hpp"
#include "commands/registrations.hpp"
#include "lib/command_builder.hpp"
#include "store/tags.hpp"

namespace marovent::commands {

Result<Json> get_tags(AppState& state) {
  return reply(with_store(state, [](Store& s) { return catalog::get_tags(s); }));
}

Result<Json> create_tag(AppState& state, const TagInput& input) {
  // A validation error returns directly, before with_store is entered.
  if (auto valid = validate(input); !valid) return fail(std::move(valid.error()));
  return reply(with_store(state, [&](Store& s) { return catalog::create_tag(s, input); }));
}

Result<Json> update_tag(AppState& state, const std::string& id, const TagInput& input) {
  // Only the input is checked here; the id goes on as given, and catalog::update_tag decides what
  // an unknown one means.
  if (auto valid = validate(input); !valid) return fail(std::move(valid.error()));
  return reply(with_store(state, [&](Store& s) { return catalog::update_tag(s, id, input); }));
}

Result<Json> delete_tag(AppState& state, const std::string& id) {
  return reply(with_store(state, [&](Store& s) { return catalog::delete_tag(s, id); }));
}

void register_tag_commands(Registry& registry) {
  // The id comes before the input, matching the parameter order of update_tag.
  registry.add(make_command<Inject::State>("update_tag", Mode::Sync, update_tag,
                                           arg<std::string>("id"), arg<TagInput>("input")));
  registry.add(
      make_command<Inject::State>("delete_tag", Mode::Sync, delete_tag, arg<std::string>("id")));
  registry.add(
      make_command<Inject::State>("create_tag", Mode::Sync, create_tag, arg<TagInput>("input")));
  registry.add(make_command<Inject::State>("get_tags", Mode::Sync, get_tags));
}

}  // namespace marovent::commands
