#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "util/result.hpp"

namespace marovent::db {

// How a plain-format script is handed to psql so that it runs SQL and nothing else: psql in
// restricted mode (\restrict) refuses every meta-command (\!, \copy, \o, \connect …) but
// \unrestrict, and only the key given to \restrict ends that mode. Since psql runs a backtick
// command in the argument of \unrestrict before it compares the key, the text "\unrestrict"
// may appear only where pg_dump itself writes it.
enum class PsqlGuard {
  // The script restricts itself from its first line that is not a comment, as pg_dump writes
  // it ("\restrict {key}"), and ends that mode only in its last such line ("\unrestrict {key}"),
  // after which there are only comments: run as it is (a second \restrict would be refused).
  Own,
  // Run behind a "\restrict {random key}" of the program's own.
  Added,
};

// Reads a script piece by piece and decides how it may be run.
class PsqlScriptScan {
 public:
  void feed(std::string_view bytes);
  // The guard, or the refusal of a script that leaves restricted mode: "line {n} of the script
  // ends psql's restricted mode (\unrestrict), which a restore does not allow".
  Result<PsqlGuard> finish();

 private:
  void end_line();

  static constexpr std::size_t kHead = 256;  // longer lines are never pg_dump's own
  enum class Phase { Header, Body, Trailer };
  Phase phase_ = Phase::Header;
  std::string head_;  // the current line's first bytes
  bool long_line_ = false;
  std::string tail_;  // the current line's last bytes, for a word split between pieces
  bool leaves_restriction_ = false;  // the current line holds "\unrestrict"
  std::uint64_t line_ = 1;
  std::string own_key_;
  std::optional<std::uint64_t> refused_line_;
  std::uint64_t own_unrestrict_line_ = 0;
};

// The guard of the open script `fd`, read from where it stands to its end; a read error fails
// with "read dump: " and the system's text.
Result<PsqlGuard> psql_script_guard(int fd);

}  // namespace marovent::db
