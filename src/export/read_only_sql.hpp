#pragma once

#include <string_view>

#include "util/sql/dialect.hpp"

namespace marovent::exports {

// Whether the query's first word is none of INSERT, UPDATE, DELETE, DROP, ALTER, TRUNCATE,
// CREATE and REPLACE, in any letter case. The first word is the run of ASCII letters after
// leading white space (Unicode White_Space) and comments as the dialect reads them (MySQL's
// "/*! … */" is code, not a comment), so a comment cannot hide a writing statement. This is
// only the first check: the engines' read-only transactions refuse what a word test cannot see.
bool is_read_only_sql(std::string_view sql, sql::Dialect dialect);

}  // namespace marovent::exports
