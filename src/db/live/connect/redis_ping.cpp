/*
 * Checks a Redis server over a plain TCP socket by writing RESP commands and reading the replies
 * back. One deadline is computed before the connection is opened, and a single LineReader carries
 * it through AUTH, PING and INFO, so time spent on one step is gone for the next. A failed AUTH or
 * PING fails the whole call, while a failed INFO merely leaves the version empty.
 */
#include "db/live/connect/redis_ping.hpp"

#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <charconv>
#include <initializer_list>

#include <fmt/format.h>

#include "util/net.hpp"

namespace marovent::db {

namespace {

using Clock = std::chrono::steady_clock;

// Each word is preceded by its byte length, so spaces or line breaks inside it need no escaping:
// {"INFO", "server"} becomes "*2\r\n$4\r\nINFO\r\n$6\r\nserver\r\n".
std::string resp_command(std::initializer_list<std::string_view> words) {
  std::string out = fmt::format("*{}\r\n", words.size());
  for (auto w : words) out += fmt::format("${}\r\n{}\r\n", w.size(), w);
  return out;
}

// Reads one reply line (without its CRLF), waiting no later than the deadline.
class LineReader {
 public:
  LineReader(int fd, Clock::time_point deadline, std::chrono::seconds limit)
      : fd_(fd), deadline_(deadline), limit_(limit) {}

  // Bytes after the line's CRLF stay in buffer_ for the next call, since one recv may bring a
  // header together with its body.
  Result<std::string> next() {
    for (;;) {
      if (auto end = buffer_.find("\r\n"); end != std::string::npos) {
        std::string line = buffer_.substr(0, end);
        buffer_.erase(0, end + 2);
        return line;
      }
      if (auto more = fill(); !more) return fail(more.error());
    }
  }

  // The next `n` bytes and the CRLF after them.
  Result<std::string> exact(std::size_t n) {
    // The CRLF must have arrived too, or its bytes would be taken for the start of the next reply.
    while (buffer_.size() < n + 2)
      if (auto more = fill(); !more) return fail(more.error());
    std::string data = buffer_.substr(0, n);
    buffer_.erase(0, n + 2);
    return data;
  }

 private:
  Result<void> fill() {
    for (;;) {
      // Recomputed on each pass, so an interrupted poll resumes with the time that is left. The
      // cast drops fractions: under 1 ms counts as timed out.
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - Clock::now());
      if (left.count() <= 0) return fail(redis_timeout_text(limit_));
      pollfd p{fd_, POLLIN, 0};
      int ready = ::poll(&p, 1, static_cast<int>(left.count()));
      if (ready < 0 && errno == EINTR) continue;
      if (ready == 0) return fail(redis_timeout_text(limit_));
      char buf[4096];
      ssize_t n = ready < 0 ? -1 : ::recv(fd_, buf, sizeof buf, 0);
      if (n < 0) return fail(net::os_error_text(errno));
      if (n == 0) return fail("the Redis server closed the connection");
      buffer_.append(buf, static_cast<std::size_t>(n));
      return {};
    }
  }

  int fd_;
  Clock::time_point deadline_;
  std::chrono::seconds limit_;
  std::string buffer_;
};

// Sends one command and checks that the reply is `expected` ("+OK", "+PONG").
Result<void> exchange(int fd, LineReader& reader, const std::string& request,
                      std::string_view expected, std::string_view name) {
  if (!net::send_all(fd, request)) return fail(net::os_error_text(errno));
  auto reply = reader.next();
  if (!reply) return fail(reply.error());
  if (*reply == expected) return {};
  // An error reply keeps its text without the dash: "-NOAUTH Authentication required." to PING
  // gives "PING failed: NOAUTH Authentication required."
  if (reply->starts_with('-')) return fail(fmt::format("{} failed: {}", name, reply->substr(1)));
  return fail(fmt::format("{} failed: unexpected reply {}", name, *reply));
}

// The redis_version field of the INFO reply; nothing when the server does not say.
std::optional<std::string> server_version(int fd, LineReader& reader) {
  if (!net::send_all(fd, resp_command({"INFO", "server"}))) return std::nullopt;
  auto header = reader.next();
  if (!header || !header->starts_with('$')) return std::nullopt;
  std::size_t size = 0;
  auto [end, ec] = std::from_chars(header->data() + 1, header->data() + header->size(), size);
  // The length must be digits to the end of the line. A null bulk reply, "$-1", stops here because
  // size is unsigned.
  if (ec != std::errc() || end != header->data() + header->size()) return std::nullopt;
  auto body = reader.exact(size);
  if (!body) return std::nullopt;
  constexpr std::string_view kField = "redis_version:";
  auto at = body->find(kField);
  if (at == std::string::npos) return std::nullopt;
  at += kField.size();
  // For "redis_version:7.2.4\r\n" this yields "7.2.4". Without a line end the count is still
  // larger than what remains, so substr takes the rest.
  return body->substr(at, body->find_first_of("\r\n", at) - at);
}

}  // namespace

std::string redis_timeout_text(std::chrono::seconds limit) {
  return fmt::format("connection timed out after {} seconds", limit.count());
}

Result<std::optional<std::string>> redis_ping(const std::string& host, std::uint16_t port,
                                              const std::optional<std::string>& password,
                                              std::chrono::seconds limit) {
  auto deadline = Clock::now() + limit;
  auto socket = net::connect_tcp(host, port, limit);
  if (!socket) {
    // Once the deadline has passed, a connect failure is reported as the timeout, whatever the
    // system's own text says.
    if (Clock::now() >= deadline) return fail(redis_timeout_text(limit));
    return fail(socket.error());
  }
  LineReader reader(socket->get(), deadline, limit);
  if (password && !password->empty()) {
    auto auth = exchange(socket->get(), reader, resp_command({"AUTH", *password}), "+OK", "AUTH");
    if (!auth) return fail(auth.error());
  }
  auto pong = exchange(socket->get(), reader, resp_command({"PING"}), "+PONG", "PING");
  if (!pong) return fail(pong.error());
  return server_version(socket->get(), reader);
}

}  // namespace marovent::db
