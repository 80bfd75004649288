#include "app/startup.hpp"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include <fmt/format.h>

#include "commands/catalog/connections.hpp"
#include "commands/jobs/job_frame.hpp"
#include "demo/demo_db.hpp"
#include "drivers/pg/environment.hpp"
#include "lib/app_state.hpp"
#include "lib/connection_evicted.hpp"
#include "runtime/executor.hpp"
#include "ssh/forwarding_tunnel.hpp"
#include "ssh/libssh_backend.hpp"

namespace marovent {

namespace fs = std::filesystem;

namespace {

constexpr const char* kCatalogFileName = "marovent.db";
// How long the exit waits for the threads still working.
constexpr auto kExitWait = std::chrono::seconds(5);

std::shared_ptr<TunnelBackend> make_tunnel_backend() {
  return std::make_shared<LibsshBackend>();
}

[[noreturn]] void stop_program(const std::string& message) {
  std::fputs(message.c_str(), stderr);
  std::fputc('\n', stderr);
  std::fflush(stderr);
  std::exit(1);
}

// The demonstration database is a convenience: a failure costs only the demo connection.
void set_up_demo_db(AppHandle& app, Poisonable<Store>& store) {
  Result<void> done = demo::ensure_demo_db(app, store);
  if (!done)
    std::fputs(fmt::format("Failed to set up demo DB: {}\n", done.error()).c_str(), stderr);
}

// The page's first request is for the saved connections, a few hundred milliseconds from now,
// once its web process has started and its script has run: they are read meanwhile, off the main
// thread. A thread refused only leaves the request to read them itself. The read does not keep
// the state alive (the state's last owner would then tear it down on that thread, after the
// program's own teardown): the state waits for the read instead.
void read_connections_while_the_page_loads(AppState& state) {
  state.connections_ahead.begin_read();
  try {
    runtime::Executor::shared().spawn([&state] {
      struct EndRead {
        ReplyAhead& ahead;
        ~EndRead() { ahead.end_read(); }
      } end{state.connections_ahead};
      commands::read_connections_ahead(state);
    });
  } catch (const std::system_error&) {
    state.connections_ahead.end_read();
  }
}

}  // namespace

void install_crypto_provider() {
  // The TLS library sets up its default provider by itself, once and safe across threads, on
  // its first use (a TLS connection, a new identifier). Doing it here would load its tables
  // into every start, which mostly never needs them.
  // Drop the PostgreSQL client's environment variables while the process is still single
  // threaded: connection settings come only from the user's saved connection.
  db::isolate_pg_environment();
}

Result<void> app_setup(AppHandle& app) {
  auto data_dir = app.app_data_dir();
  if (!data_dir) return fail(fmt::format("failed to resolve app data dir: {}", data_dir.error()));

  std::error_code error;
  fs::create_directories(*data_dir, error);
  if (error) return fail(fmt::format("failed to create app data dir: {}", error.message()));

  // Without its catalog the program has nothing to serve: stop here, not through the shell.
  auto store = Store::open((*data_dir / kCatalogFileName).string());
  if (!store) stop_program(fmt::format("failed to open db: {}", store.error()));

  auto state = std::make_shared<AppState>(std::move(*store), make_tunnel_backend());
  app.register_state(state);

  set_up_demo_db(app, state->store);
  read_connections_while_the_page_loads(*state);

  {
    auto pools = state->pools.lock();
    AppHandle* handle = &app;
    pools->on_evict = [handle](const std::string& connection_id) {
      return on_connection_evicted(*handle, connection_id);
    };
  }
  return {};
}

void on_run_event(AppHandle& app, RunEvent event) {
  if (event != RunEvent::ExitRequested && event != RunEvent::Exit) return;
  AppState* state = app.state();
  if (!state) return;
  {
    // With a poisoned tunnel manager the tunnels end with the process instead.
    auto ssh = state->ssh.lock();
    if (ssh) (*ssh)->close_all();
  }
  if (event == RunEvent::Exit) join_threads_before_exit(*state);
}

void join_threads_before_exit(AppState& state) {
  // Jobs' children are ended first, so the jobs clean up and end within the bound; commands
  // still running finish next, and one that outlasts the bound is left to the exit.
  commands::stop_jobs_before_exit();
  runtime::Executor::shared().stop(kExitWait);
  {
    // Closing the live connections ends the clients of the tunnels, whose threads then end.
    db::ToClose closing;
    auto pools = state.pools.lock();
    for (const auto& id : pools->ids()) closing.merge(pools->remove(id));
  }
  ssh::wait_for_tunnel_threads(kExitWait);
}

}  // namespace marovent
