#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "keychain/password_store.hpp"
#include "util/json.hpp"
#include "util/result.hpp"

namespace marovent {

class AppState;

// What the core sees of the running application: its directories, the event channel to the
// page and the registered state. The web-view shell implements it; tests use a headless one.
class AppHandle {
 public:
  virtual ~AppHandle() = default;

  // The per-user data directory of this application (created by start-up).
  virtual Result<std::filesystem::path> app_data_dir() const = 0;
  // Where bundled helper programs are looked for.
  virtual std::filesystem::path resource_dir() const = 0;
  // Delivers {event, payload} to the page. Safe from any thread.
  virtual void emit(const std::string& event, const Json& payload) = 0;
  // The registered state, or null before start-up registered it.
  virtual AppState* state() const = 0;
  // Start-up hands the application state over once; it lives until the process ends.
  virtual void register_state(std::shared_ptr<AppState> state) = 0;
  // The desktop password store, shared by the whole process.
  virtual keychain::PasswordStore& passwords() { return keychain::shared_password_store(); }
};

}  // namespace marovent
