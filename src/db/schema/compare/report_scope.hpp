#pragma once

#include <string_view>

#include "db/schema/compare/sync_sql.hpp"

namespace marovent::db::schema_diff {

// The report's line of what its snapshots hold for the target's engine and every kind of
// object they leave out, so that no report claims more than was compared.
std::string_view report_scope(Dialect dialect);

}  // namespace marovent::db::schema_diff
