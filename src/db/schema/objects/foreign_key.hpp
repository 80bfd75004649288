#pragma once

#include <string>
#include <string_view>

#include "models/object_params/shared_fields.hpp"
#include "util/result.hpp"

namespace marovent::db::object_crud {

inline constexpr const char* kForeignKeyNeedsColumns =
    "FOREIGN KEY requires source and referenced columns";

// " ON DELETE {}" and " ON UPDATE {}" for the actions given, each exactly one of NO ACTION,
// RESTRICT, CASCADE, SET NULL, SET DEFAULT; another text is refused naming it.
Result<std::string> referential_actions(const ForeignKeyFields& key);

// "{}.{}" of the referenced schema and table, both checked.
Result<std::string> referenced_table(const ForeignKeyFields& key);

}  // namespace marovent::db::object_crud
