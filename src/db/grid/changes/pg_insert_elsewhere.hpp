#pragma once

#include <libpq-fe.h>

#include <string>

namespace marovent::db {

// Why the server inserted no row into the table the grid named, for an INSERT it accepted with
// a count of 0: the table's INSTEAD rules ran in its place (a table kept by rules, whose rules
// put each row in another table) or a BEFORE INSERT trigger returned no row. Names them, says
// the insert was undone, and where the user can make it; read inside the insert's own
// transaction, before it is rolled back.
std::string pg_no_row_inserted(PGconn* conn, const std::string& schema, const std::string& table);

}  // namespace marovent::db
