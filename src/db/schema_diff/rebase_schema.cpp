/*
 * Carries the SQL text of a source snapshot from its own schema qualifier to the target's, in
 * place. The snapshot walk hands each type, default, check and view text to the dialect's scanner,
 * which goes left to right, swaps the qualifier where a name may start and copies quoted runs and
 * whole words untouched. Text in SQLite's dialect comes back as it was.
 */
#include "db/schema_diff/rebase_schema.hpp"

#include <optional>

namespace marovent::db::schema_diff {
namespace {

// Bytes from 0x80 up count as name characters, so a multi-byte UTF-8 letter never splits a word.
bool name_char(char c) {
  const auto u = static_cast<unsigned char>(c);
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '$' || u >= 0x80;
}

// Where a name may start: not inside a word, a quoted name or after a dot.
bool name_start(std::string_view text, std::size_t i) {
  if (i == 0) return true;
  const char before = text[i - 1];
  return !name_char(before) && before != '.' && before != '"' && before != '`';
}

class Rebaser {
 public:
  // The dot belongs to the match: from "app", "app.users" is replaced but "apple.users" is not.
  Rebaser(std::string_view text, std::string from, std::string to)
      : text_(text), from_(std::move(from) + "."), to_(std::move(to) + ".") {}

  // At a name start holding the qualifier: writes the replacement and moves past it.
  bool replace_at(std::size_t& i, std::string& out) const {
    // The start check keeps "myapp.users" and "x.app.users" as they are when the qualifier is
    // "app".
    if (!name_start(text_, i) || text_.substr(i, from_.size()) != from_) return false;
    out += to_;
    i += from_.size();
    return true;
  }

  // The quoted run opening at `i` (a name or a literal), copied whole; `i` moves past it.
  // Doubled quotes stay inside; with `backslash`, a backslash escapes the next character.
  std::size_t run_end(std::size_t i, char quote, bool backslash) const {
    std::size_t j = i + 1;
    while (j < text_.size()) {
      if (backslash && text_[j] == '\\') {
        j += 2;
        continue;
      }
      if (text_[j] == quote) {
        if (j + 1 < text_.size() && text_[j + 1] == quote) {
          j += 2;
          continue;
        }
        return j + 1;
      }
      ++j;
    }
    // An unclosed run reaches to the end of the text. An escape in last place can push j past it,
    // so the size is returned, not j.
    return text_.size();
  }

  // Only a view: the text passed in must outlive the Rebaser.
  std::string_view text_;
  std::string from_;
  std::string to_;
};

std::string rebase_pg(std::string_view text, std::string_view from, std::string_view to) {
  const Rebaser names(text, std::string(from), std::string(to));
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    // Tried before the quote branches, so a qualifier that is itself quoted is replaced before its
    // opening quote is taken for a run to copy.
    if (names.replace_at(i, out)) continue;
    const char c = text[i];
    if (c == '\'') {
      // The E must stand alone as a prefix: in E'a\'b' the backslash hides the middle quote, while
      // in a plain literal it is an ordinary character.
      const bool escaped =
          i > 0 && (text[i - 1] == 'E' || text[i - 1] == 'e') && name_start(text, i - 1);
      const std::size_t end = names.run_end(i, '\'', escaped);
      const std::string_view literal = text.substr(i, end - i);
      // A literal cast to a reg type names an object, so 'app.t_seq'::regclass becomes
      // 'shop.t_seq'::regclass when app turns into shop; other literals are data and stay. The
      // size check keeps the subtraction below from wrapping.
      if (text.substr(end).starts_with("::reg") && literal.size() >= 2) {
        // The name inside the literal: its own single quotes doubled.
        const Rebaser inside(literal.substr(1, literal.size() - 2), doubled_quotes(from),
                             doubled_quotes(to));
        out += '\'';
        std::size_t k = 0;
        while (k < inside.text_.size()) {
          if (inside.replace_at(k, out)) continue;
          out += inside.text_[k++];
        }
        out += '\'';
      } else {
        out += literal;
      }
      i = end;
      continue;
    }
    if (c == '"') {
      const std::size_t end = names.run_end(i, '"', false);
      out += text.substr(i, end - i);
      i = end;
      continue;
    }
    if (name_char(c)) {
      std::size_t end = i;
      while (end < text.size() && name_char(text[end])) ++end;
      out += text.substr(i, end - i);
      i = end;
      continue;
    }
    out += c;
    ++i;
  }
  return out;
}

std::string rebase_mysql(std::string_view text, std::string_view from, std::string_view to) {
  const Rebaser names(text, std::string(from), std::string(to));
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    if (names.replace_at(i, out)) continue;
    const char c = text[i];
    if (c == '\'' || c == '"' || c == '`') {
      // Backslash escapes apply in single and double quotes, but not in backticks.
      const std::size_t end = names.run_end(i, c, c != '`');
      out += text.substr(i, end - i);
      i = end;
      continue;
    }
    if (name_char(c)) {
      std::size_t end = i;
      while (end < text.size() && name_char(text[end])) ++end;
      out += text.substr(i, end - i);
      i = end;
      continue;
    }
    out += c;
    ++i;
  }
  return out;
}

}  // namespace

std::string rebase_schema(Dialect dialect, std::string_view text, std::string_view from,
                          std::string_view to) {
  // An empty qualifier would become a lone "." and match the dot of a number such as " .5".
  if (from.empty() || from == to) return std::string(text);
  switch (dialect) {
    case Dialect::Postgres:
      return rebase_pg(text, from, to);
    case Dialect::MySql:
      return rebase_mysql(text, from, to);
    case Dialect::Sqlite:
      break;
  }
  return std::string(text);
}

void rebase_snapshot(SchemaSnapshot& source, const SchemaSnapshot& target) {
  if (source.schema == target.schema) return;
  const Dialect dialect = dialect_of(source.db_type);
  auto rebase = [&](std::string& text) {
    text = rebase_schema(dialect, text, source.qualifier, target.qualifier);
  };
  for (auto& t : source.tables) {
    for (auto& c : t.columns) {
      rebase(c.data_type);
      if (c.default_value) rebase(*c.default_value);
    }
    for (auto& c : t.check_constraints) rebase(c.definition);
    // A bare schema name, not SQL, so it is compared whole; keys into other schemas keep theirs.
    for (auto& fk : t.foreign_keys)
      if (fk.ref_schema == source.schema) fk.ref_schema = target.schema;
  }
  for (auto& v : source.views) rebase(v.definition);
}

}  // namespace marovent::db::schema_diff
