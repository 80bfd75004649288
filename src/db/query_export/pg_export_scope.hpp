#pragma once

#include <libpq-fe.h>

#include "util/result.hpp"

namespace marovent::db {

// The read-only unit the PostgreSQL export reads in, always undone. On an idle session it is a
// READ ONLY transaction. Inside a transaction block the user left open it is a savepoint with
// the rest of the block set read-only, so the user's transaction and its uncommitted rows
// survive the export; rolling back to the savepoint also ends the read-only setting.
class PgExportScope {
 public:
  // The error is the display text of the statement that failed. In a failed transaction block
  // the SAVEPOINT fails and nothing more is sent.
  static Result<PgExportScope> open(PGconn* conn);

  PgExportScope(PgExportScope&& other) noexcept;
  PgExportScope& operator=(PgExportScope&&) = delete;
  ~PgExportScope() { end(); }

  // Undoes the scope; the outcome is ignored: a failed session fails the next command anyway.
  void end();

 private:
  PgExportScope(PGconn* conn, bool savepoint) : conn_(conn), savepoint_(savepoint) {}

  PGconn* conn_;
  bool savepoint_;
};

}  // namespace marovent::db
