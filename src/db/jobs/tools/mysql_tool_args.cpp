#include "db/jobs/tools/mysql_tool_args.hpp"

#include <fmt/format.h>

#include "drivers/mysql/tls_probe.hpp"

namespace marovent::db {
namespace {

std::string ca_file_of(const MySqlTls& tls) {
  return tls.ca_file.value_or(mysql_system_roots_file());
}

std::vector<std::string> common_args(const std::string& program, const MySqlOptionFile& defaults,
                                     const MySqlConnParams& side) {
  std::vector<std::string> args = {program, defaults.argument()};
  for (auto& arg : base_mysql_args(side)) args.push_back(std::move(arg));
  args.emplace_back("--protocol=tcp");
  for (auto& arg : mysql_tls_args(side)) args.push_back(std::move(arg));
  return args;
}

ChildCommand finish(std::vector<std::string> args, const MySqlOptionFile& defaults,
                    const MySqlConnParams& side) {
  args.emplace_back("--");
  args.push_back(side.database);
  // The password travels in the option file only.
  std::vector<int> kept = {defaults.fd()};
  if (side.held_ca_fd >= 0) kept.push_back(side.held_ca_fd);
  return {std::move(args), {}, {"MYSQL_PWD"}, std::move(kept)};
}

}  // namespace

std::vector<std::string> base_mysql_args(const MySqlConnParams& side) {
  return {"--host=" + side.host, fmt::format("--port={}", side.port), "--user=" + side.user};
}

std::vector<std::string> mysql_tls_args(const MySqlConnParams& side) {
  switch (side.tls.mode) {
    case MySqlTlsMode::Disabled:
      return {"--skip-ssl"};
    case MySqlTlsMode::Required:
      return {"--ssl"};
    case MySqlTlsMode::VerifyCa:
      return {"--ssl", "--ssl-ca=" + ca_file_of(side.tls)};
    case MySqlTlsMode::VerifyFull:
      if (side.tunnel) return {"--ssl", "--ssl-ca=" + ca_file_of(side.tls)};
      return {"--ssl", "--ssl-ca=" + ca_file_of(side.tls), "--ssl-verify-server-cert"};
  }
  return {};
}

std::optional<MySqlCertificateCheck> mysql_certificate_check(const MySqlConnParams& side) {
  switch (side.tls.mode) {
    case MySqlTlsMode::Disabled:
      return std::nullopt;
    case MySqlTlsMode::Required:
      return MySqlCertificateCheck{};
    case MySqlTlsMode::VerifyCa:
      return MySqlCertificateCheck{"", ca_file_of(side.tls)};
    case MySqlTlsMode::VerifyFull:
      if (!side.tunnel) return std::nullopt;  // the tool itself checks chain and name
      return MySqlCertificateCheck{side.tls.server_name, ca_file_of(side.tls)};
  }
  return std::nullopt;
}

ChildCommand mysql_dump_command(const std::string& program, const MySqlOptionFile& defaults,
                                const MySqlConnParams& side, const std::vector<std::string>& flags,
                                const std::optional<std::string>& result_file) {
  auto args = common_args(program, defaults, side);
  for (const auto& flag : flags) args.push_back(flag);
  if (result_file) args.push_back("--result-file=" + *result_file);
  return finish(std::move(args), defaults, side);
}

ChildCommand mysql_client_command(const std::string& program, const MySqlOptionFile& defaults,
                                  const MySqlConnParams& side) {
  auto args = common_args(program, defaults, side);
  // A script from elsewhere runs SQL only, into this database: the client refuses its commands
  // that reach the file system or a shell (system, \!, source, tee, pager), reads no local file
  // for LOAD DATA LOCAL, and (binary mode) knows no command but DELIMITER and \C, so that
  // connect and \r, which would log in elsewhere with the password, and use and \u are none.
  for (const char* arg : {"--sandbox", "--local-infile=0", "--binary-mode"}) args.emplace_back(arg);
  return finish(std::move(args), defaults, side);
}

}  // namespace marovent::db
