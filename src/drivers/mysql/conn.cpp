#include "drivers/mysql/conn.hpp"

#include <openssl/x509.h>

#include <fmt/format.h>
#include <cstdlib>

#include "drivers/common/error_text.hpp"
#include "drivers/mysql/tls_probe.hpp"

namespace marovent::db {
namespace {

// Through a tunnel the dialled host is not the server's name, and the library can only check
// the name against the host it dials.
bool checks_name_elsewhere(const MySqlConnectOptions& o) {
  return o.tls.mode == MySqlTlsMode::VerifyFull && !o.tls.server_name.empty() &&
         o.tls.server_name != o.host;
}

// `pinned`: the fingerprint of a certificate already checked against the configured name; the
// library then verifies the chain and that the server presents that very certificate.
void set_tls(MYSQL* m, const MySqlTls& tls, const std::string& pinned) {
  my_bool on = 1, off = 0;
  if (tls.mode == MySqlTlsMode::Disabled) {
    // Not even "preferred": no TLS request at all.
    mysql_optionsv(m, MYSQL_OPT_SSL_ENFORCE, &off);
    return;
  }
  mysql_optionsv(m, MYSQL_OPT_SSL_ENFORCE, &on);
  // With a CA file the library verifies the chain; the name only when asked to.
  bool full = tls.mode == MySqlTlsMode::VerifyFull && pinned.empty();
  mysql_optionsv(m, MYSQL_OPT_SSL_VERIFY_SERVER_CERT, full ? &on : &off);
  if (tls.mode == MySqlTlsMode::VerifyCa || tls.mode == MySqlTlsMode::VerifyFull) {
    std::string ca = tls.ca_file.value_or(mysql_system_roots_file());
    mysql_optionsv(m, MYSQL_OPT_SSL_CA, ca.c_str());
  }
  if (!pinned.empty()) mysql_optionsv(m, MARIADB_OPT_TLS_PEER_FP, pinned.c_str());
}

}  // namespace

std::string mysql_error_text(MYSQL* m) {
  return valid_utf8(
      fmt::format("ERROR {} ({}): {}", mysql_errno(m), mysql_sqlstate(m), mysql_error(m)));
}

Result<MySqlPtr> open_mysql_session(const MySqlConnectOptions& o,
                                    std::chrono::milliseconds timeout) {
  MySqlPtr m(mysql_init(nullptr));
  if (!m) return fail("out of memory");
  unsigned protocol = MYSQL_PROTOCOL_TCP;
  unsigned seconds = static_cast<unsigned>(std::max<long>(1, (timeout.count() + 999) / 1000));
  unsigned no_local_files = 0;
  mysql_optionsv(m.get(), MYSQL_OPT_PROTOCOL, &protocol);
  mysql_optionsv(m.get(), MYSQL_OPT_CONNECT_TIMEOUT, &seconds);
  // A server must not be able to ask for files of this machine.
  mysql_optionsv(m.get(), MYSQL_OPT_LOCAL_INFILE, &no_local_files);
  mysql_optionsv(m.get(), MYSQL_SET_CHARSET_NAME, "utf8mb4");
  // The library reads the CA file by name, during the connect: it gets the one checked here.
  MySqlTls tls = o.tls;
  auto held_ca = hold_ca_file(tls);
  if (!held_ca) return fail(std::move(held_ca.error()));
  std::string pinned;
  if (checks_name_elsewhere(o)) {
    std::string ca = tls.ca_file.value_or(mysql_system_roots_file());
    auto fp = probe_mysql_certificate(o.host, o.port, tls.server_name, ca, timeout);
    if (!fp) return fail(fp.error());
    pinned = std::move(*fp);
  }
  set_tls(m.get(), tls, pinned);
  // Found rows: an UPDATE counts the rows it matched, also those already holding the new
  // values, so a change that sets a cell to its own value still finds its row.
  if (!mysql_real_connect(m.get(), o.host.c_str(), o.user.c_str(), o.password.c_str(),
                          o.database.c_str(), o.port, nullptr, CLIENT_FOUND_ROWS))
    return fail(mysql_error_text(m.get()));
  return m;
}

Result<void> mysql_select_one(MYSQL* m) {
  if (mysql_query(m, "SELECT 1") != 0) return fail(mysql_error_text(m));
  MYSQL_RES* res = mysql_store_result(m);
  if (!res) return fail(mysql_error_text(m));
  MYSQL_ROW row = mysql_fetch_row(res);
  bool ok = row && row[0] && std::string_view(row[0]) == "1" && mysql_num_rows(res) == 1;
  mysql_free_result(res);
  if (!ok) return fail("SELECT 1 returned no single row");
  return {};
}

}  // namespace marovent::db
