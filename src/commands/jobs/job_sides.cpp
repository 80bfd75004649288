/*
 * Answers two questions about saved connections before a job starts: which local port reaches one,
 * and whether two name the same database.
 */
#include "commands/jobs/job_sides.hpp"

#include <fmt/format.h>

namespace marovent::commands {
namespace {

std::string host_key(const std::string& host) {
  std::string lower;
  for (char c : host) lower += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  if (lower == "localhost" || lower == "127.0.0.1" || lower == "::1" || lower == "[::1]")
    return "loopback";
  return lower;
}

}  // namespace

Result<std::optional<std::uint16_t>> job_tunnel_port(AppState& state, const Connection& saved) {
  std::optional<std::uint16_t> port;
  {
    // The lock covers only the lookup and is released before the refusal below is put together.
    auto ssh = state.ssh.lock();
    if (!ssh) return fail(std::move(ssh.error()));
    port = (*ssh)->get_local_port(saved.id);
  }
  if (!port && saved.ssh_host && !saved.ssh_host->empty())
    return fail(fmt::format(
        "The SSH tunnel of {} is not open; connect to it once, then start the job again",
        saved.name));
  // Empty here means that no SSH host is saved, so the caller dials the saved host itself.
  return port;
}

bool same_database(const Connection& source, const Connection& target, std::int64_t default_port,
                   const std::string& default_database) {
  if (source.id == target.id) return true;
  auto ssh = [](const Connection& c) { return host_key(c.ssh_host.value_or("")); };
  return host_key(source.host) == host_key(target.host) && ssh(source) == ssh(target) &&
         source.port.value_or(default_port) == target.port.value_or(default_port) &&
         source.database.value_or(default_database) == target.database.value_or(default_database);
}

}  // namespace marovent::commands
