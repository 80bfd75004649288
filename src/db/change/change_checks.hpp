#pragma once

#include "models/change.hpp"
#include "util/result.hpp"
#include "util/sql/dialect.hpp"

namespace marovent::db {

inline constexpr const char* kUserTransactionOpen =
    "A transaction is open on this connection; commit or roll it back in the query editor first";
inline constexpr const char* kChangeSqlEmpty = "SQL text is empty";
inline constexpr const char* kRebuildEndsTransaction =
    "A rebuild script must not end its transaction (COMMIT or ROLLBACK)";

// What every engine refuses before a statement of the change runs: a change while the session
// is inside a transaction the user opened (its statements would join it and be undone by the
// user's ROLLBACK, or stay unseen until the user's COMMIT), a "ddl" or "alter_table" text with
// no statement, a rebuild script that would end its own transaction part-way. Texts are read
// by the rules of the engine's own client.
Result<void> check_change(const Change& change, bool in_user_transaction, sql::Dialect dialect);

}  // namespace marovent::db
