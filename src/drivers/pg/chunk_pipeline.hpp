#pragma once

#include <libpq-fe.h>

#include <cstddef>
#include <expected>
#include <functional>
#include <span>
#include <string>

#include "util/result.hpp"

namespace marovent::db {

// The statements of a chunked run: `each` for every chunk, or `last` for the last chunk when
// it is given (one of fewer rows).
struct PgChunkStatements {
  std::string each;
  std::string last;
};

// The parameters of chunk `chunk` (from 0) in text form, a null pointer for SQL NULL; they must
// stay valid until the next call. An error refuses the chunk before anything of it is sent.
using PgChunkParams = std::function<Result<std::span<const char* const>>(std::size_t chunk)>;

// Why a chunked run stopped: the chunk, and the display text of the server's error, of the
// client library's, or of the refusal of PgChunkParams (also a NUL in a statement).
struct PgChunkFailure {
  std::size_t chunk;
  std::string message;
  // The session is back where that chunk started, the chunks before it in place, so its rows
  // can be tried again one by one. False when the transaction failed outside the chunk's
  // savepoint or the session was lost.
  bool undone;
};

// Runs `chunks` statements in pipeline mode, each between a savepoint and its release, so that
// a failing chunk is undone alone. `each` is prepared once (text parameters, types inferred by
// the server) and deallocated afterwards; `last` is parsed for its one run. Needs an open
// transaction block. Chunks after a failure are not sent. On return the session is out of
// pipeline mode and idle in its transaction.
std::expected<void, PgChunkFailure> pg_exec_chunks(PGconn* conn,
                                                   const PgChunkStatements& statements,
                                                   std::size_t chunks, const PgChunkParams& params);

}  // namespace marovent::db
