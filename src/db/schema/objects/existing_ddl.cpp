/*
 * Formats re-creation statements from catalog data that was already read: names are quoted, labels
 * and versions become string literals, and view and constraint definitions go in verbatim. These
 * functions return plain strings, so they have no way to report a bad name.
 */
#include "db/schema/objects/existing_ddl.hpp"

#include <fmt/format.h>

#include "db/dialect/sql_quote.hpp"

namespace marovent::db {
std::string view_ddl(std::string_view schema, std::string_view name, std::string_view definition) {
  return fmt::format("CREATE OR REPLACE VIEW {} AS\n{}", quote_qualified(schema, name), definition);
}

std::string matview_ddl(std::string_view schema, std::string_view name,
                        std::string_view definition) {
  return fmt::format("CREATE MATERIALIZED VIEW {} AS\n{}", quote_qualified(schema, name),
                     definition);
}

std::string sequence_ddl(const SequenceInfo& s) {
  return fmt::format(
      "CREATE SEQUENCE {}\n  INCREMENT BY {}\n  MINVALUE {}\n  MAXVALUE {}\n  START WITH {}\n  {}",
      quote_qualified(s.schema, s.name), s.increment, s.min_value, s.max_value, s.start_value,
      s.cycle ? "CYCLE" : "NO CYCLE");
}

std::string enum_ddl(const EnumInfo& type) {
  std::string labels;
  for (const auto& label : type.labels) {
    // The separator goes in before each label but the first. An empty label still leaves its two
    // quotes in the string, so the test holds after it as well.
    if (!labels.empty()) labels += ", ";
    labels += sql_string_literal(label);
  }
  return fmt::format("CREATE TYPE {} AS ENUM ({});", quote_qualified(type.schema, type.name),
                     labels);
}

std::string extension_ddl(const ExtensionInfo& e) {
  return fmt::format("CREATE EXTENSION IF NOT EXISTS {} WITH SCHEMA {} VERSION {};",
                     quote_ident(e.name), quote_ident(e.schema), sql_string_literal(e.version));
}

std::string constraint_ddl(const ConstraintInfo& c) {
  // The definition already carries the constraint's kind, as in CHECK (qty > 0), so no keyword is
  // added after the name.
  return fmt::format("ALTER TABLE {} ADD CONSTRAINT {} {}", quote_qualified(c.schema, c.table),
                     quote_ident(c.name), c.definition);
}

}  // namespace marovent::db
