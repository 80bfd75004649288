#pragma once

#include <libpq-fe.h>

#include <cstddef>
#include <expected>
#include <span>
#include <vector>

#include "drivers/pg/pipeline.hpp"

namespace marovent::db {

// Runs `statements` over several sessions at once: lanes[s] lists, in rising order, the indexes
// of the statements session s runs, each session's share in one round trip as
// pg_exec_pipelined_each runs it. A statement may stand in several lanes (a setting each session
// needs); its first result counts. `take` gets every result in the statements' order, on the
// calling thread, as soon as it has arrived, while the sessions go on. The first failure in the
// statements' order, the server's or take's, is the error with that statement's index; no result
// after it is handed on. Every session is idle when it returns. With one lane it runs there
// without another thread.
std::expected<void, PgRowFailure> pg_exec_spread_each(
    std::span<PGconn* const> sessions, std::span<const PgStatement> statements,
    std::span<const std::vector<std::size_t>> lanes, const PgTakeResult& take);

}  // namespace marovent::db
