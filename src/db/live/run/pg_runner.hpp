#pragma once

#include <functional>
#include <string_view>

#include "db/live/run/statement_outcome.hpp"
#include "drivers/pg/live.hpp"

namespace marovent::db {

// Runs one statement once on a locked session.
//
// A query ("select", "with", "table", "values", also behind comments and parentheses) is
// declared as a cursor over "SELECT * FROM ({statement}) AS _marovent_data", so its rows arrive
// typed and only the page is fetched: MOVE past the offset, FETCH the page in binary form,
// MOVE ALL to count the rest, CLOSE. On an idle session a transaction of its own surrounds the
// cursor; inside the user's transaction block a savepoint guards the DECLARE alone, so a
// refused wrap leaves the block usable and the statement then runs as the user typed it.
//
// Everything else, and a query the cursor refuses, runs unwrapped through the simple protocol
// in single-row mode: rows arrive as text and outside the window are only counted; without rows
// the notice carries the command tag's count ("0" for DDL), or "OK" when there is none.
//
// A statement stopped by a cancel, a time-out or an aborted COPY fails marked interrupted, with
// the server's text. Columns come from the cursor's description, so a result without rows
// keeps them; types without a binary decoder are read in their text form. The server's notices are
// dropped afterwards: nothing reports them, and they must not pile up.
//
// `cancel_asked` tells whether the user asked to cancel the run. The server drops a cancel
// that reaches it between two of the run's commands, so it is asked before each command that
// runs the statement: once it holds, the statement stops there, interrupted, its cursor closed.
StatementOutcome run_pg_statement(PgLive::Session& session, std::string_view statement,
                                  const PageWindow& window,
                                  const std::function<bool()>& cancel_asked);

}  // namespace marovent::db
