#pragma once

namespace marovent::db {

// The PostgreSQL client library takes defaults from PG* environment variables (password,
// service file, host address, options sent to the server …). The program reads no environment
// of its own, so those are removed from the process. Start-up should call this before other
// threads run; every connect calls it again for variables set since.
void isolate_pg_environment();

}  // namespace marovent::db
