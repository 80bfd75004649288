#include "db/live/run/pg_runner.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <string>
#include <vector>

#include "db/live/cells/pg_cells.hpp"
#include "db/live/run/command_tag.hpp"
#include "db/live/run/pg_column_types.hpp"
#include "db/live/run/statement_kind.hpp"
#include "drivers/common/error_text.hpp"
#include "drivers/pg/error.hpp"
#include "drivers/pg/query.hpp"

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

StatementFailure pg_failure(const PGresult* result) {
  return {pg_error_message(result), cancelled(result), pg_result_details(result)};
}

// One command of the cursor's protocol (extended query, no parameters), rows in `format`.
PgResultPtr exec(PGconn* conn, const std::string& sql, int format = 0) {
  return PgResultPtr(
      PQexecParams(conn, sql.c_str(), 0, nullptr, nullptr, nullptr, nullptr, format));
}

// What a run stopped before the server heard of its cancel reports: the same as the server's.
StatementFailure stopped_by_user() {
  return {kQueryCancelled, true};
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

// The statement's columns named positionally, and the select list of those names with the
// columns that have no binary decoder cast to their text form.
struct TextColumns {
  std::string names;
  std::string items;
};
TextColumns text_columns(const PgCellDecoders& decoders) {
  TextColumns out;
  for (int c = 0; c < decoders.columns(); ++c) {
    std::string name = fmt::format("_marovent_c{}", c + 1);
    out.items += fmt::format("{}{}{}", c ? ", " : "", name,
                             decoders[c] == PgCellDecoder::Null ? "::text" : "");
    out.names += fmt::format("{}{}", c ? ", " : "", name);
  }
  return out;
}

// A cursor of this select sends every value of the query in a form the page can read.
std::string select_with_text_columns(std::string_view statement, const PgCellDecoders& decoders) {
  auto columns = text_columns(decoders);
  return fmt::format("SELECT {} FROM ({}\n) AS _marovent_data ({})", columns.items, statement,
                     columns.names);
}

// The same for a statement that writes and returns rows, which no cursor takes: it stands as
// the body of a WITH, where the server runs it once.
std::string with_text_columns(std::string_view statement, const PgCellDecoders& decoders) {
  auto columns = text_columns(decoders);
  return fmt::format("WITH _marovent_data ({}) AS ({}\n) SELECT {} FROM _marovent_data",
                     columns.names, statement, columns.items);
}

class CursorRead {
 public:
  CursorRead(PgLive::Session& session, std::string_view statement, const PageWindow& window,
             const std::function<bool()>& cancel_asked, bool close_at_end)
      : session_(session),
        conn_(session.conn()),
        statement_(statement),
        window_(window),
        cancel_asked_(cancel_asked),
        close_at_end_(close_at_end) {}

  // The page, counted to its end; the cursor is closed when `close_at_end`, else left to the
  // transaction's end. A failure leaves the transaction failed.
  std::variant<QueryResult, StatementFailure> run() {
    QueryResult page = window_.empty_page();
    if (auto refused = describe(page)) return std::move(*refused);
    std::int64_t position = 0;
    bool exhausted = false;
    for (std::int64_t left = window_.offset; left > 0 && !exhausted;) {
      if (cancel_asked_()) return stop();
      std::int64_t step = std::min(left, kMaxMove);
      auto moved = exec(conn_, fmt::format("MOVE FORWARD {} FROM {}", step, kCursor));
      if (!ok(moved)) return pg_failure(moved.get());
      std::int64_t n = tag_count(moved.get());
      position += n;
      left -= step;
      exhausted = n < step;
    }
    // FETCH 0 would read the current row again, so a page of no rows fetches nothing.
    for (std::int64_t want = window_.page_size; want > 0 && !exhausted;) {
      if (cancel_asked_()) return stop();
      std::int64_t batch = std::min(want, kFetchBatch);
      auto rows = exec(conn_, fmt::format("FETCH FORWARD {} FROM {}", batch, kCursor), 1);
      if (!ok(rows)) return pg_failure(rows.get());
      int n = PQntuples(rows.get());
      for (auto& row : pg_rows_to_values(rows.get(), decoders_))
        page.rows.push_back(std::move(row));
      position += n;
      want -= batch;
      exhausted = n < batch;
    }
    if (!exhausted) {
      if (cancel_asked_()) return stop();
      auto rest = exec(conn_, fmt::format("MOVE ALL FROM {}", kCursor));
      if (!ok(rest)) return pg_failure(rest.get());
      position += tag_count(rest.get());
    }
    // Outside the user's block the COMMIT that follows closes the cursor, a round trip less.
    if (close_at_end_) {
      auto closed = exec(conn_, fmt::format("CLOSE {}", kCursor));
      if (!ok(closed)) return pg_failure(closed.get());
    }
    page.total_rows = position;
    return page;
  }

 private:
  // The user's cancel, heard between two commands: the cursor goes, as the server's cancel
  // would leave it.
  StatementFailure stop() {
    exec(conn_, fmt::format("CLOSE {}", kCursor));
    return stopped_by_user();
  }

  // The columns from the cursor's description, so that a result without rows has them too.
  // Columns of a type without a binary decoder (numeric, interval, arrays, enums, …) are read in
  // the server's text form: the cursor is declared again with them cast to text. Fails when the
  // type lookups were refused by the server: they run inside the statement's transaction, which
  // they leave failed, and read nothing but pg_type, so only an interruption (a cancel, a
  // statement timeout) refuses them.
  std::optional<StatementFailure> describe(QueryResult& page) {
    PgResultPtr described(PQdescribePortal(conn_, kCursor));
    if (!ok(described)) return pg_failure(described.get());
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
    if (!ok(closed)) return pg_failure(closed.get());
    auto declared = exec(conn_, declare_sql(select_with_text_columns(statement_, decoders_)));
    if (!ok(declared)) return pg_failure(declared.get());
    for (int c = 0; c < decoders_.columns(); ++c)
      if (decoders_[c] == PgCellDecoder::Null) decoders_.read_as_text(c);
    return std::nullopt;
  }

  PgLive::Session& session_;
  PGconn* conn_;
  std::string_view statement_;
  const PageWindow& window_;
  const std::function<bool()>& cancel_asked_;
  const bool close_at_end_;
  PgCellDecoders decoders_;
};

// The cursor path; nothing when the wrap is refused and the statement should run unwrapped.
std::optional<StatementOutcome> run_through_cursor(PgLive::Session& session,
                                                   std::string_view statement,
                                                   const PageWindow& window,
                                                   const std::function<bool()>& cancel_asked) {
  PGconn* conn = session.conn();
  const bool in_block = PQtransactionStatus(conn) != PQTRANS_IDLE;
  auto opened = exec(conn, in_block ? fmt::format("SAVEPOINT {}", kSavepoint) : "BEGIN");
  // A failed block refuses the savepoint; unwrapped, the statement meets the same refusal.
  if (!ok(opened))
    return in_block ? std::nullopt : std::optional<StatementOutcome>(pg_failure(opened.get()));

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
    if (cancelled(declared.get())) return pg_failure(declared.get());
    return std::nullopt;
  }
  // From here the statement belongs to the user's transaction, as it would unwrapped.
  if (in_block) exec(conn, fmt::format("RELEASE SAVEPOINT {}", kSavepoint));

  auto read = CursorRead(session, statement, window, cancel_asked, in_block).run();
  if (auto* failed = std::get_if<StatementFailure>(&read)) {
    if (!in_block) exec(conn, "ROLLBACK");
    return std::move(*failed);
  }
  if (!in_block) {
    auto committed = exec(conn, "COMMIT");
    if (!ok(committed)) return pg_failure(committed.get());
  }
  return std::get<QueryResult>(std::move(read));
}

