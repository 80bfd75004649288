#pragma once

#include <string_view>

#include "util/result.hpp"
#include "util/sql/dialect.hpp"

namespace marovent::db {

inline constexpr const char* kNameEmpty = "Name must not be empty";

// A name that goes into a statement, before it is quoted: not empty once White_Space is
// trimmed, and free of the tokens that could end a statement, start a comment or break out of a
// literal. The first token in the order ; -- /* ' " \ that occurs anywhere is the one named.
// Then no longer than the engine keeps: PostgreSQL cuts a name past 63 bytes with a notice, so
// a statement would act on the object named by the first 63 (drop another schema, rename it);
// MySQL and MariaDB allow 64 characters; SQLite has no limit.
// On success the caller uses the name unchanged (untrimmed).
Result<void> validate_object_name(std::string_view name, sql::Dialect engine);

// The length part of that check alone, for a name that is only ever a bound parameter: the
// server would compare its first 63 bytes and find another object.
Result<void> validate_name_length(std::string_view name, sql::Dialect engine);

}  // namespace marovent::db
