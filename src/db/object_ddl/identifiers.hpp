#pragma once

#include <string_view>

#include "util/result.hpp"

namespace marovent::db {

inline constexpr const char* kNameEmpty = "Name must not be empty";

// A name that goes into a statement, before it is quoted: not empty once White_Space is
// trimmed, and free of the tokens that could end a statement, start a comment or break out of a
// literal. The first token in the order ; -- /* ' " \ that occurs anywhere is the one named.
// On success the caller uses the name unchanged (untrimmed).
Result<void> validate_object_name(std::string_view name);

}  // namespace marovent::db
