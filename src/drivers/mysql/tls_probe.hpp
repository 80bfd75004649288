#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "util/result.hpp"

namespace marovent::db {

// Opens a throw-away TLS session to a MySQL/MariaDB server at `dial_host`:`port` (as the real
// session will), verifies the chain against `ca_file` and the certificate's name against
// `name`, and returns the certificate's SHA-1 fingerprint as 40 hex digits, the form the client
// library pins. The client library can only check the name against the host it dials, which
// through a tunnel is not the server's name. An empty `name` checks no name and an empty
// `ca_file` no chain: the session is then only proven to speak TLS.
Result<std::string> probe_mysql_certificate(const std::string& dial_host, std::uint16_t port,
                                            const std::string& name, const std::string& ca_file,
                                            std::chrono::milliseconds timeout);

// The system's roots, for verify-ca without a CA file: the client library and the client
// tools check the chain against the file they are given and check nothing when given none.
std::string mysql_system_roots_file();

}  // namespace marovent::db
