#pragma once

#include <libpq-fe.h>

#include <string>

#include "util/result.hpp"

namespace marovent::db {

// The SCRAM-SHA-256 verifier of `password` for `role`, written by the client library with a
// fresh salt, so that a role statement never carries the password itself. No round trip: the
// session only lends its client settings, and the library writes its error text there.
Result<std::string> pg_scram_verifier(PGconn* conn, const std::string& password,
                                      const std::string& role);

}  // namespace marovent::db
