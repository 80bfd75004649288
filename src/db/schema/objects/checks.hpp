#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "util/result.hpp"

namespace marovent::db::object_crud {

// "schema"."name" once both names pass validate_object_name, the schema checked first.
Result<std::string> qual(std::string_view schema, std::string_view name);

// Each name quoted, joined by ", "; nothing is checked.
std::string quoted_cols(const std::vector<std::string>& names);

// A column type as SQL text, trimmed of White_Space: not empty, not ending with ';', without
// comment markers. A semicolon elsewhere passes: the change execution runs one statement only.
Result<std::string> validate_type(std::string_view type);

// A default, predicate or condition as SQL text, trimmed: not empty, not ending with ';'.
Result<std::string> validate_expression(std::string_view expression);

}  // namespace marovent::db::object_crud