// How the rows of a run become a page: by the decoders of a statement described before it ran
// (its values in binary), or else as the text the server sent, every column of type "text".
struct RowForm {
  const PgCellDecoders* decoders = nullptr;
  std::vector<ColumnInfo> columns;  // the described statement's
};

// Every result of the text is read to its end in single-row mode (COPY data is drained or
// refused), the first error kept. The statement has been sent.
StatementOutcome read_run(PGconn* conn, std::string_view statement, const PageWindow& window,
                          RowForm form) {
  PQsetSingleRowMode(conn);
  QueryResult page = window.empty_page();
  std::int64_t rows = 0;
  std::optional<std::int64_t> count;  // of the last completion
  bool has_rows = false;              // a result with columns, also one without rows
  PgResultPtr error;
  auto take_columns = [&](const PGresult* r) {
    if (has_rows) return;
    has_rows = true;
    if (form.decoders) {
      page.columns = std::move(form.columns);
      return;
    }
    for (int c = 0; c < PQnfields(r); ++c)
      page.columns.push_back(result_column(valid_utf8(PQfname(r, c)), "text"));
  };
  auto cell = [&](const PGresult* r, int c) -> Json {
    if (form.decoders) return pg_value_to_json(r, *form.decoders, 0, c);
    if (PQgetisnull(r, 0, c)) return nullptr;
    return valid_utf8({PQgetvalue(r, 0, c), static_cast<std::size_t>(PQgetlength(r, 0, c))});
  };
  while (PgResultPtr r{PQgetResult(conn)}) {
    switch (PQresultStatus(r.get())) {
      case PGRES_SINGLE_TUPLE:
        take_columns(r.get());
        if (window.keeps(rows)) {
          Json row = Json::array();
          for (int c = 0; c < PQnfields(r.get()); ++c) row.push_back(cell(r.get(), c));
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
  if (error) return pg_failure(error.get());
  if (has_rows) {
    page.total_rows = rows;
    return page;
  }
  std::string kind(notice_kind(statement, sql::Dialect::Postgres));
  if (!count) return StatementNotice{0, std::move(kind), "OK", std::nullopt};
  return StatementNotice{0, std::move(kind), std::to_string(*count), *count};
}

// The simple protocol, every value as text.
StatementOutcome run_unwrapped(PGconn* conn, std::string_view statement, const PageWindow& window,
                               const std::function<bool()>& cancel_asked) {
  std::string text(statement);
  if (cancel_asked()) return stopped_by_user();
  if (!PQsendQuery(conn, text.c_str())) return StatementFailure{pg_error_message(conn)};
  return read_run(conn, statement, window, {});
}

// The unnamed statement's description, once the server has parsed `text` without running it.
PgResultPtr describe_unnamed(PGconn* conn, const std::string& text) {
  PgResultPtr prepared(PQprepare(conn, "", text.c_str(), 0, nullptr));
  if (!ok(prepared)) return prepared;
  return PgResultPtr(PQdescribePrepared(conn, ""));
}

// A statement that is no query but answers with rows (INSERT … RETURNING, EXECUTE, SHOW, …),
// described before it runs, so that its rows are typed as a query's are: it runs through the
// extended protocol with its values in binary, and one whose types include some without a
// binary decoder runs inside a WITH that casts those to text. Nothing when it answers with no
// rows, or cannot be described or so wrapped: it then runs unwrapped, as text.
std::optional<StatementOutcome> run_described(PgLive::Session& session, std::string_view statement,
                                              const PageWindow& window,
                                              const std::function<bool()>& cancel_asked) {
  PGconn* conn = session.conn();
  auto status = PQtransactionStatus(conn);
  // A failed block refuses everything; unwrapped, the statement meets the same refusal.
  if (status == PQTRANS_INERROR) return std::nullopt;
  // In the user's block a statement the server cannot parse would fail the block: it is parsed
  // inside a savepoint, and the refusal reported as the statement run unwrapped reports it.
  const bool in_block = status != PQTRANS_IDLE;
  if (in_block && !ok(exec(conn, fmt::format("SAVEPOINT {}", kSavepoint)))) return std::nullopt;
  auto leave = [&](bool undo) {
    if (!in_block) return;
    if (undo) exec(conn, fmt::format("ROLLBACK TO SAVEPOINT {}", kSavepoint));
    exec(conn, fmt::format("RELEASE SAVEPOINT {}", kSavepoint));
  };
  auto refused = [&](const PgResultPtr& r) -> std::optional<StatementOutcome> {
    leave(true);
    if (cancelled(r.get())) return pg_failure(r.get());
    return std::nullopt;
  };

  std::string text(statement);
  auto described = describe_unnamed(conn, text);
  if (!ok(described)) return refused(described);
  if (PQnfields(described.get()) == 0) {
    leave(false);
    return std::nullopt;
  }
  RowForm form;
  PgCellDecoders decoders = pg_cell_decoders(session, described.get());
  auto types = pg_column_types(session, described.get());
  // The type lookups read only pg_type: only an interruption refuses them.
  if (PQtransactionStatus(conn) == PQTRANS_INERROR) {
    leave(true);
    return StatementFailure{kQueryCancelled, true};
  }
  for (int c = 0; c < PQnfields(described.get()); ++c)
    form.columns.push_back(result_column(valid_utf8(PQfname(described.get(), c)), types[c]));
  bool as_text = false;
  for (int c = 0; c < decoders.columns(); ++c)
    as_text = as_text || decoders[c] == PgCellDecoder::Null;
  if (as_text) {
    text = with_text_columns(statement, decoders);
    auto wrapped = describe_unnamed(conn, text);
    if (!ok(wrapped)) return refused(wrapped);
    for (int c = 0; c < decoders.columns(); ++c)
      if (decoders[c] == PgCellDecoder::Null) decoders.read_as_text(c);
  }
  leave(false);
  form.decoders = &decoders;
  if (cancel_asked()) return stopped_by_user();
  if (!PQsendQueryParams(conn, text.c_str(), 0, nullptr, nullptr, nullptr, nullptr, 1))
    return StatementFailure{pg_error_message(conn)};
  return read_run(conn, statement, window, std::move(form));
}

}  // namespace

StatementOutcome run_pg_statement(PgLive::Session& session, std::string_view statement,
                                  const PageWindow& window,
                                  const std::function<bool()>& cancel_asked) {
  // libpq takes C strings: the part after a NUL would be dropped without a word.
  if (statement.find('\0') != std::string_view::npos)
    return StatementFailure{std::string(kPgNulRefused)};
  if (cancel_asked()) return stopped_by_user();
  std::optional<StatementOutcome> outcome;
  if (opens_as_query(statement, sql::Dialect::Postgres))
    outcome = run_through_cursor(session, statement, window, cancel_asked);
  if (!outcome && pg_may_return_rows(statement))
    outcome = run_described(session, statement, window, cancel_asked);
  if (!outcome) outcome = run_unwrapped(session.conn(), statement, window, cancel_asked);
  session.take_notices();
  return std::move(*outcome);
}

}  // namespace marovent::db
