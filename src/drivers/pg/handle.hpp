/*
 * Pairs libpq's connections, results and cancel tokens with stateless deleters, so that smart
 * pointers release each through its own libpq call.
 */
#pragma once

#include <libpq-fe.h>

#include <memory>

namespace marovent::db {

struct PgConnFinish {
  void operator()(PGconn* c) const { PQfinish(c); }
};
struct PgResultClear {
  void operator()(PGresult* r) const { PQclear(r); }
};
struct PgCancelFree {
  void operator()(PGcancel* c) const { PQfreeCancel(c); }
};

using PgConnPtr = std::unique_ptr<PGconn, PgConnFinish>;
using PgResultPtr = std::unique_ptr<PGresult, PgResultClear>;

}  // namespace marovent::db
