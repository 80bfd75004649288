#pragma once

#include <libpq-fe.h>

#include "util/result.hpp"

namespace marovent::db {

// A unit of work on a PostgreSQL session that is undone unless committed. On an idle session it
// is a transaction (BEGIN … COMMIT); inside a transaction block the user opened it is a
// savepoint, so committing keeps the block open and undoing leaves the user's own work in place.
class PgTransaction {
 public:
  enum class Access {
    ReadWrite,
    // A READ ONLY transaction; inside a block, the savepoint with the rest of the block set
    // read-only, which undoing the savepoint ends again.
    ReadOnly,
  };

  // The error is the display text of the statement that failed. In a failed transaction block
  // the SAVEPOINT fails and nothing more is sent.
  static Result<PgTransaction> begin(PGconn* conn, Access access = Access::ReadWrite);

  PgTransaction(PgTransaction&& other) noexcept;
  PgTransaction& operator=(PgTransaction&&) = delete;
  PgTransaction(const PgTransaction&) = delete;
  ~PgTransaction();

  // After a failed commit nothing is left open: the server ends a failed transaction itself, and
  // a failed release is rolled back here.
  Result<void> commit();
  // Undoes the work now, as dropping it does; the outcome is ignored: a failed session fails the
  // next command anyway.
  void undo();
  // Whether it is a savepoint in a block the user opened rather than a transaction of its own.
  bool in_savepoint() const { return savepoint_; }

 private:
  PgTransaction(PGconn* conn, bool savepoint) : conn_(conn), savepoint_(savepoint) {}

  PGconn* conn_;
  bool savepoint_;
};

}  // namespace marovent::db
