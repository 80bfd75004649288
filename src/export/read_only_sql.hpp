#pragma once

#include <string_view>

namespace marovent::exports {

// Whether the query's first word is none of INSERT, UPDATE, DELETE, DROP, ALTER, TRUNCATE,
// CREATE and REPLACE, in any letter case. The first word is the run of ASCII letters after
// leading white space (Unicode White_Space) and comments ("--" to the line end, "/* */"), so a
// comment cannot hide a writing statement. This is only the first check: the engines' read-only
// transactions refuse what a word test cannot see.
bool is_read_only_sql(std::string_view sql);

}  // namespace marovent::exports
