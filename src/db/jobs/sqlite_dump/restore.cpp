#include "db/jobs/sqlite_dump/restore.hpp"

#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <initializer_list>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "db/dialect/sql_quote.hpp"
#include "db/dialect/sqlite_names.hpp"
#include "drivers/sqlite/transaction.hpp"
#include "util/ascii.hpp"
#include "util/os_error.hpp"
#include "util/regular_file.hpp"
#include "util/unique_fd.hpp"
#include "util/utf8.hpp"

namespace marovent::db {
namespace {

Result<void> restore_failed(const std::string& message) {
  return fail(fmt::format("{}{}", kRestoreFailed, message));
}

std::string nul_at(std::uint64_t offset) {
  return fmt::format("{}the dump holds a NUL character at byte {}", kRestoreFailed, offset);
}

std::string read_failed(std::string_view reason) {
  return fmt::format("read dump: {}", reason);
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
    word += ascii_upper(*p);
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
  switch (ascii_upper(*p)) {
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

bool is_named(const char* name, std::initializer_list<const char*> names) {
  return name &&
         std::ranges::any_of(names, [&](const char* n) { return sqlite3_stricmp(name, n) == 0; });
}

// Whether a pragma reaches beyond the database being restored: the schema table written as a
// table (writable_schema) or its version set (schema_version), either of which can leave a file
// SQLite cannot read; or a setting of the whole process (its temporary and data folders, its
// heap limits), which every other connection of the program would then live with. `value` is
// the pragma's argument, none when it is only read.
bool pragma_reaches_out(const char* name, const char* value) {
  if (is_named(name, {"writable_schema"})) return true;
  return value && is_named(name, {"schema_version", "temp_store_directory", "data_store_directory",
                                  "soft_heap_limit", "hard_heap_limit"});
}

// What a restore may not do: reach another database file (ATTACH, and DETACH with it), or run a
// pragma whose effect reaches beyond the target.
int refuse_outside_reach(void*, int action, const char* name, const char* value, const char*,
                         const char*) {
  if (action == SQLITE_ATTACH || action == SQLITE_DETACH) return SQLITE_DENY;
  if (action == SQLITE_PRAGMA && pragma_reaches_out(name, value)) return SQLITE_DENY;
  return SQLITE_OK;
}

// The authorizer above for as long as a restore runs.
class RestoreReach {
 public:
  explicit RestoreReach(SqliteConnection& db) : db_(db) {
    sqlite3_set_authorizer(db_.raw(), refuse_outside_reach, nullptr);
  }
  ~RestoreReach() { sqlite3_set_authorizer(db_.raw(), nullptr, nullptr); }
  RestoreReach(const RestoreReach&) = delete;
  RestoreReach& operator=(const RestoreReach&) = delete;

 private:
  SqliteConnection& db_;
};

// How much of a refused statement its message shows.
constexpr std::size_t kShownStatement = 300;

// The statement that starts at `p` (past blanks, comments and empty statements), up to the ";"
// that ends it, as the message of its refusal shows it.
std::string statement_at(const char* p) {
  p = skip_blanks(p);
  while (*p == ';') p = skip_blanks(p + 1);
  const std::string_view rest(p, std::strlen(p));
  std::string text;
  for (std::size_t semicolon = rest.find(';'); semicolon != std::string_view::npos;
       semicolon = rest.find(';', semicolon + 1)) {
    if (semicolon > kShownStatement) break;
    text.assign(rest.substr(0, semicolon + 1));
    if (sqlite3_complete(text.c_str())) return text;
  }
  const std::string_view shown = cut_at_char_boundary(rest, kShownStatement);
  return std::string(shown) + (shown.size() < rest.size() ? "..." : "");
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
    auto dropped =
        db.execute(fmt::format("DROP {} IF EXISTS {}", ascii_upper(type), quote_ident(name)));
    if (!dropped) return dropped;
  }
  return {};
}

// Runs the statements of a text that ends with a NUL, one after another, inside the restore's
// transaction.
Result<void> run_statements(SqliteConnection& db, const char* p,
                            const std::function<bool()>& stop_requested) {
  while (*p) {
    if (stop_requested && stop_requested()) return fail(kRestoreStopped);
    const char* tail = nullptr;
    auto stmt = db.prepare_first(p, tail);
    if (!stmt && (sqlite3_extended_errcode(db.raw()) & 0xff) == SQLITE_AUTH)
      return restore_failed(fmt::format("not allowed in a restore: {}", statement_at(p)));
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
  return {};
}

// Foreign keys off, one immediate transaction, the clean step, then `statements`, committed
// only when all of it worked.
template <class Statements>
Result<void> in_one_transaction(SqliteConnection& db, bool clean, Statements&& statements) {
  // Outside the transaction: inside one the pragma does nothing.
  if (auto off = db.execute("PRAGMA foreign_keys=OFF"); !off) return off;
  auto transaction = SqliteTransaction::begin(db, SqliteTransaction::Kind::Immediate);
  if (!transaction) return restore_failed(transaction.error());
  RestoreReach reach(db);
  if (clean) {
    if (auto dropped = drop_user_objects(db); !dropped) return dropped;
  }
  if (auto ran = statements(); !ran) return ran;
  if (auto committed = transaction->commit(); !committed) return restore_failed(committed.error());
  return {};
}

// Where the text so far may be cut with only whole statements before the cut: after its last
// ";" that ends a line, when SQLite agrees that a statement ends there (a semicolon inside a
// literal or a trigger's body does not end one). 0 when there is no such place yet.
std::size_t whole_statements_end(std::span<char> text) {
  const std::size_t semicolon = std::string_view(text.data(), text.size()).rfind(";\n");
  if (semicolon == std::string_view::npos) return 0;
  const std::size_t cut = semicolon + 2;
  const char kept = std::exchange(text.data()[cut], '\0');
  const bool whole = sqlite3_complete(text.data()) != 0;
  text.data()[cut] = kept;
  return whole ? cut : 0;
}

// A dump's text as it becomes available, piece by piece. `window` is what has come and has not
// been run yet; the byte just past it may be written to, as long as it is given back.
class DumpPieces {
 public:
  virtual ~DumpPieces() = default;
  // Makes up to `wanted` more bytes of the text available; true once the text has all come.
  virtual Result<bool> more(std::size_t wanted) = 0;
  virtual std::span<char> window() = 0;
  // The window's first `count` bytes have been run.
  virtual void consume(std::size_t count) = 0;
};

// A dump file read as it is needed: memory holds the window, never the whole file.
class FilePieces final : public DumpPieces {
 public:
  explicit FilePieces(int fd) : fd_(fd) {}

  Result<bool> more(std::size_t wanted) override {
    const std::size_t had = window_.size();
    int error = 0;
    bool at_end = false;
    window_.resize_and_overwrite(had + wanted, [&](char* data, std::size_t size) {
      std::size_t filled = had;
      while (filled < size) {
        ssize_t got = ::read(fd_, data + filled, size - filled);
        if (got < 0) {
          if (errno == EINTR) continue;
          error = errno;
          break;
        }
        if (got == 0) {
          at_end = true;
          break;
        }
        filled += static_cast<std::size_t>(got);
      }
      return filled;
    });
    if (error) return fail(read_failed(os_error_text(error)));
    return at_end;
  }
  // A std::string's bytes are followed by its NUL.
  std::span<char> window() override { return window_; }
  void consume(std::size_t count) override { window_.erase(0, count); }

 private:
  int fd_;
  std::string window_;
};

// A text already in memory, run where it lies: its window is a view that moves along it.
class MemoryPieces final : public DumpPieces {
 public:
  explicit MemoryPieces(std::span<char> text) : text_(text) {}

  Result<bool> more(std::size_t wanted) override {
    end_ += std::min(wanted, text_.size() - end_);
    return end_ == text_.size();
  }
  std::span<char> window() override { return text_.subspan(begin_, end_ - begin_); }
  void consume(std::size_t count) override { begin_ += count; }

 private:
  std::span<char> text_;
  std::size_t begin_ = 0;  // what is before has been run
  std::size_t end_ = 0;    // what is before has come
};

// Runs a dump's text piece by piece, each run of whole statements as soon as it has come and
// been checked: a NUL fails at once (SQLite would read it as the end of the text), and the text
// must be well-formed UTF-8. Checked, then run while still in the caches, each byte is read
// from memory about once. A piece that holds no statement's end doubles the next one, so a
// statement of any length comes in a few steps.
Result<void> run_in_pieces(SqliteConnection& db, DumpPieces& pieces, std::size_t piece,
                           const std::function<bool()>& stop_requested) {
  piece = std::max<std::size_t>(piece, 1);
  std::uint64_t window_offset = 0;  // where the window starts in the text
  bool at_end = false;
  while (!at_end) {
    const std::size_t had = pieces.window().size();
    auto more = pieces.more(std::max(piece, had));
    if (!more) return fail(std::move(more.error()));
    at_end = *more;
    const std::span<char> window = pieces.window();
    if (const void* nul = std::memchr(window.data() + had, '\0', window.size() - had)) {
      const auto at = static_cast<std::size_t>(static_cast<const char*>(nul) - window.data());
      return fail(nul_at(window_offset + at));
    }
    const std::size_t cut = at_end ? window.size() : whole_statements_end(window);
    if (cut == 0) continue;
    if (!is_valid_utf8(std::string_view(window.data(), cut))) return fail(read_failed(kNotUtf8));
    const char kept = std::exchange(window.data()[cut], '\0');
    auto ran = run_statements(db, window.data(), stop_requested);
    window.data()[cut] = kept;
    if (!ran) return ran;
    pieces.consume(cut);
    window_offset += cut;
  }
  return {};
}

}  // namespace

Result<void> restore_sqlite(SqliteConnection& db, std::span<char> text, bool clean,
                            const std::function<bool()>& stop_requested, std::size_t piece) {
  MemoryPieces pieces(text);
  return in_one_transaction(db, clean,
                            [&] { return run_in_pieces(db, pieces, piece, stop_requested); });
}

Result<void> restore_sqlite_input(SqliteConnection& db, int fd, bool clean,
                                  const std::function<bool()>& stop_requested, std::size_t piece) {
  FilePieces pieces(fd);
  return in_one_transaction(db, clean,
                            [&] { return run_in_pieces(db, pieces, piece, stop_requested); });
}

Result<void> restore_sqlite_file(SqliteConnection& db, const std::string& path, bool clean,
                                 const std::function<bool()>& stop_requested, std::size_t piece) {
  auto fd = open_for_reading(path);
  if (!fd && fd.error().code == 0) return fail(read_failed(wrong_kind_text(path)));
  if (!fd) return fail(read_failed(os_error_text(fd.error().code)));
  return restore_sqlite_input(db, fd->get(), clean, stop_requested, piece);
}

}  // namespace marovent::db
