#include "drivers/pg/connect.hpp"

#include <poll.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "drivers/pg/environment.hpp"
#include "drivers/pg/error.hpp"
#include "util/ascii.hpp"

namespace marovent::db {
namespace {

// A path that never exists: file options pointed at it make the client library skip the file
// instead of looking in ~/.postgresql.
constexpr const char* kNoFile = "/dev/null/none";

void add_tls(PgOptions& p, const TlsConfig* tls) {
  if (!tls) {
    p.emplace_back("sslmode", "disable");
    return;
  }
  // Verify checks the chain and the name in both verify modes; require checks nothing, which
  // holds only while no root file is found, so none can be.
  bool verify = tls->decision() == TlsDecision::Verify;
  p.emplace_back("sslmode", verify ? "verify-full" : "require");
  p.emplace_back("sslrootcert", verify ? tls->root_bundle()->string() : kNoFile);
  p.emplace_back("sslcert", tls->cert_path().value_or(kNoFile));
  p.emplace_back("sslkey", tls->key_path().value_or(kNoFile));
}

PgOptions connect_params(const PgSettings& s, const TlsConfig* tls) {
  PgOptions p{
      {"host", s.host},           {"port", std::to_string(s.port)},
      {"user", s.user},           {"password", s.password},
      {"dbname", s.database},     {"connect_timeout", std::to_string(s.connect_timeout_seconds)},
      {"client_encoding", "UTF8"}};
  if (s.dial) p.emplace_back("hostaddr", *s.dial);
  for (auto& option : pg_security_options(tls)) p.push_back(std::move(option));
  return p;
}

using Clock = std::chrono::steady_clock;

PgConnectError client_error(std::string text) {
  return {one_line(std::move(text)), std::nullopt};
}

// The server's report stands in the verbose form "SEVERITY:  SQLSTATE: message", with further
// fields on lines of their own; the client library's own texts never read so.
bool reads_as_server_report(std::string_view text) {
  auto colon = text.find(":  ");
  if (colon == std::string_view::npos || colon == 0) return false;
  if (text.substr(0, colon).find('\n') != std::string_view::npos) return false;
  auto code = text.substr(colon + 3);
  if (code.size() < 7 || code.substr(5, 2) != ": ") return false;
  for (char c : code.substr(0, 5))
    if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z'))) return false;
  return true;
}

// Waits until the socket is ready for what the client library asked. False when `deadline`
// passed first, or the wait itself failed (`failure` then holds the system's text).
bool wait_ready(PGconn* conn, PostgresPollingStatusType wanted, Clock::time_point deadline,
                std::string& failure) {
  pollfd p{PQsocket(conn), static_cast<short>(wanted == PGRES_POLLING_READING ? POLLIN : POLLOUT),
           0};
  for (;;) {
    auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return false;
    int n = ::poll(&p, 1, static_cast<int>(std::min<long long>(left, 60'000)));
    if (n > 0) return true;
    if (n < 0 && errno != EINTR) {
      failure = std::strerror(errno);
      return false;
    }
  }
}

// Opens the session step by step rather than in one call: the verbose error setting has to be
// in place before the server answers, so that a refusal keeps all the fields of its report.
std::expected<PgConnPtr, PgConnectError> open_session(const std::vector<const char*>& keys,
                                                      const std::vector<const char*>& values,
                                                      int timeout_seconds) {
  PgConnPtr conn(PQconnectStartParams(keys.data(), values.data(), 0));
  if (!conn) return std::unexpected(client_error("out of memory"));
  PGconn* c = conn.get();
  if (PQstatus(c) == CONNECTION_BAD) return std::unexpected(client_error(PQerrorMessage(c)));
  PQsetErrorVerbosity(c, PQERRORS_VERBOSE);
  PQsetErrorContextVisibility(c, PQSHOW_CONTEXT_ALWAYS);

  // Like the client library's own connect, the time-out starts again for each address tried.
  const auto timeout =
      std::chrono::seconds(timeout_seconds > 0 ? std::max(timeout_seconds, 2) : 365 * 24 * 3600);
  std::string address;
  auto deadline = Clock::now() + timeout;
  PostgresPollingStatusType polled = PGRES_POLLING_WRITING;
  while (polled != PGRES_POLLING_OK) {
    if (const char* now_trying = PQhostaddr(c); now_trying && address != now_trying) {
      address = now_trying;
      deadline = Clock::now() + timeout;
    }
    std::string wait_failure;
    if (!wait_ready(c, polled, deadline, wait_failure)) {
      std::string why = wait_failure.empty() ? "timeout expired" : wait_failure;
      return std::unexpected(client_error(PQerrorMessage(c) + why));
    }
    std::size_t known = std::strlen(PQerrorMessage(c));
    polled = PQconnectPoll(c);
    if (polled != PGRES_POLLING_FAILED) continue;
    // What this step added is the server's report when the server refused the session.
    std::string text = PQerrorMessage(c);
    PgConnectError error = client_error(text);
    if (std::string_view added = std::string_view(text).substr(std::min(known, text.size()));
        reads_as_server_report(added))
      error.server_report = one_line(std::string(added));
    return std::unexpected(std::move(error));
  }
  // Statement errors keep the client library's usual form.
  PQsetErrorVerbosity(c, PQERRORS_DEFAULT);
  PQsetErrorContextVisibility(c, PQSHOW_CONTEXT_ERRORS);
  return conn;
}

}  // namespace

std::expected<std::shared_ptr<PgLive>, PgConnectError> connect_pg_with(
    const PgSettings& settings, std::shared_ptr<const TlsConfig> tls, PgFailureLine failure_line) {
  isolate_pg_environment();
  PgOptions params = connect_params(settings, tls.get());
  std::vector<const char*> keys, values;
  for (const auto& [k, v] : params) {
    keys.push_back(k.c_str());
    values.push_back(v.c_str());
  }
  keys.push_back(nullptr);
  values.push_back(nullptr);
  auto conn = open_session(keys, values, settings.connect_timeout_seconds);
  if (!conn) return std::unexpected(std::move(conn.error()));
  auto live = PgLive::start(std::move(*conn), std::move(tls), failure_line);
  if (!live) return std::unexpected(client_error(std::move(live.error())));
  return std::move(*live);
}

PgOptions pg_security_options(const TlsConfig* tls) {
  PgOptions p{{"passfile", kNoFile},
              {"sslcrl", kNoFile},
              {"sslcrldir", kNoFile},
              {"gssencmode", "disable"}};
  add_tls(p, tls);
  return p;
}

PgOptions pg_environment_of(const PgOptions& options) {
  PgOptions env;
  env.reserve(options.size());
  for (const auto& [key, value] : options) {
    env.emplace_back("PG" + ascii_upper(key), value);
  }
  return env;
}

Result<void> pg_select_one(PGconn* conn) {
  PgResultPtr r(PQexec(conn, "SELECT 1"));
  if (!r || PQresultStatus(r.get()) != PGRES_TUPLES_OK) {
    std::string text = r ? PQresultErrorMessage(r.get()) : PQerrorMessage(conn);
    return fail(one_line(text.empty() ? PQerrorMessage(conn) : text));
  }
  if (PQntuples(r.get()) != 1) return fail("query returned an unexpected number of rows");
  return {};
}

}  // namespace marovent::db
