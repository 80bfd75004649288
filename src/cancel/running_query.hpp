#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "cancel/cancel_handle.hpp"
#include "drivers/sqlite/connection.hpp"

namespace marovent {

class CancelRegistry;
class RunningMySqlSession;

// Marks one query run or export as in flight on a connection, under the identifier the page
// chose for it (if any), so that cancel_query can stop this run alone, and can still reach it
// after the connection was replaced. The run names the session it holds with hold(); until
// then, and after it ends, a cancel does not reach it.
//
//   RunningQuery run(state.cancel, connection_id, run_id);
//   ... with the connection's session: run.hold(session.cancel_data()) ...
class RunningQuery {
 public:
  RunningQuery(CancelRegistry& registry, std::string connection_id,
               std::optional<std::string> run_id);
  ~RunningQuery();
  RunningQuery(const RunningQuery&) = delete;
  RunningQuery& operator=(const RunningQuery&) = delete;

  // What interrupts this run's statements: the PostgreSQL session's cancel data, the SQLite
  // connection's interrupt, or a MySQL/MariaDB cancel data naming this run's session only.
  void hold(CancelHandle target);
  void hold(const db::SqliteConnection& connection) { hold(connection.interrupt_handle()); }
  void hold(const db::PgLive::Session& session) { hold(session.cancel_data()); }
  void hold(const db::MySqlLive& live, const RunningMySqlSession& session);
  // A session of the pool of `live` that only this run's cancel reaches.
  void hold(const db::MySqlLive& live, const db::MySqlLive::Lease& lease);
  // The run holds the session until the guard goes, which must be before the session is handed
  // on: from then a cancel no longer reaches it.
  class [[nodiscard]] Holding {
   public:
    explicit Holding(RunningQuery& run) : run_(run) {}
    ~Holding() { run_.let_go(); }
    Holding(const Holding&) = delete;
    Holding& operator=(const Holding&) = delete;

   private:
    RunningQuery& run_;
  };
  template <class... Session>
  Holding holding(const Session&... session) {
    hold(session...);
    return Holding(*this);
  }
  void let_go();
  // True once a cancel request reached this run.
  bool cancelled() const { return cancelled_->load(); }

 private:
  CancelRegistry& registry_;
  std::shared_ptr<std::atomic<bool>> cancelled_;
  std::uint64_t token_;
};

}  // namespace marovent
