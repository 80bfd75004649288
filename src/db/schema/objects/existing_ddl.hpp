#pragma once

#include <string>
#include <string_view>

#include "models/pg_objects.hpp"

namespace marovent::db {

// The statements that re-create existing PostgreSQL objects, from what the catalog says of them.
// Every name is double-quoted; nothing ends in a semicolon unless the statement's form has one.

// "CREATE OR REPLACE VIEW s.v AS\n" and the definition as the server prints it.
std::string view_ddl(std::string_view schema, std::string_view name, std::string_view definition);
// "CREATE MATERIALIZED VIEW s.m AS\n" and the stored definition.
std::string matview_ddl(std::string_view schema, std::string_view name,
                        std::string_view definition);
// CREATE SEQUENCE with one indented line per option, the numbers as the server writes them.
std::string sequence_ddl(const SequenceInfo& sequence);
// CREATE TYPE ... AS ENUM ('a', 'b''s');
std::string enum_ddl(const EnumInfo& type);
// CREATE EXTENSION IF NOT EXISTS ... WITH SCHEMA ... VERSION '...';
std::string extension_ddl(const ExtensionInfo& extension);
// ALTER TABLE s.t ADD CONSTRAINT c and the server's definition.
std::string constraint_ddl(const ConstraintInfo& constraint);

}  // namespace marovent::db
