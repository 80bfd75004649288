#pragma once

#include <string_view>

namespace marovent::db {

// Whether a column's `extra` text from information_schema.columns marks it as generated: it
// holds GENERATED in any letter case, whatever else it says ("VIRTUAL GENERATED",
// "STORED GENERATED").
bool mysql_extra_is_generated(std::string_view extra);

}  // namespace marovent::db
