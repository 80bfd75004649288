#include "db/schema/compare/rebase_schema.hpp"

#include "util/sql/lexer.hpp"

namespace marovent::db::schema_diff {
namespace {

// A literal's text with its doubled single quotes made single again.
std::string undoubled_quotes(std::string_view body) {
  std::string out;
  out.reserve(body.size());
  for (std::size_t i = 0; i < body.size(); ++i) {
    out += body[i];
    if (body[i] == '\'' && i + 1 < body.size() && body[i + 1] == '\'') ++i;
  }
  return out;
}

// One pass over the text as the engine reads it: a name or quoted name equal to `from` that
// stands right before a "." and is not itself behind one is a qualifier to replace. PostgreSQL
// writes names of regclass-like casts as literals ('p34a.s'::regclass): those literals are read
// as names and rewritten too; every other literal is copied as it is.
std::string rebase_names(Dialect dialect, std::string_view text, std::string_view from,
                         std::string_view to) {
  sql::Lexer lexer(text, dialect);
  std::string out;
  out.reserve(text.size());
  sql::Token token;
  while (lexer.next(token)) {
    const std::string_view piece = lexer.text_of(token);
    const bool name =
        token.kind == sql::TokenKind::Word || token.kind == sql::TokenKind::QuotedName;
    if (name && piece == from && token.end < text.size() && text[token.end] == '.' &&
        (token.begin == 0 || text[token.begin - 1] != '.')) {
      out += to;
      continue;
    }
    const bool name_literal =
        dialect == Dialect::Postgres && token.kind == sql::TokenKind::String && token.closed &&
        piece.size() >= 2 && piece.front() == '\'' && text.substr(token.end).starts_with("::reg");
    if (name_literal) {
      const std::string names = undoubled_quotes(piece.substr(1, piece.size() - 2));
      out += '\'';
      out += doubled_quotes(rebase_names(dialect, names, from, to));
      out += '\'';
      continue;
    }
    out += piece;
  }
  return out;
}

// Most texts (a type, a default) name no schema: where neither the qualifier nor a name literal
// stands, there is nothing to rewrite and the text need not be read token by token.
bool may_name(std::string_view text, std::string_view from) {
  return from.find('\'') != std::string_view::npos || text.find(from) != std::string_view::npos ||
         text.find("::reg") != std::string_view::npos;
}

}  // namespace

std::string rebase_schema(Dialect dialect, std::string_view text, std::string_view from,
                          std::string_view to) {
  if (from.empty() || from == to) return std::string(text);
  // SQLite has one schema per file: its texts never name it.
  if (dialect == Dialect::Sqlite) return std::string(text);
  if (!may_name(text, from)) return std::string(text);
  return rebase_names(dialect, text, from, to);
}

void rebase_snapshot(SchemaSnapshot& source, const SchemaSnapshot& target) {
  if (source.schema == target.schema) return;
  const Dialect dialect = dialect_of(source.db_type);
  auto rebase = [&](std::string& text) {
    if (may_name(text, source.qualifier))
      text = rebase_schema(dialect, text, source.qualifier, target.qualifier);
  };
  auto rebase_column = [&](SnapshotColumn& c) {
    rebase(c.data_type);
    if (c.default_value) rebase(*c.default_value);
    rebase(c.generated_expression);
    rebase(c.collation);
  };
  for (auto& t : source.tables) {
    for (auto& c : t.columns) rebase_column(c);
    rebase(t.partition_key);
    rebase(t.partition_bound);
    for (auto& c : t.check_constraints) rebase(c.definition);
    for (auto& i : t.indexes) rebase(i.definition);
    for (auto& fk : t.foreign_keys)
      if (fk.ref_schema == source.schema) fk.ref_schema = target.schema;
  }
  for (auto& v : source.views) {
    rebase(v.definition);
    for (auto& c : v.columns) rebase_column(c);
    for (auto& i : v.indexes) rebase(i.definition);
  }
  for (auto& d : source.domains) {
    rebase(d.base_type);
    rebase(d.collation);
    if (d.default_value) rebase(*d.default_value);
    for (auto& c : d.checks) rebase(c.definition);
  }
}

}  // namespace marovent::db::schema_diff
