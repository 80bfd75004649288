/*
 * Shares one libpq connection between command threads and a watcher that notices when the server
 * drops it. Commands hold mutex_ through a Session; the watcher sleeps in poll without it and
 * takes it to touch the connection. Either side reports a broken connection through
 * report_failure, which marks the session failed for good. Notices queue under a lock of their
 * own, so taking them need not wait for a running command.
 */
#include "drivers/pg/live.hpp"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <fmt/format.h>
#include <cerrno>
#include <cstdio>
#include <system_error>

#include "drivers/common/error_text.hpp"
#include "drivers/pg/error.hpp"
#include "drivers/pg/query.hpp"
#include "util/uuid.hpp"

namespace marovent::db {
namespace {

// Once this many notices wait to be taken, later ones are dropped and the oldest stay.
constexpr std::size_t kMaxKeptNotices = 1000;

}  // namespace

// Uses the token and not the connection, so another thread can call it while a statement holds the
// session. Success means the request was sent, not that the statement has stopped.
Result<void> PgCancelData::cancel() const {
  if (!token) return fail("no cancel token");
  char err[256] = {0};
  if (PQcancel(token.get(), err, sizeof err) != 1) return fail(sanitize_error(one_line(err)));
  return {};
}

Result<std::shared_ptr<PgLive>> PgLive::start(PgConnPtr conn,
                                              std::shared_ptr<const TlsConfig> tls_config,
                                              PgFailureLine failure_line) {
  net::UniqueFd wake(::eventfd(0, EFD_CLOEXEC));
  if (!wake)
    return fail(fmt::format("failed to watch the PostgreSQL connection: {}",
                            std::generic_category().message(errno)));
  std::shared_ptr<PgLive> live(
      new PgLive(std::move(conn), std::move(tls_config), std::move(wake), failure_line));
  // The thread captures a raw pointer: a shared one would keep the session alive from its own
  // watcher, and the destructor that stops the thread would never run.
  live->watcher_ = std::thread([raw = live.get()] { raw->watch(); });
  return live;
}

PgLive::PgLive(PgConnPtr conn, std::shared_ptr<const TlsConfig> tls_config, net::UniqueFd wake,
               PgFailureLine failure_line)
    : conn_(std::move(conn)),
      tls_config_(std::move(tls_config)),
      failure_line_(failure_line),
      plan_prefix_("marovent_" + new_uuid_v4().substr(0, 8)),
      wake_(std::move(wake)) {
  cancel_.token = std::shared_ptr<PGcancel>(PQgetCancel(conn_.get()), PgCancelFree{});
  cancel_.tls_config = tls_config_;
  cancel_.tls = tls_config_ ? tls_config_->decision() : TlsDecision::Disable;
  PQsetNoticeReceiver(conn_.get(), &PgLive::on_notice, this);
}

std::string PgLive::password() const {
  const char* password = PQpass(conn_.get());
  return password ? password : "";
}

PgLive::~PgLive() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  // Nothing reads the eventfd, so it stays readable and wakes the watcher even if poll starts
  // later. The join comes before conn_ is released because the watcher uses it.
  std::uint64_t one = 1;
  [[maybe_unused]] auto n = ::write(wake_.get(), &one, sizeof one);
  if (watcher_.joinable()) watcher_.join();
  // Releasing the client ends the session quietly.
  conn_.reset();
}

void PgLive::on_notice(void* self, const PGresult* result) {
  auto* live = static_cast<PgLive*>(self);
  const char* severity = PQresultErrorField(result, PG_DIAG_SEVERITY_NONLOCALIZED);
  // The server's last word before it closes the session arrives as a FATAL report.
  if (severity && std::string_view(severity) == "FATAL")
    live->last_fatal_ = one_line(PQresultErrorMessage(result));
  std::lock_guard lock(live->notices_mutex_);
  if (live->notices_.size() >= kMaxKeptNotices) return;
  const char* message = PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY);
  live->notices_.push_back(PgNotice{severity ? severity : "", valid_utf8(message ? message : ""),
                                    pg_display_error(nullptr, result)});
}

std::vector<PgNotice> PgLive::take_notices() {
  std::lock_guard lock(notices_mutex_);
  return std::exchange(notices_, {});
}

void PgLive::report_failure(const std::string& text) {
  // The exchange comes first so that a silent session is marked failed too; the pool drops
  // sessions by that flag.
  if (failure_reported_.exchange(true) || failure_line_ == PgFailureLine::Silent) return;
  std::string line = fmt::format("PostgreSQL connection error: {}\n", redact_secrets(text));
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

void PgLive::check_after_use() {
  if (PQstatus(conn_.get()) == CONNECTION_BAD)
    report_failure(last_fatal_.empty() ? pg_connection_error(conn_.get()) : last_fatal_);
}

// The body runs with lock_ still held, since members are destroyed after it. A broken connection
// has an unknown transaction status, which is stored as false.
PgLive::Session::~Session() {
  owner_->check_after_use();
  auto status = PQtransactionStatus(owner_->conn_.get());
  owner_->left_in_transaction_->store(status == PQTRANS_INTRANS || status == PQTRANS_INERROR);
}

void PgLive::watch() {
  for (;;) {
    int fd;
    {
      std::lock_guard lock(mutex_);
      if (stopping_ || failure_reported_) return;
      fd = PQsocket(conn_.get());
      if (fd < 0 || PQstatus(conn_.get()) == CONNECTION_BAD) {
        check_after_use();
        return;
      }
    }
    pollfd fds[2] = {{fd, POLLIN, 0}, {wake_.get(), POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) continue;
    if (fds[1].revents) return;
    // Readable while idle: a notice, a notification, or the end of the session. While a
    // command runs this waits for it, and the command will have read its own replies.
    std::lock_guard lock(mutex_);
    if (stopping_) return;
    // A FATAL report and the close can arrive on separate turns: PQnotifies below parses the
    // report, on_notice stores it, and a later failed read prints it.
    if (!PQconsumeInput(conn_.get()) || PQstatus(conn_.get()) == CONNECTION_BAD) {
      report_failure(last_fatal_.empty() ? pg_connection_error(conn_.get()) : last_fatal_);
      return;
    }
    while (PGnotify* n = PQnotifies(conn_.get())) PQfreemem(n);
  }
}

}  // namespace marovent::db
