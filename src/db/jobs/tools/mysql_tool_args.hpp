#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "db/jobs/tools/mysql_option_file.hpp"
#include "drivers/tls/tls.hpp"
#include "util/child_process.hpp"

namespace marovent::db {

// One side of a MySQL/MariaDB job, as the tools are given it.
struct MySqlConnParams {
  std::string host;  // the endpoint: the saved host, or 127.0.0.1 of an open tunnel
  std::int64_t port = 3306;
  bool tunnel = false;
  std::string user;
  std::string database;
  std::string password;
  MySqlTls tls;         // from the saved settings; server_name is the saved host
  int held_ca_fd = -1;  // what tls.ca_file names when it is a held file: the tools keep it
};

// "--host=", "--port=", "--user=".
std::vector<std::string> base_mysql_args(const MySqlConnParams& side);

// The tools' TLS options for the saved mode: disable → --skip-ssl (they try TLS by default);
// require → --ssl; verify-ca → also --ssl-ca (the CA file, else the system's roots);
// verify-full → also --ssl-verify-server-cert, except through a tunnel, where the dialled
// 127.0.0.1 is not the server's name and the probe below checks the name instead.
std::vector<std::string> mysql_tls_args(const MySqlConnParams& side);

// What the tools' --ssl and --ssl-ca do not insist on: that the endpoint speaks TLS at all
// (and, through a tunnel, the name). When set, the job checks the endpoint first.
struct MySqlCertificateCheck {
  std::string name;     // empty: no name check
  std::string ca_file;  // empty: no chain check
};
std::optional<MySqlCertificateCheck> mysql_certificate_check(const MySqlConnParams& side);

// The option file's argument first, then the base arguments, --protocol=tcp and TLS (the client
// also --sandbox, --local-infile=0 and --binary-mode); the database goes last, as a positional
// argument after "--". The password is in the file only.
ChildCommand mysql_dump_command(const std::string& program, const MySqlOptionFile& defaults,
                                const MySqlConnParams& side, const std::vector<std::string>& flags,
                                const std::optional<std::string>& result_file);
ChildCommand mysql_client_command(const std::string& program, const MySqlOptionFile& defaults,
                                  const MySqlConnParams& side);

}  // namespace marovent::db
