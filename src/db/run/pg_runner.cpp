#include "db/run/pg_runner.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

#include "db/cells/pg_cells.hpp"
#include "db/drivers/pg_error.hpp"
#include "db/drivers/pg_query.hpp"
#include "db/error_text.hpp"
#include "db/run/command_tag.hpp"
#include "db/run/pg_column_types.hpp"
#include "db/statement_kind.hpp"

namespace marovent::db {
namespace {

constexpr const char* kCursor = "_marovent_cur";
constexpr const char* kSavepoint = "_marovent_wrap";
// MOVE and FETCH counts are 32-bit in the server's grammar.
constexpr std::int64_t kMaxMove = INT_MAX;
// Rows fetched per round trip: the page is converted batch by batch.
constexpr std::int64_t kFetchBatch = 10'000;

bool cancelled(const PGresult* result) {
  const char* state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
  return state && std::string_view(state) == "57014";
}

StatementFailure failure(const PGresult* result) {
  return {pg_error_message(result), cancelled(result)};
}

// One command of the cursor's protocol (extended query, no parameters), rows in `format`.
PgResultPtr exec(PGconn* conn, const std::string& sql, int format = 0) {
  return PgResultPtr(
      PQexecParams(conn, sql.c_str(), 0, nullptr, nullptr, nullptr, nullptr, format));
}

bool ok(const PgResultPtr& r) {
  auto status = r ? PQresultStatus(r.get()) : PGRES_FATAL_ERROR;
  return status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
}

std::int64_t tag_count(const PGresult* r) {
  return affected_from_tag(PQcmdStatus(const_cast<PGresult*>(r))).value_or(0);
}

std::string declare_sql(std::string_view select) {
  return fmt::format("DECLARE {} NO SCROLL CURSOR FOR {}", kCursor, select);
}

// In the selects below, the line feed after the statement ends a trailing line comment, which
// would otherwise hide the closing parenthesis.

// The statement's columns, named positionally, with those that have no binary decoder cast to
// their text form: a cursor of this select sends every value in a form the page can read.
std::string select_with_text_columns(std::string_view statement, const PgCellDecoders& decoders) {
  std::string items;
  std::string names;
  for (int c = 0; c < decoders.columns(); ++c) {
    std::string name = fmt::format("_marovent_c{}", c + 1);
    items += fmt::format("{}{}{}", c ? ", " : "", name,
                         decoders[c] == PgCellDecoder::Null ? "::text" : "");
    names += fmt::format("{}{}", c ? ", " : "", name);
  }
  return fmt::format("SELECT {} FROM ({}\n) AS _marovent_data ({})", items, statement, names);
}

class CursorRead {
 public:
  CursorRead(PgLive::Session& session, std::string_view statement, const PageWindow& window)
      : session_(session), conn_(session.conn()), statement_(statement), window_(window) {}

  // The page, counted to its end; the cursor is closed. A failure leaves the transaction failed.
  std::variant<QueryResult, StatementFailure> run() {
    QueryResult page = window_.empty_page();
    if (auto refused = describe(page)) return std::move(*refused);
    std::int64_t position = 0;
    bool exhausted = false;
    for (std::int64_t left = window_.offset; left > 0 && !exhausted;) {
      std::int64_t step = std::min(left, kMaxMove);
      auto moved = exec(conn_, fmt::format("MOVE FORWARD {} FROM {}", step, kCursor));
      if (!ok(moved)) return failure(moved.get());
      std::int64_t n = tag_count(moved.get());
      position += n;
      left -= step;
      exhausted = n < step;
    }
    // FETCH 0 would read the current row again, so a page of no rows fetches nothing.
    for (std::int64_t want = window_.page_size; want > 0 && !exhausted;) {
      std::int64_t batch = std::min(want, kFetchBatch);
      auto rows = exec(conn_, fmt::format("FETCH FORWARD {} FROM {}", batch, kCursor), 1);
      if (!ok(rows)) return failure(rows.get());
      int n = PQntuples(rows.get());
      for (auto& row : pg_rows_to_values(rows.get(), decoders_))
        page.rows.push_back(std::move(row));
      position += n;
      want -= batch;
      exhausted = n < batch;
    }
    if (!exhausted) {
      auto rest = exec(conn_, fmt::format("MOVE ALL FROM {}", kCursor));
      if (!ok(rest)) return failure(rest.get());
      position += tag_count(rest.get());
    }
    auto closed = exec(conn_, fmt::format("CLOSE {}", kCursor));
    if (!ok(closed)) return failure(closed.get());
    page.total_rows = position;
    return page;
  }

 private:
  // The columns from the cursor's description, so that a result without rows has them too.
  // Columns of a type without a binary decoder (numeric, interval, arrays, enums, …) are read in
  // the server's text form: the cursor is declared again with them cast to text. Fails when the
  // type lookups were refused by the server: they run inside the statement's transaction, which
  // they leave failed, and read nothing but pg_type, so only an interruption (a cancel, a
  // statement timeout) refuses them.
  std::optional<StatementFailure> describe(QueryResult& page) {
    PgResultPtr described(PQdescribePortal(conn_, kCursor));
    if (!ok(described)) return failure(described.get());
    decoders_ = pg_cell_decoders(session_, described.get());
    auto types = pg_column_types(session_, described.get());
    if (PQtransactionStatus(conn_) == PQTRANS_INERROR)
      return StatementFailure{kQueryCancelled, true};
    bool as_text = false;
    for (int c = 0; c < PQnfields(described.get()); ++c) {
      page.columns.push_back(result_column(valid_utf8(PQfname(described.get(), c)), types[c]));
      as_text = as_text || decoders_[c] == PgCellDecoder::Null;
    }
    if (!as_text) return std::nullopt;
    auto closed = exec(conn_, fmt::format("CLOSE {}", kCursor));
    if (!ok(closed)) return failure(closed.get());
    auto declared = exec(conn_, declare_sql(select_with_text_columns(statement_, decoders_)));
    if (!ok(declared)) return failure(declared.get());
    for (int c = 0; c < decoders_.columns(); ++c)
      if (decoders_[c] == PgCellDecoder::Null) decoders_.read_as_text(c);
    return std::nullopt;
  }

