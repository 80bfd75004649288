/*
 * Startup hooks that do nothing: setup reports success and events are ignored.
 */
#include "lib/startup.hpp"

namespace marovent {

void install_crypto_provider() {}

Result<void> app_setup(AppHandle&) { return {}; }

void on_run_event(AppHandle&, RunEvent) {}

}  // namespace marovent
