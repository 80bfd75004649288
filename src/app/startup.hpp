#pragma once

#include <memory>

#include "lib/app_handle.hpp"
#include "lib/run_event.hpp"
#include "util/result.hpp"

namespace marovent {

// Readies the process-wide library state before other threads run; the TLS library's default
// provider is left to its first use.
void install_crypto_provider();

// The setup step: runs once on the main thread when the loop is ready and the window exists.
// It creates the data directory, opens the catalog and registers the application state through
// `app.register_state`. An error stops the program.
Result<void> app_setup(AppHandle& app);

// Called for every run event of the loop; closes the SSH tunnels on the exit events and, at the
// last one, joins the threads still working.
void on_run_event(AppHandle& app, RunEvent event);

// At the program's exit: lets the commands in flight finish, closes the live connections and
// joins the executor's workers and the tunnels' threads, each within a bound.
void join_threads_before_exit(AppState& state);

}  // namespace marovent
