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
  if (cancelled(result)) return {kQueryCancelled};
  return {pg_error_message(result)};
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

class CursorRead {
 public:
  CursorRead(PgLive::Session& session, const PageWindow& window)
      : session_(session), conn_(session.conn()), window_(window) {}

  // The page, counted to its end; the cursor is closed. A failure leaves the transaction failed.
  std::variant<QueryResult, StatementFailure> run() {
    QueryResult page = window_.empty_page();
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
      if (n > 0) {
        if (auto refused = append(page, rows.get())) return std::move(*refused);
      }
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
  // Fails when the type lookups of the first batch were refused by the server: they run inside
  // the statement's transaction, which they leave failed, and read nothing but pg_type, so only an
  // interruption (a cancel, a statement timeout) refuses them.
  std::optional<StatementFailure> append(QueryResult& page, const PGresult* rows) {
    if (page.columns.empty()) {
      decoders_ = pg_cell_decoders(session_, rows);
      auto types = pg_column_types(session_, rows);
      if (PQtransactionStatus(conn_) == PQTRANS_INERROR) return StatementFailure{kQueryCancelled};
      for (int c = 0; c < PQnfields(rows); ++c)
        page.columns.push_back(result_column(valid_utf8(PQfname(rows, c)), types[c]));
    }
    for (auto& row : pg_rows_to_values(rows, decoders_)) page.rows.push_back(std::move(row));
    return std::nullopt;
  }

  PgLive::Session& session_;
  PGconn* conn_;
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
  auto declared = exec(conn, fmt::format("DECLARE {} NO SCROLL CURSOR FOR SELECT * FROM ({}\n) AS "
                                         "_marovent_data",
                                         kCursor, statement));
  if (!ok(declared)) {
    if (in_block) {
      exec(conn, fmt::format("ROLLBACK TO SAVEPOINT {}", kSavepoint));
      exec(conn, fmt::format("RELEASE SAVEPOINT {}", kSavepoint));
    } else {
      exec(conn, "ROLLBACK");
    }
    if (cancelled(declared.get())) return StatementFailure{kQueryCancelled};
    return std::nullopt;
  }
  // From here the statement belongs to the user's transaction, as it would unwrapped.
  if (in_block) exec(conn, fmt::format("RELEASE SAVEPOINT {}", kSavepoint));

  auto read = CursorRead(session, window).run();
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
  PgResultPtr error;
  while (PgResultPtr r{PQgetResult(conn)}) {
    switch (PQresultStatus(r.get())) {
      case PGRES_SINGLE_TUPLE:
        if (rows == 0)
          for (int c = 0; c < PQnfields(r.get()); ++c)
            page.columns.push_back(result_column(valid_utf8(PQfname(r.get(), c)), "text"));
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
  if (rows > 0) {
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
