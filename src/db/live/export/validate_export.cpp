/*
 * Gates an export before its file is created: the path must be absolute, the SQL read-only and
 * exactly one statement. Returns the statement as the splitter gives it, not the caller's raw
 * text.
 */
#include "db/live/export/validate_export.hpp"

#include "export/read_only_sql.hpp"
#include "util/sql/split.hpp"

namespace marovent::db {

Result<std::string> validate_export_inputs(std::string_view sql, std::string_view path,
                                           sql::Dialect dialect) {
  if (path.empty() || path.front() != '/') return fail(kExportPathNotAbsolute);
  if (!exports::is_read_only_sql(sql, dialect)) return fail(kExportReadOnlyOnly);
  auto statements = sql::split_statements(sql, dialect);
  if (statements.size() != 1) return fail(kExportSingleQuery);
  return std::move(statements.front());
}

}  // namespace marovent::db
