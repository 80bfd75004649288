#pragma once

#include <string>
#include <string_view>

#include "util/result.hpp"
#include "util/sql/dialect.hpp"

namespace marovent::db {

inline constexpr const char* kExportPathNotAbsolute = "Export path must be absolute";
inline constexpr const char* kExportReadOnlyOnly =
    "Export accepts read-only queries only "
    "(INSERT/UPDATE/DELETE/DROP/ALTER/TRUNCATE/CREATE/REPLACE are rejected)";
inline constexpr const char* kExportSingleQuery = "Export accepts a single query";

// The checks every runner makes before it creates the file, the first failing one deciding:
// an absolute path, a first word that does not write, exactly one statement. Gives that one
// statement as the splitter cuts it (trimmed, without its semicolon), which is what the runners
// send: a trailing ";" would break PostgreSQL's DECLARE.
// The dialect is the connection's: a statement hidden from one engine's reading is never sent.
Result<std::string> validate_export_inputs(std::string_view sql, std::string_view path,
                                           sql::Dialect dialect);

}  // namespace marovent::db
