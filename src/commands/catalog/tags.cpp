/*
 * Tag commands that each run one catalog call through with_store and let reply shape its outcome.
 * Creating and updating check the input first, so a rejected tag returns its validation error
 * before with_store is called.
 */
#include "commands/catalog/tags.hpp"

#include "commands/catalog/catalog_reply.hpp"
#include "store/tags.hpp"

namespace marovent::commands {

Result<Json> get_tags(AppState& state) {
  return reply(with_store(state, [](Store& s) { return catalog::get_tags(s); }));
}

Result<Json> create_tag(AppState& state, const TagInput& input) {
  if (auto valid = validate(input); !valid) return fail(std::move(valid.error()));
  return reply(with_store(state, [&](Store& s) { return catalog::create_tag(s, input); }));
}

Result<Json> update_tag(AppState& state, const std::string& id, const TagInput& input) {
  if (auto valid = validate(input); !valid) return fail(std::move(valid.error()));
  return reply(with_store(state, [&](Store& s) { return catalog::update_tag(s, id, input); }));
}

Result<Json> delete_tag(AppState& state, const std::string& id) {
  // The id goes on as given, so catalog::delete_tag settles what an unknown one yields.
  return reply(with_store(state, [&](Store& s) { return catalog::delete_tag(s, id); }));
}

}  // namespace marovent::commands
