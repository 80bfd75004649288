#include "db/sqlite_dump/restore.hpp"

#include <sqlite3.h>

#include <array>
#include <cctype>
#include <string_view>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "db/drivers/sqlite_transaction.hpp"
#include "db/sql_quote.hpp"
#include "db/sqlite_names.hpp"

namespace marovent::db {
namespace {

Result<void> restore_failed(const std::string& message) {
  return fail(fmt::format("restore failed: {}", message));
}

// Past blanks and comments, as SQLite's tokenizer skips them.
const char* skip_blanks(const char* p) {
  for (;;) {
    if (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\f') {
      ++p;
    } else if (p[0] == '-' && p[1] == '-') {
      while (*p && *p != '\n') ++p;
    } else if (p[0] == '/' && p[1] == '*') {
      p += 2;
      while (*p && !(p[0] == '*' && p[1] == '/')) ++p;
      if (*p) p += 2;
    } else {
      return p;
    }
  }
}

// The next word of a statement in upper case (empty when a word does not start there), and
// `p` moved past it.
std::string next_word(const char*& p) {
  p = skip_blanks(p);
  std::string word;
  while (std::isalnum(static_cast<unsigned char>(*p)) || *p == '_') {
    word += static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
    ++p;
  }
  return word;
}

enum class TransactionControl { None, Opens, Ends, RollsBack };

// What a statement does to the transaction, from its first words. Nearly every statement of a
// dump is an INSERT: a first letter that no transaction keyword has settles it at once.
TransactionControl transaction_control(const char* statement) {
  // SQLite passes over empty statements before the one it prepares.
  const char* p = skip_blanks(statement);
  while (*p == ';') p = skip_blanks(p + 1);
  switch (std::toupper(static_cast<unsigned char>(*p))) {
    case 'B':
    case 'C':
    case 'E':
    case 'R':
      break;
    default:
      return TransactionControl::None;
  }
  std::string word = next_word(p);
  if (word == "BEGIN") return TransactionControl::Opens;
  if (word == "COMMIT" || word == "END") return TransactionControl::Ends;
  if (word != "ROLLBACK") return TransactionControl::None;
  // ROLLBACK TO a savepoint stays inside the transaction.
  std::string after = next_word(p);
  if (after == "TRANSACTION") after = next_word(p);
  return after == "TO" ? TransactionControl::None : TransactionControl::RollsBack;
}

// Drops every user object, each by the DROP of its own kind: views, then triggers, then
// tables (whose indexes and triggers go with them), then what indexes are left.
Result<void> drop_user_objects(SqliteConnection& db) {
  std::vector<std::pair<std::string, std::string>> objects;
  {
    auto stmt = db.prepare(fmt::format(
        "SELECT type, name FROM sqlite_master WHERE type IN ('table','view','index','trigger') "
        "AND {} ORDER BY type DESC",
        kSqliteUserObjects));
    if (!stmt) return fail(std::move(stmt.error()));
    for (;;) {
      auto row = stmt->step();
      if (!row) return fail(std::move(row.error()));
      if (!*row) break;
      auto type = stmt->column_text(0);
      auto name = stmt->column_text(1);
      if (type && name) objects.emplace_back(std::move(*type), std::move(*name));
    }
  }
  for (const auto& [type, name] : objects) {
    std::string kind;
    for (char c : type) kind += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    auto dropped = db.execute(fmt::format("DROP {} IF EXISTS {}", kind, quote_ident(name)));
    if (!dropped) return dropped;
  }
  return {};
}

}  // namespace

Result<void> restore_sqlite(SqliteConnection& db, std::string_view text, bool clean,
                            const std::function<bool()>& stop_requested) {
  // SQLite would take a NUL for the end of the text and quietly leave the rest out.
  if (auto nul = text.find('\0'); nul != std::string_view::npos)
    return restore_failed(fmt::format("the dump holds a NUL character at byte {}", nul));
  // Outside the transaction: inside one the pragma does nothing.
  if (auto off = db.execute("PRAGMA foreign_keys=OFF"); !off) return off;
  auto transaction = SqliteTransaction::begin(db, SqliteTransaction::Kind::Immediate);
  if (!transaction) return restore_failed(transaction.error());
  if (clean) {
    if (auto dropped = drop_user_objects(db); !dropped) return dropped;
  }
  const char* p = text.data();
  while (*p) {
    if (stop_requested && stop_requested()) return fail(kRestoreStopped);
    const char* tail = nullptr;
    auto stmt = db.prepare_first(p, tail);
    if (!stmt) return restore_failed(stmt.error());
    const char* statement = std::exchange(p, tail);
    if (!stmt->raw()) continue;  // blanks and comments only
    switch (transaction_control(statement)) {
      case TransactionControl::Opens:
      case TransactionControl::Ends:
        continue;
      case TransactionControl::RollsBack:
        return restore_failed("the dump ends the restore's transaction with ROLLBACK");
      case TransactionControl::None:
        break;
    }
    if (auto ran = stmt->run(); !ran) return restore_failed(ran.error());
    // Whatever ended the transaction, what follows would no longer be undone with the rest.
    if (sqlite3_get_autocommit(db.raw()))
      return restore_failed("a statement of the dump ended the restore's transaction");
  }
  if (auto committed = transaction->commit(); !committed) return restore_failed(committed.error());
  return {};
}

}  // namespace marovent::db
