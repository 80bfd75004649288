#include "demo/demo_db.hpp"

#include <mutex>
#include <optional>
#include <string>

#include "demo/demo_file.hpp"
#include "demo/seed_script.hpp"
#include "lib/app_state.hpp"
#include "models/connection.hpp"
#include "store/connections.hpp"

namespace marovent::demo {

namespace {

// One demo operation at a time in the process: interleaved, two of them would check, replace
// and re-create the same file and connection under each other. Taken before the store and
// pool locks.
std::mutex& demo_operations() {
  static std::mutex mutex;
  return mutex;
}

// The path as UTF-8 text; bytes that do not form UTF-8 become U+FFFD.
std::string path_text(const std::filesystem::path& path) {
  const std::string& raw = path.native();
  std::string out;
  std::size_t i = 0;
  while (i < raw.size()) {
    auto byte = static_cast<unsigned char>(raw[i]);
    std::size_t length = byte < 0x80           ? 1
                         : (byte >> 5) == 0x6  ? 2
                         : (byte >> 4) == 0xE  ? 3
                         : (byte >> 3) == 0x1E ? 4
                                               : 0;
    bool valid = length > 0 && i + length <= raw.size();
    char32_t cp = length == 1   ? byte
                  : length == 2 ? byte & 0x1F
                  : length == 3 ? byte & 0x0F
                                : byte & 0x07;
    for (std::size_t k = 1; valid && k < length; ++k) {
      auto next = static_cast<unsigned char>(raw[i + k]);
      valid = (next & 0xC0) == 0x80;
      cp = (cp << 6) | (next & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not UTF-8 either.
    static constexpr char32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
    valid = valid && cp >= kMin[length] && cp <= 0x10FFFF && (cp < 0xD800 || cp > 0xDFFF);
    if (valid) {
      out.append(raw, i, length);
      i += length;
    } else {
      out += "\xEF\xBF\xBD";
      i += 1;
    }
  }
  return out;
}

// The identifier of a saved connection with the demo name, if any: asked of the catalog by
// name, since reading every connection at each start grew with the catalog.
Result<std::optional<std::string>> find_demo_connection(Poisonable<Store>& store) {
  auto guard = store.lock();
  if (!guard) return fail(guard.error());
  return catalog::first_connection_named(**guard, std::string(kDemoConnectionName));
}

ConnectionInput demo_connection_input(const std::filesystem::path& path) {
  ConnectionInput input;
  input.name = std::string(kDemoConnectionName);
  input.db_type = "sqlite";
  input.host = path_text(path);
  input.environment = "development";
  input.use_keychain = true;
  return input;
}

}  // namespace

Result<void> ensure_demo_connection(Poisonable<Store>& store, const std::filesystem::path& path) {
  auto existing = find_demo_connection(store);
  if (!existing) return fail(existing.error());
  if (*existing) return {};
  auto guard = store.lock();
  if (!guard) return fail(guard.error());
  auto created = catalog::create_connection(**guard, demo_connection_input(path));
  if (!created) return fail(created.error());
  return {};
}

Result<void> ensure_demo_db(AppHandle& app, Poisonable<Store>& store) {
  std::lock_guard one_at_a_time(demo_operations());
  auto path = demo_db_path(app);
  if (!path) return fail(path.error());
  if (auto file = ensure_demo_file(*path); !file) return file;
  return ensure_demo_connection(store, *path);
}

Result<void> regenerate_demo(AppState& state, AppHandle& app) {
  std::lock_guard one_at_a_time(demo_operations());
  auto path = demo_db_path(app);
  if (!path) return fail(path.error());
  if (auto closed = disconnect_demo_pool(state); !closed) return closed;
  if (auto file = write_seeded_file(*path, seed_script()); !file) return file;
  return ensure_demo_connection(state.store, *path);
}

Result<void> disconnect_demo_pool(AppState& state) {
  auto id = find_demo_connection(state.store);
  if (!id) return fail(id.error());
  if (!*id) return {};
  db::ToClose closing;  // closes after the lock is released
  auto pools = state.pools.lock();
  closing = pools->remove(**id);
  // Still under the pool lock, so a reconnect cannot register a fresh handle in between.
  state.cancel.remove(**id);
  return {};
}

}  // namespace marovent::demo
