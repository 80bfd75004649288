#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace marovent::db {

// The row count of a PostgreSQL command tag ("INSERT 0 3", "UPDATE 2"): its last word read as
// a signed 64-bit decimal, or none when there is no word or it does not read.
std::optional<std::int64_t> affected_from_tag(std::string_view tag);

}  // namespace marovent::db
