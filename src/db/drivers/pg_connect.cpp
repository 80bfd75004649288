#include "db/drivers/pg_connect.hpp"

#include <string>
#include <utility>
#include <vector>

#include "db/drivers/pg_environment.hpp"
#include "db/drivers/pg_error.hpp"

namespace marovent::db {
namespace {

// A path that never exists: file options pointed at it make the client library skip the file
// instead of looking in ~/.postgresql.
constexpr const char* kNoFile = "/dev/null/none";

using Params = std::vector<std::pair<std::string, std::string>>;

void add_tls(Params& p, const TlsConfig* tls) {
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

Params connect_params(const PgSettings& s, const TlsConfig* tls) {
  Params p{{"host", s.host},
           {"port", std::to_string(s.port)},
           {"user", s.user},
           {"password", s.password},
           {"dbname", s.database},
           {"connect_timeout", std::to_string(s.connect_timeout_seconds)},
           {"client_encoding", "UTF8"},
           {"passfile", kNoFile},
           {"sslcrl", kNoFile},
           {"sslcrldir", kNoFile},
           {"gssencmode", "disable"}};
  if (s.dial) p.emplace_back("hostaddr", *s.dial);
  add_tls(p, tls);
  return p;
}

}  // namespace

Result<std::shared_ptr<PgLive>> connect_pg_with(const PgSettings& settings,
                                                std::shared_ptr<const TlsConfig> tls) {
  isolate_pg_environment();
  Params params = connect_params(settings, tls.get());
  std::vector<const char*> keys, values;
  for (const auto& [k, v] : params) {
    keys.push_back(k.c_str());
    values.push_back(v.c_str());
  }
  keys.push_back(nullptr);
  values.push_back(nullptr);
  PgConnPtr conn(PQconnectdbParams(keys.data(), values.data(), 0));
  if (!conn || PQstatus(conn.get()) != CONNECTION_OK) return fail(pg_connection_error(conn.get()));
  return PgLive::start(std::move(conn), std::move(tls));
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
