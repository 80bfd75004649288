/*
 * Builds the SQL text that follows a column's name in MySQL and MariaDB, and interprets the
 * free-text `extra` attributes and raw defaults that describe such a column. The helpers search a
 * lower-cased copy of `extra`, so the words they are given must be lower case too. Defaults are
 * appended to a definition as they stand, so they must already be SQL, the form mysql_default_sql
 * produces.
 */
#include "db/schema/compare/mysql_column_sql.hpp"

#include "util/ascii.hpp"

#include <array>

namespace marovent::db::schema_diff {
namespace {

// Numeric and bit columns print their defaults as SQL already (42, 1.50, b'1').
bool numeric_type(std::string_view column_type) {
  constexpr std::array<std::string_view, 14> kNumeric{
      "tinyint", "smallint", "mediumint", "int",  "integer", "bigint", "decimal",
      "numeric", "float",    "double",    "real", "bit",     "year",   "bool"};
  const std::string type = ascii_lower(column_type);
  // Cuts off length and modifiers, so "DECIMAL(10,2)" becomes "decimal" and "int unsigned" becomes
  // "int". Comparing the whole base name keeps "point" from matching "int".
  const auto end = type.find_first_of("( ");
  const std::string_view base = std::string_view(type).substr(0, end);
  for (auto n : kNumeric)
    if (base == n) return true;
  return base == "boolean";
}

// The text after `word` in `extra` up to the next blank, or nothing when `word` is absent.
std::optional<std::string> word_after(std::string_view extra, std::string_view word) {
  // The search uses the lowered copy but the result is cut from the original, which keeps its
  // case; ASCII lowering leaves offsets equal. In "DEFAULT_GENERATED on update
  // CURRENT_TIMESTAMP(3)", "on update " is found at 18, so the text from 28 is returned.
  const std::string lower = ascii_lower(extra);
  const auto at = lower.find(word);
  if (at == std::string::npos) return std::nullopt;
  const auto from = at + word.size();
  const auto to = extra.find(' ', from);
  return std::string(extra.substr(from, to == std::string_view::npos ? to : to - from));
}

bool has_word(std::string_view extra, std::string_view word) {
  return ascii_lower(extra).find(word) != std::string::npos;
}

}  // namespace

std::string mysql_string_literal(std::string_view text) {
  std::string out = "'";
  for (char c : text) {
    // Quotes and backslashes are doubled, as both are special inside a MySQL literal by default:
    // it's becomes 'it''s'.
    if (c == '\'' || c == '\\') out += c;
    out += c;
  }
  out += '\'';
  return out;
}

std::optional<std::string> mysql_default_sql(bool mariadb,
                                             const std::optional<std::string>& column_default,
                                             std::string_view column_type, std::string_view extra) {
  if (!column_default) return std::nullopt;
  if (mariadb) {
    // The bare text NULL here means no default; other MariaDB defaults pass through unchanged.
    if (*column_default == "NULL") return std::nullopt;
    return column_default;
  }
  // Tested before the type, because a numeric column may have an expression default too. For
  // example, uuid() becomes (uuid()), while current_timestamp stays bare.
  if (has_word(extra, "default_generated")) {
    if (ascii_lower(*column_default).starts_with("current_timestamp")) return column_default;
    return "(" + *column_default + ")";
  }
  // The text 42 stays 42 for an int column but becomes '42' for a varchar one.
  if (numeric_type(column_type)) return column_default;
  return mysql_string_literal(*column_default);
}

bool mysql_generated(const SnapshotColumn& column) {
  return !column.generated_kind.empty() || has_word(column.extra, "virtual generated") ||
         has_word(column.extra, "stored generated") ||
         has_word(column.extra, "persistent generated");
}

bool mysql_extra_has(std::string_view extra, std::string_view word) {
  return has_word(extra, ascii_lower(word));
}

std::string mysql_on_update(std::string_view extra) {
  return word_after(extra, "on update ").value_or("");
}

std::string mysql_generated_kind(std::string_view extra) {
  if (has_word(extra, "virtual generated")) return "VIRTUAL";
  if (has_word(extra, "stored generated") || has_word(extra, "persistent generated"))
    return "STORED";
  return "";
}

std::string mysql_column_sql(const SnapshotColumn& c) {
  std::string out = c.data_type;
  if (!c.character_set.empty()) out += " CHARACTER SET " + c.character_set;
  if (!c.collation.empty()) out += " COLLATE " + c.collation;
  // A computed column has neither a default nor a nullability of its own.
  if (!c.generated_kind.empty()) {
    // Row kinds are complete in themselves and take no parentheses or expression.
    if (c.generated_kind.starts_with("ROW "))
      out += " GENERATED ALWAYS AS " + c.generated_kind;
    else
      out += " GENERATED ALWAYS AS (" + c.generated_expression + ") " + c.generated_kind;
    if (has_word(c.extra, "invisible")) out += " INVISIBLE";
    if (!c.comment.empty()) out += " COMMENT " + mysql_string_literal(c.comment);
    return out;
  }
  // Nullability is always written out, since MySQL can treat a timestamp column without it as NOT
  // NULL.
  out += c.nullable ? " NULL" : " NOT NULL";
  if (c.default_value) out += " DEFAULT " + *c.default_value;
  if (has_word(c.extra, "auto_increment")) out += " AUTO_INCREMENT";
  if (auto on_update = word_after(c.extra, "on update ")) out += " ON UPDATE " + *on_update;
  if (has_word(c.extra, "invisible")) out += " INVISIBLE";
  if (has_word(c.extra, "without system versioning")) out += " WITHOUT SYSTEM VERSIONING";
  if (!c.comment.empty()) out += " COMMENT " + mysql_string_literal(c.comment);
  if (!c.check.empty()) out += " CHECK (" + c.check + ")";
  return out;
}

}  // namespace marovent::db::schema_diff
