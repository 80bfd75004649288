/*
 * Reads a plain SQL script as a stream and decides whether psql may run it as it stands, must be
 * restricted first, or must be refused. feed splits the pieces into lines and keeps a bounded head
 * and tail of the current one; end_line judges each finished line and moves the phase from Header
 * to Body to Trailer. finish must be called once, after the last piece, since it also closes a
 * last line without a newline. psql_script_guard drives this over a descriptor.
 */
#include "db/jobs/tools/psql_script.hpp"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fmt/format.h>

#include "util/os_error.hpp"

namespace marovent::db {
namespace {

// Has no trailing space, unlike the next one, so the word is caught whatever follows it.
constexpr std::string_view kUnrestrict = "\\unrestrict";
constexpr std::string_view kRestrict = "\\restrict ";

enum class LineKind { Blank, Comment, Content };

LineKind kind_of(std::string_view line) {
  auto start = line.find_first_not_of(" \t\r\f\v");
  if (start == std::string_view::npos) return LineKind::Blank;
  return line.substr(start).starts_with("--") ? LineKind::Comment : LineKind::Content;
}

// The key of a line "{command} {key}" with a key of letters and digits, as pg_dump writes it.
std::optional<std::string> key_of(std::string_view line, std::string_view command) {
  // The match is exact to the end of the line: a trailing space or carriage return is not a letter
  // or digit, so such a line yields no key.
  if (!line.starts_with(command)) return std::nullopt;
  std::string_view key = line.substr(command.size());
  if (key.empty() || !std::ranges::all_of(key, [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
      }))
    return std::nullopt;
  return std::string(key);
}

}  // namespace

void PsqlScriptScan::feed(std::string_view bytes) {
  while (!bytes.empty()) {
    auto newline = bytes.find('\n');
    std::string_view piece = bytes.substr(0, newline);
    if (!leaves_restriction_) {
      // The word may begin in the piece before.
      std::string across = tail_ + std::string(piece.substr(0, kUnrestrict.size()));
      leaves_restriction_ = across.find(kUnrestrict) != std::string::npos ||
                            piece.find(kUnrestrict) != std::string_view::npos;
    }
    // Tested before the append, since head_ stops growing at kHead: a line of 256 bytes still
    // fits, one of 257 is long.
    if (head_.size() + piece.size() > kHead) long_line_ = true;
    head_.append(piece.substr(0, kHead - std::min(kHead, head_.size())));
    tail_ += piece.substr(piece.size() - std::min(piece.size(), kUnrestrict.size()));
    if (tail_.size() > kUnrestrict.size()) tail_.erase(0, tail_.size() - kUnrestrict.size());
    if (newline == std::string_view::npos) return;
    end_line();
    bytes.remove_prefix(newline + 1);
  }
}

void PsqlScriptScan::end_line() {
  // A long line counts as content with no text, so it can never pass for a key line.
  std::string_view line = long_line_ ? std::string_view() : std::string_view(head_);
  LineKind kind = long_line_ ? LineKind::Content : kind_of(line);
  if (leaves_restriction_) {
    bool own_end =
        phase_ == Phase::Body && !own_key_.empty() && key_of(line, "\\unrestrict ") == own_key_;
    if (own_end) {
      phase_ = Phase::Trailer;
      own_unrestrict_line_ = line_;
    } else if (!refused_line_) {
      refused_line_ = line_;
    }
  } else if (phase_ == Phase::Header && kind != LineKind::Blank && kind != LineKind::Comment) {
    // The first content line settles it: if it is not a well-formed \restrict, own_key_ stays
    // empty and a later \restrict is not considered.
    if (auto key = key_of(line, kRestrict)) own_key_ = std::move(*key);
    phase_ = Phase::Body;
  } else if (phase_ == Phase::Trailer && kind == LineKind::Content && !refused_line_) {
    // Run after the script's own \unrestrict, this would run unrestricted.
    refused_line_ = own_unrestrict_line_;
  }
  head_.clear();
  tail_.clear();
  long_line_ = leaves_restriction_ = false;
  ++line_;
}

Result<PsqlGuard> PsqlScriptScan::finish() {
  if (!head_.empty() || leaves_restriction_) end_line();
  if (refused_line_)
    return fail(fmt::format(
        "line {} of the script ends psql's restricted mode (\\unrestrict), which a restore does "
        "not allow",
        *refused_line_));
  // A script that restricts itself and never lifts it is Own too, as it stays restricted to its
  // end.
  return own_key_.empty() ? PsqlGuard::Added : PsqlGuard::Own;
}

// Leaves a file's offset at its end, so a caller that hands the same descriptor to psql must
// rewind it first.
Result<PsqlGuard> psql_script_guard(int fd) {
  PsqlScriptScan scan;
  std::string buffer(1 << 20, '\0');
  for (;;) {
    ssize_t got = ::read(fd, buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return fail(fmt::format("read dump: {}", os_error_text(errno)));
    if (got == 0) break;
    scan.feed(std::string_view(buffer.data(), static_cast<std::size_t>(got)));
  }
  return scan.finish();
}

}  // namespace marovent::db
