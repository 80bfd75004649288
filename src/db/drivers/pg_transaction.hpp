#pragma once

#include <libpq-fe.h>

#include "util/result.hpp"

namespace marovent::db {

// A unit of work on a PostgreSQL session that is undone unless committed. On an idle session it
// is a transaction (BEGIN … COMMIT); inside a transaction block the user opened it is a
// savepoint, so committing keeps the block open and undoing leaves the user's own work in place.
class PgTransaction {
 public:
  // The error is the display text of the failed BEGIN or SAVEPOINT.
  static Result<PgTransaction> begin(PGconn* conn);

  PgTransaction(PgTransaction&& other) noexcept;
  PgTransaction& operator=(PgTransaction&&) = delete;
  PgTransaction(const PgTransaction&) = delete;
  ~PgTransaction();

  // After a failed commit nothing is left open: the server ends a failed transaction itself, and
  // a failed release is rolled back here.
  Result<void> commit();

 private:
  PgTransaction(PGconn* conn, bool savepoint) : conn_(conn), savepoint_(savepoint) {}
  void undo();

  PGconn* conn_;
  bool savepoint_;
};

}  // namespace marovent::db
