/*
 * Derives a SCRAM verifier through libpq and copies it out of the library's buffer.
 */
#include "drivers/pg/password.hpp"

#include <memory>

#include "drivers/pg/error.hpp"

namespace marovent::db {

Result<std::string> pg_scram_verifier(PGconn* conn, const std::string& password,
                                      const std::string& role) {
  // Naming the algorithm avoids a query: given null, libpq would ask the server for its
  // password_encryption.
  std::unique_ptr<char, decltype(&PQfreemem)> verifier(
      PQencryptPasswordConn(conn, password.c_str(), role.c_str(), "scram-sha-256"), &PQfreemem);
  if (!verifier) return fail(pg_connection_error(conn));
  return std::string(verifier.get());
}

}  // namespace marovent::db
