#pragma once

#include <string_view>

#include "util/result.hpp"

namespace marovent::db {

// The check of every name an object command writes into SQL text (always quoted as well):
// "Name must not be empty" when it is empty or only white space, else "Name contains forbidden
// character(s): {}" with the first of ";", "--", "/*", "'", "\"" and "\\" that it holds, in
// that order. The name itself is used as given, never trimmed.
Result<void> validate_object_name(std::string_view name);

}  // namespace marovent::db
