// The application without a window, for benchmarks: a scratch catalog and the real command
// table, commands called with their JSON argument text as the bridge passes it; and the
// addresses of the servers scripts/test-services started.
#pragma once

#include <chrono>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>

#include "../tests/support/headless_app.hpp"
#include "../tests/support/scratch_dir.hpp"
#include "app/command_table.hpp"
#include "lib/app_state.hpp"
#include "lib/dispatch.hpp"
#include "ssh/tunnel.hpp"
#include "store/store.hpp"

namespace marovent::bench {

inline std::string env(const char* name) {
  const char* v = std::getenv(name);
  if (!v || !*v)
    throw std::runtime_error(std::string(name) +
                             " is not set: start the servers with scripts/test-services");
  return v;
}

// Runs `command` through the shell; its exit status must be 0.
inline void shell(const std::string& command) {
  if (std::system(command.c_str()) != 0) throw std::runtime_error("failed: " + command);
}

// Single-quoted for the shell.
inline std::string shell_quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// The wall-clock seconds that `f()` takes.
template <class F>
double seconds_of(F&& f) {
  auto start = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

class BenchApp {
 public:
  BenchApp() : app_(dir_.path() / "data") {
    std::filesystem::create_directories(dir_.path() / "data");
    auto store = Store::open((dir_.path() / "data" / "marovent.db").string());
    if (!store) throw std::runtime_error(store.error());
    state_ = std::make_shared<AppState>(std::move(*store), std::make_shared<NoTunnels>());
    app_.register_state(state_);
  }

  // The reply text of a command given its argument object as JSON text; an error throws.
  std::string call(const std::string& name, const std::string& args) {
    const Command* command = table_.find(name);
    if (!command) throw std::runtime_error(command_not_found_text(name));
    auto reply = run_command(*command, {state_.get(), &app_}, Json::parse(args));
    if (!reply) throw std::runtime_error(name + ": " + reply.error());
    return std::move(*reply);
  }

  const std::filesystem::path& scratch() const { return dir_.path(); }
  AppState& state() { return *state_; }
  // The window's stand-in: the events the jobs sent.
  HeadlessApp& app() { return app_; }

 private:
  struct NoTunnels : TunnelBackend {
    Result<Tunnel> open(const std::string&, const SshConfig&, const std::string&, std::uint16_t,
                        const std::optional<std::string>&,
                        const std::optional<std::string>&) override {
      return fail("no tunnels in benchmarks");
    }
  };

  ScratchDir dir_;
  HeadlessApp app_;
  std::shared_ptr<AppState> state_;
  Registry table_ = build_command_table();
};

// The loopback PostgreSQL of scripts/test-services, without TLS as the connection config below
// asks (no TLS settings), so psql is given the same mode.
struct PgAddress {
  std::string host = env("PG_HOST"), port = env("PG_PORT"), user = env("PG_USER"),
              password = env("PG_PASSWORD"), database = env("PG_DATABASE");

  std::string config_json() const {
    return Json{{"db_type", "postgresql"}, {"host", host},         {"port", std::stoi(port)},
                {"username", user},        {"password", password}, {"database", database}}
        .dump();
  }
  // A psql command line; the password reaches it through the environment, never argv.
  std::string psql(const std::string& options) const {
    setenv("PGPASSWORD", password.c_str(), 1);
    return "psql -X -q " + options + " " +
           shell_quoted("host=" + host + " port=" + port + " user=" + user + " dbname=" + database +
                        " sslmode=disable");
  }
};

}  // namespace marovent::bench
