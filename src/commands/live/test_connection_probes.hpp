#pragma once

#include "commands/live/test_connection.hpp"
#include "models/db_config.hpp"
#include "ssh/tunnel.hpp"
#include "util/poisonable.hpp"

namespace marovent {

// One probe per engine family. Each logs in with its own connection, stops its probe tunnel as
// soon as the login has ended and closes everything before returning. The error is not yet
// cleaned.
TestConnectionResult test_pg_connection(Poisonable<SshTunnelManager>& ssh, const DbConfig& config);
TestConnectionResult test_mysql_connection(Poisonable<SshTunnelManager>& ssh,
                                           const DbConfig& config);
TestConnectionResult test_sqlite_connection(const DbConfig& config);
TestConnectionResult test_redis_connection(Poisonable<SshTunnelManager>& ssh,
                                           const DbConfig& config);

}  // namespace marovent
