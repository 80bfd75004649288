#pragma once

#include "drivers/pg/live.hpp"
#include "models/change.hpp"
#include "util/result.hpp"
#include "util/sql/dialect.hpp"

namespace marovent::db {

inline constexpr const char* kUserTransactionOpen =
    "A transaction is open on this connection; commit or roll it back in the query editor first";
inline constexpr const char* kChangeSqlEmpty = "SQL text is empty";
inline constexpr const char* kRebuildEndsTransaction =
    "A rebuild script must not end its transaction (COMMIT or ROLLBACK)";

// A statement meant to take effect at once is refused while the session is inside a transaction
// the user opened: it would join it and be undone by the user's ROLLBACK, or stay unseen until
// the user's COMMIT.
Result<void> check_no_user_transaction(bool in_user_transaction);
// Whether the user holds a transaction open, or failed, on the editor's session, whichever
// session of the connection the command runs on: the program ends its own transactions before
// it replies.
bool pg_in_user_transaction(const PgLive::Session& session);

// What every engine refuses before a statement of the change runs: a change inside the user's
// transaction (check_no_user_transaction), a schema or table name longer than the engine keeps
// (validate_name_length), a "ddl" or "alter_table" text with no statement, a
// rebuild script that would end its own transaction part-way. Texts are read by the rules of
// the engine's own client.
Result<void> check_change(const Change& change, bool in_user_transaction, sql::Dialect dialect);

}  // namespace marovent::db
