#include "drivers/pg/chunk_pipeline.hpp"

#include <fmt/format.h>

#include <atomic>
#include <cstdint>
#include <optional>
#include <vector>

#include "drivers/pg/error.hpp"
#include "drivers/pg/pipeline_reader.hpp"
#include "drivers/pg/query.hpp"

namespace marovent::db {
namespace {

// Names of our own, apart from PgTransaction's savepoint.
constexpr const char* kChunkSavepoint = "SAVEPOINT marovent_chunk";
constexpr const char* kChunkRelease = "RELEASE SAVEPOINT marovent_chunk";
constexpr const char* kChunkRollback = "ROLLBACK TO SAVEPOINT marovent_chunk";

// A prepared statement outlives the transaction, and one left behind where it could not be
// deallocated (a failed transaction, a lost session) must not block the next run: each run
// names its own.
std::string statement_name() {
  static std::atomic<std::uint64_t> runs{0};
  return fmt::format("marovent_chunk_{}", ++runs);
}

enum class Step { Savepoint, Prepare, Rows, Release };

struct Sent {
  std::size_t chunk;
  Step step;
};

// One run: what was sent, in order, so that each result read is known by its chunk and step.
class ChunkRun {
 public:
  ChunkRun(PGconn* conn, const PgChunkStatements& statements, std::size_t chunks)
      : conn_(conn), statements_(statements), chunks_(chunks), reader_(conn) {}

  bool going() const { return connected_ && !reader_.failed() && !refused_; }

  void refuse(std::size_t chunk, std::string message) {
    refused_ = PgChunkFailure{chunk, std::move(message), true};
  }

  // Sends the chunk and asks for its results; false when the client library refused a part.
  bool send(std::size_t chunk, std::span<const char* const> values) {
    const bool last = chunk + 1 == chunks_ && !statements_.last.empty();
    if (!queue(chunk, Step::Savepoint, no_params(kChunkSavepoint))) return false;
    if (!last && !prepare_at_) {
      prepare_at_ = sent_.size();
      if (!queue(chunk, Step::Prepare,
                 PQsendPrepare(conn_, name_.c_str(), statements_.each.c_str(), 0, nullptr)))
        return false;
    }
    const int count = static_cast<int>(values.size());
    const int rows =
        last ? PQsendQueryParams(conn_, statements_.last.c_str(), count, nullptr, values.data(),
                                 nullptr, nullptr, 0)
             : PQsendQueryPrepared(conn_, name_.c_str(), count, values.data(), nullptr, nullptr, 0);
    if (!queue(chunk, Step::Rows, rows)) return false;
    if (!queue(chunk, Step::Release, no_params(kChunkRelease))) return false;
    PQsendFlushRequest(conn_);
    PQflush(conn_);
    return true;
  }

  // Reads the results of every chunk before `chunk`, so that only the last one sent is still
  // on its way while the next is being made.
  void read_before(std::size_t chunk) {
    while (connected_ && read_ < sent_.size() && sent_[read_].chunk < chunk)
      connected_ = reader_.read_one(read_++);
  }

  std::expected<void, PgChunkFailure> finish() {
    PQpipelineSync(conn_);
    while (connected_ && read_ < sent_.size()) connected_ = reader_.read_one(read_++);
    if (connected_) reader_.read_to_sync();
    PQexitPipelineMode(conn_);

    std::optional<PgChunkFailure> failure = std::move(refused_);
    // A statement the server refused was sent before the chunk refused here.
    if (auto& failed = reader_.failure()) {
      const Sent& at = sent_[failed->row];
      failure = PgChunkFailure{at.chunk, std::move(failed->message), at.step != Step::Savepoint};
    }
    if (failure && savepoint_held(failure->chunk))
      failure->undone = static_cast<bool>(pg_exec_batch(conn_, kChunkRollback));
    if (prepared() && PQtransactionStatus(conn_) == PQTRANS_INTRANS)
      (void)pg_exec_batch(conn_, "DEALLOCATE " + name_);
    if (failure) return std::unexpected(std::move(*failure));
    return {};
  }

 private:
  int no_params(const char* sql) {
    return PQsendQueryParams(conn_, sql, 0, nullptr, nullptr, nullptr, nullptr, 0);
  }

  bool queue(std::size_t chunk, Step step, int sent) {
    if (sent != 1) {
      refused_ = PgChunkFailure{chunk, one_line(PQerrorMessage(conn_)), true};
      return false;
    }
    sent_.push_back({chunk, step});
    return true;
  }

  // Whether the chunk's savepoint was set: sent, and no failure before it.
  bool savepoint_held(std::size_t chunk) const {
    for (std::size_t i = 0; i < sent_.size() && sent_[i].chunk <= chunk; ++i) {
      if (sent_[i].chunk != chunk || sent_[i].step != Step::Savepoint) continue;
      return i < read_ && !failed_at_or_before(i);
    }
    return false;
  }

  bool prepared() const {
    return prepare_at_ && *prepare_at_ < read_ && !failed_at_or_before(*prepare_at_);
  }

  bool failed_at_or_before(std::size_t index) const {
    const auto& failed = reader_.failure();
    return failed && failed->row <= index;
  }

  PGconn* conn_;
  const PgChunkStatements& statements_;
  std::size_t chunks_;
  const std::string name_ = statement_name();
  PgPipelineReader reader_;
  std::vector<Sent> sent_;
  std::size_t read_ = 0;  // results read, in the order of sent_
  std::optional<std::size_t> prepare_at_;
  std::optional<PgChunkFailure> refused_;  // found here before the chunk was sent whole
  bool connected_ = true;
};

}  // namespace

std::expected<void, PgChunkFailure> pg_exec_chunks(PGconn* conn,
                                                   const PgChunkStatements& statements,
                                                   std::size_t chunks,
                                                   const PgChunkParams& params) {
  if (chunks == 0) return {};
  if (pg_holds_nul(statements.each) || pg_holds_nul(statements.last))
    return std::unexpected(PgChunkFailure{0, std::string(kPgNulRefused), true});
  if (PQenterPipelineMode(conn) != 1)
    return std::unexpected(PgChunkFailure{0, one_line(PQerrorMessage(conn)), true});
  ChunkRun run(conn, statements, chunks);
  for (std::size_t chunk = 0; chunk < chunks && run.going(); ++chunk) {
    auto values = params(chunk);
    if (!values) {
      run.refuse(chunk, std::move(values.error()));
      break;
    }
    if (!run.send(chunk, *values)) break;
    run.read_before(chunk);
  }
  return run.finish();
}

}  // namespace marovent::db