  PgLive::Session& session_;
  PGconn* conn_;
  std::string_view statement_;
  const PageWindow& window_;
  PgCellDecoders decoders_;
};

// The cursor path; nothing when the wrap is refused and the statement should run unwrapped.
std::optional<StatementOutcome> run_through_cursor(PgLive::Session& session,
                                                   std::string_view statement,
                                                   const PageWindow& window) {
  PGconn* conn = session.conn();
  const bool in_block = PQtransactionStatus(conn) != PQTRANS_IDLE;
  auto opened = exec(conn, in_block ? fmt::format("SAVEPOINT {}", kSavepoint) : "BEGIN");
  // A failed block refuses the savepoint; unwrapped, the statement meets the same refusal.
  if (!ok(opened))
    return in_block ? std::nullopt : std::optional<StatementOutcome>(failure(opened.get()));

  // The line feed ends a trailing line comment of the statement before the parenthesis.
  auto declared =
      exec(conn, declare_sql(fmt::format("SELECT * FROM ({}\n) AS _marovent_data", statement)));
  if (!ok(declared)) {
    if (in_block) {
      exec(conn, fmt::format("ROLLBACK TO SAVEPOINT {}", kSavepoint));
      exec(conn, fmt::format("RELEASE SAVEPOINT {}", kSavepoint));
    } else {
      exec(conn, "ROLLBACK");
    }
    if (cancelled(declared.get())) return failure(declared.get());
    return std::nullopt;
  }
  // From here the statement belongs to the user's transaction, as it would unwrapped.
  if (in_block) exec(conn, fmt::format("RELEASE SAVEPOINT {}", kSavepoint));

  auto read = CursorRead(session, statement, window).run();
  if (auto* failed = std::get_if<StatementFailure>(&read)) {
    if (!in_block) exec(conn, "ROLLBACK");
    return std::move(*failed);
  }
  if (!in_block) {
    auto committed = exec(conn, "COMMIT");
    if (!ok(committed)) return failure(committed.get());
  }
  return std::get<QueryResult>(std::move(read));
}

// The simple protocol in single-row mode: every result of the text is read to its end (COPY
// data is drained or refused), the first error kept.
StatementOutcome run_unwrapped(PGconn* conn, std::string_view statement, const PageWindow& window) {
  std::string text(statement);
  if (!PQsendQuery(conn, text.c_str())) return StatementFailure{pg_error_message(conn)};
  PQsetSingleRowMode(conn);
  QueryResult page = window.empty_page();
  std::int64_t rows = 0;
  std::optional<std::int64_t> count;  // of the last completion
  bool has_rows = false;              // a result with columns, also one without rows
  PgResultPtr error;
  auto take_columns = [&](const PGresult* r) {
    if (has_rows) return;
    has_rows = true;
    for (int c = 0; c < PQnfields(r); ++c)
      page.columns.push_back(result_column(valid_utf8(PQfname(r, c)), "text"));
  };
  while (PgResultPtr r{PQgetResult(conn)}) {
    switch (PQresultStatus(r.get())) {
      case PGRES_SINGLE_TUPLE:
        take_columns(r.get());
        if (window.keeps(rows)) {
          Json row = Json::array();
          for (int c = 0; c < PQnfields(r.get()); ++c) {
            if (PQgetisnull(r.get(), 0, c)) {
              row.push_back(nullptr);
            } else {
              row.push_back(valid_utf8({PQgetvalue(r.get(), 0, c),
                                        static_cast<std::size_t>(PQgetlength(r.get(), 0, c))}));
            }
          }
          page.rows.push_back(std::move(row));
        }
        ++rows;
        break;
      case PGRES_TUPLES_OK:
        if (PQnfields(r.get()) > 0) take_columns(r.get());
        count = tag_count(r.get());
        break;
      case PGRES_COMMAND_OK:
        count = tag_count(r.get());
        break;
      case PGRES_COPY_OUT: {
        char* buffer = nullptr;
        while (PQgetCopyData(conn, &buffer, 0) > 0) PQfreemem(buffer);
        break;
      }
      case PGRES_COPY_IN:
        PQputCopyEnd(conn, "COPY FROM STDIN is not supported here");
        break;
      case PGRES_EMPTY_QUERY:
        break;
      default:
        if (!error) error = std::move(r);
    }
  }
  if (error) return failure(error.get());
  if (has_rows) {
    page.total_rows = rows;
    return page;
  }
  std::string kind(notice_kind(statement, sql::Dialect::Postgres));
  if (!count) return StatementNotice{0, std::move(kind), "OK", std::nullopt};
  return StatementNotice{0, std::move(kind), std::to_string(*count), *count};
}

}  // namespace

StatementOutcome run_pg_statement(PgLive::Session& session, std::string_view statement,
                                  const PageWindow& window) {
  // libpq takes C strings: the part after a NUL would be dropped without a word.
  if (statement.find('\0') != std::string_view::npos)
    return StatementFailure{std::string(kPgNulRefused)};
  std::optional<StatementOutcome> outcome;
  if (opens_as_query(statement, sql::Dialect::Postgres))
    outcome = run_through_cursor(session, statement, window);
  if (!outcome) outcome = run_unwrapped(session.conn(), statement, window);
  session.take_notices();
  return std::move(*outcome);
}

}  // namespace marovent::db
