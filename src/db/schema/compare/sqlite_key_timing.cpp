/*
 * Reads the timing of foreign keys from SQL text by walking its tokens once. Blank tokens are
 * dropped first, then an outer loop finds each REFERENCES and an inner loop reads the words of its
 * clause, moving the outer position along.
 */
#include "db/schema/compare/sqlite_key_timing.hpp"

#include "db/schema/compare/sqlite_table_text.hpp"
#include "util/ascii.hpp"
#include "util/sql/lexer.hpp"

namespace marovent::db::schema_diff {

std::vector<SqliteKeyTiming> sqlite_key_timings(std::string_view create_table) {
  std::vector<std::string_view> words;  // every token that carries meaning, in order
  sql::Lexer lexer(create_table, sql::Dialect::Sqlite);
  sql::Token token;
  while (lexer.next(token))
    if (!sql::is_blank(token.kind)) words.push_back(lexer.text_of(token));

  std::vector<SqliteKeyTiming> keys;
  for (std::size_t at = 0; at < words.size(); ++at) {
    if (!ascii_iequals(words[at], "REFERENCES") || at + 1 == words.size()) continue;
    auto& key = keys.emplace_back();
    key.parent = sqlite_unquoted_name(words[++at]);
    // The clause runs to the comma or parenthesis that closes its column or table constraint.
    int depth = 0;
    for (std::size_t next = at + 1; next < words.size(); ++next) {
      const auto w = words[next];
      if (w == "(") {
        ++depth;
      } else if (w == ")") {
        if (depth-- == 0) break;
      } else if (depth > 0) {
        // Words inside parentheses, such as the referenced column names, are not timing words.
        continue;
      } else if (w == "," || ascii_iequals(w, "REFERENCES")) {
        break;
      } else if (ascii_iequals(w, "NOT") && next + 1 < words.size() &&
                 ascii_iequals(words[next + 1], "DEFERRABLE")) {
        key.deferrable = false;
        // Steps over DEFERRABLE, which the next round would otherwise read as a plain DEFERRABLE
        // and turn the flag back on.
        ++next;
      } else if (ascii_iequals(w, "DEFERRABLE")) {
        key.deferrable = true;
      } else if (ascii_iequals(w, "INITIALLY") && next + 1 < words.size()) {
        key.initially_deferred = ascii_iequals(words[++next], "DEFERRED");
      }
      at = next;
    }
    // INITIALLY DEFERRED counts only for a deferrable key, whichever words came first.
    if (!key.deferrable) key.initially_deferred = false;
  }
  return keys;
}

}  // namespace marovent::db::schema_diff
