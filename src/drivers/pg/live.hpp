#pragma once

#include <libpq-fe.h>

#include <any>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "drivers/pg/handle.hpp"
#include "drivers/pg/pipeline.hpp"
#include "drivers/tls/tls.hpp"
#include "util/result.hpp"
#include "util/unique_fd.hpp"

namespace marovent::db {

// What a cancel request needs, copied out of the cancel registry and used without any lock.
struct PgCancelData {
  std::shared_ptr<PGcancel> token;  // the dialled address, backend pid and secret key
  TlsDecision tls = TlsDecision::Disable;
  std::shared_ptr<const TlsConfig> tls_config;  // present unless tls is Disable

  // Asks the server to cancel the statement running on the session. The client library of
  // PostgreSQL 15 sends cancel requests without TLS whatever the session uses; servers accept
  // them so, since a cancel request carries no credentials or data.
  Result<void> cancel() const;
};

// A notice or warning the server sent on a session.
struct PgNotice {
  std::string severity;  // the untranslated severity: "NOTICE", "WARNING", ...
  std::string message;   // the primary message alone
  std::string text;      // as a failed statement's error reads (pg_display_error)
};

// Whether a session that the server ends prints its "PostgreSQL connection error: {}" line: the
// session a connection is opened with does, the further sessions of its pool stay silent, so
// that a connection reports its failure once.
enum class PgFailureLine { Print, Silent };

// One open PostgreSQL session. Its own lock keeps it to one command at a time while commands on
// other sessions run in parallel. A watcher thread notices when the server ends the session
// while it is idle (restart, terminated backend, network failure), prints one
// "PostgreSQL connection error: {}" line and leaves the session failed: nothing reconnects.
class PgLive {
 public:
  // Exclusive use of the session while statements run on it.
  class Session {
   public:
    PGconn* conn() const { return owner_->conn_.get(); }
    // The names of the types, in the order given, from the session's cache; OIDs not seen
    // before are looked up with one pg_type query. An OID the server does not know gets "".
    Result<std::vector<std::string>> type_names(std::span<const Oid> oids);
    // pg_exec_pipelined on this session, where each statement marked `keep_plan` is prepared
    // once under a name of the session's own (in the same round trip as its first run) and run
    // by that name afterwards, so the server plans it once per session. When the server has
    // lost them (DISCARD ALL or DEALLOCATE ALL run by the user) the round trip is sent once
    // more with the statements prepared anew, so it is for statements that may run twice; a
    // session that loses them twice plans every statement where it runs from then on.
    Result<std::vector<PgResult>> pipelined(std::span<const PgStatement> statements);
    // The one value of type T that commands keep on this session between calls: a guess they
    // check against the server before relying on it. It goes with the session.
    template <class T>
    T& memo() {
      auto& slot = owner_->memos_[std::type_index(typeid(T))];
      if (!slot.has_value()) slot.emplace<T>();
      return std::any_cast<T&>(slot);
    }
    // The connection's notices since the last call (PgLive::take_notices).
    std::vector<PgNotice> take_notices() { return owner_->take_notices(); }
    // What cancels the statement running on this session.
    PgCancelData cancel_data() const { return owner_->cancel_; }
    // Whether the user holds a transaction open (or failed) in the query editor: the state the
    // editor's session was left in by its last command. On the editor's session itself, or on
    // a session of its own, that is this session's state when the lock was taken.
    bool user_transaction_open() const { return owner_->user_transaction_->load(); }
    ~Session();
    Session(Session&&) = delete;

   private:
    friend class PgLive;
    explicit Session(PgLive& owner) : owner_(&owner), lock_(owner.mutex_) {}
    PgLive* owner_;
    std::unique_lock<std::mutex> lock_;
  };

  // Takes over an open connection and starts watching it; fails when the watcher cannot be
  // set up, since a session nobody watches could not be closed either.
  static Result<std::shared_ptr<PgLive>> start(PgConnPtr conn,
                                               std::shared_ptr<const TlsConfig> tls_config,
                                               PgFailureLine failure_line = PgFailureLine::Print);
  ~PgLive();
  PgLive(const PgLive&) = delete;
  PgLive& operator=(const PgLive&) = delete;

  // Waits until no other command uses the session.
  Session lock() { return Session(*this); }

  PgCancelData cancel_data() const { return cancel_; }
  // The password the session was opened with, as the client library keeps it ("" for none). It
  // is set while the session opens and never after, so it is read without the session's lock.
  std::string password() const;
  // True once the session has failed; every further request on it fails.
  bool failed() const { return failure_reported_.load(); }
  // Whether the last command left the session inside a transaction block, failed or not.
  bool left_in_transaction() const { return left_in_transaction_->load(); }
  // Makes Session::user_transaction_open read the state `editor` was left in rather than this
  // session's own: for the further sessions of a connection, which never hold the user's work.
  void follow_user_transaction_of(const PgLive& editor) {
    user_transaction_ = editor.left_in_transaction_;
  }
  // Notices and warnings the server sent since the last call, oldest first.
  std::vector<PgNotice> take_notices();

 private:
  PgLive(PgConnPtr conn, std::shared_ptr<const TlsConfig> tls_config, net::UniqueFd wake,
         PgFailureLine failure_line);
  void watch();
  // Prints the one line for a failed session, the first time only.
  void report_failure(const std::string& text);
  // After a command: a session that broke during it is reported like one that broke idle.
  void check_after_use();
  static void on_notice(void* self, const PGresult* result);

  mutable std::mutex mutex_;
  PgConnPtr conn_;
  std::shared_ptr<const TlsConfig> tls_config_;
  PgCancelData cancel_;
  std::atomic<bool> failure_reported_{false};
  const PgFailureLine failure_line_;
  // Set as each command lets go of the session; shared with the sessions that follow it.
  std::shared_ptr<std::atomic<bool>> left_in_transaction_ = std::make_shared<std::atomic<bool>>();
  std::shared_ptr<const std::atomic<bool>> user_transaction_ = left_in_transaction_;
  std::string last_fatal_;  // a FATAL report that arrived while idle, under mutex_
  std::unordered_map<Oid, std::string> type_names_;  // under mutex_
  // Statement texts prepared on the server, by the name they were prepared under; the names
  // carry a random part, so no statement of the user's takes one by chance. Under mutex_.
  std::unordered_map<std::string, std::string> kept_plans_;
  std::string plan_prefix_;
  std::uint64_t plans_named_ = 0;
  int plans_lost_ = 0;
  std::unordered_map<std::type_index, std::any> memos_;  // under mutex_
  std::mutex notices_mutex_;
  std::vector<PgNotice> notices_;
  net::UniqueFd wake_;     // eventfd: the destructor wakes the watcher through it
  bool stopping_ = false;  // under mutex_
  std::thread watcher_;
};

}  // namespace marovent::db
