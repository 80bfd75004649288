#pragma once

#include <libpq-fe.h>

#include <string>
#include <string_view>
#include <vector>

#include "drivers/pg/live.hpp"

namespace marovent::db {

// A built-in type's catalog name in upper camel case: the parts between underscores
// capitalised and joined, an array ("_int4") named after its element with "Array" appended:
// "Int4", "PgNodeTree", "Int4Array".
std::string pg_builtin_type_name(std::string_view typname);

// The data type of every column of a typed result: built-in types (OIDs below 10000) by
// pg_builtin_type_name, any other (an enum, a composite, an extension's type) described with
// its name, OID, kind and schema. A type the catalog cannot describe gives its OID alone.
std::vector<std::string> pg_column_types(PgLive::Session& session, const PGresult* result);

}  // namespace marovent::db
