/*
 * Pings a real Redis server whose address and password come from the environment, then checks two
 * failures that need no Redis: a server that never answers and a port nobody listens on. Success
 * carries an optional text, failure the exact error message.
 */
#include <gtest/gtest.h>

#include <cctype>

#include "../ssh/ssh_test_env.hpp"
#include "db/live/connect/redis_ping.hpp"

namespace marovent {
namespace {

using namespace std::chrono_literals;
using testing::need_env;
using testing::need_port;

TEST(RedisPing, AnswersOnlyWhenTheServerSaysPong) {
  std::string host = need_env("MAROVENT_REDIS_HOST");
  std::uint16_t port = need_port("MAROVENT_REDIS_PORT");
  std::string password = need_env("MAROVENT_REDIS_PASSWORD");
  // A password with '@' would be misread if it were pasted unescaped into a connection URL, so the
  // success case also covers such characters.
  ASSERT_NE(password.find('@'), std::string::npos) << "the password should hold '@' and '/'";
  struct Case {
    const char* name;
    // No value and an empty string behave alike: no AUTH is reported as failing, and the server
    // refuses the PING instead.
    std::optional<std::string> password;
    std::string error;  // empty: success
  };
  const Case cases[] = {
      {"right password", password, ""},
      {"wrong password", password + "x",
       "AUTH failed: WRONGPASS invalid username-password pair or user is disabled."},
      {"no password", std::nullopt, "PING failed: NOAUTH Authentication required."},
      {"empty password means none", std::string(), "PING failed: NOAUTH Authentication required."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = db::redis_ping(host, port, c.password, 10s);
    if (c.error.empty()) {
      ASSERT_TRUE(r) << r.error();
      // The cast matters because isdigit is undefined for negative char values.
      EXPECT_TRUE(r->has_value() && !(*r)->empty() && std::isdigit((unsigned char)(**r)[0]))
          << r->value_or("(none)");
    } else
      EXPECT_EQ(r ? "" : r.error(), c.error);
  }
}

TEST(RedisPing, SilentServerTimesOut) {
  testing::SilentServer silent;
  auto r = db::redis_ping("127.0.0.1", silent.port(), "pw", 1s);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "connection timed out after 1 seconds");
}

TEST(RedisPing, RefusedPortGivesTheSystemText) {
  int fd = testing::listen_loopback();
  // The port must be read while the socket is open; closing it then leaves a port that was just
  // free, so the connection is refused.
  auto port = testing::port_of(fd);
  ::close(fd);
  auto r = db::redis_ping("127.0.0.1", port, std::nullopt, 10s);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "Connection refused");
}

}  // namespace
}  // namespace marovent
