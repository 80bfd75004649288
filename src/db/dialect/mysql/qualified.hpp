#pragma once

#include <string>
#include <string_view>

namespace marovent::db {

// The schema-qualified MySQL identifier of a table: both names in backticks, backticks inside
// them doubled, joined by a dot.
std::string qualified(std::string_view schema, std::string_view table);

}  // namespace marovent::db
