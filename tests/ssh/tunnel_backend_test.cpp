/*
 * Runs LibsshBackend against a live sshd and checks logins, refusals, host keys, forwarding and
 * the end of a tunnel. Most tests start a loopback server in this process, open a tunnel to its
 * port and talk to tunnel->local_port, so bytes travel from the client through the tunnel and sshd
 * to the server and back. The service variables must be set, since need_env throws on a missing
 * one. A TemporaryHome has to be in place before a tunnel is opened, because it supplies the
 * known_hosts file for the host key check.
 */
#include <gtest/gtest.h>
#include <poll.h>
#include <time.h>

#include <random>
#include <thread>

#include "ssh/forwarding_tunnel.hpp"
#include "ssh/libssh_backend.hpp"
#include "ssh_test_env.hpp"

namespace marovent {
namespace {

using namespace std::chrono_literals;

using testing::dial;
using testing::EchoServer;
using testing::need_env;
using testing::need_port;
using testing::read_to_end;
using testing::send_all;
using testing::TemporaryHome;

// The password is not part of the config; tests pass it to open separately. Several tests start
// from this config and change one or two fields to provoke a certain failure.
SshConfig password_login() {
  SshConfig c;
  c.host = need_env("MAROVENT_SSH_HOST");
  c.port = need_port("MAROVENT_SSH_PORT");
  c.user = need_env("MAROVENT_SSH_USER");
  c.auth_method = "password";
  return c;
}

// Takes the name of the variable that holds the key's path, not the path itself. Host, port and
// user stay those of password_login.
SshConfig key_login(const char* key_env) {
  SshConfig c = password_login();
  c.auth_method = "key";
  c.private_key_path = need_env(key_env);
  return c;
}

// Seeded with the length, so a given n yields the same bytes on every run while different lengths
// yield different data. The bytes take any value, NUL included.
std::string random_text(std::size_t n) {
  std::mt19937 gen(static_cast<unsigned>(n));
  std::string s(n, '\0');
  for (auto& ch : s) ch = static_cast<char>(gen());
  return s;
}

// The processor time this process has used so far, all threads together.
std::chrono::nanoseconds process_cpu_time() {
  timespec t{};
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec);
}

// Sends `data` through the port, ends the sending side and returns all that came back.
std::string round_trip(std::uint16_t port, const std::string& data) {
  int fd = dial(port);
  if (fd < 0) return "<refused>";
  // Sending needs its own thread while this one reads. With megabytes of data, sending everything
  // first would fill the buffers in both directions, and each end would wait for the other to
  // read. Ending the sending side afterwards is what makes the echo server close, and so what ends
  // read_to_end.
  std::thread writer([&] {
    send_all(fd, data);
    ::shutdown(fd, SHUT_WR);
  });
  std::string back = read_to_end(fd);
  // Joined before the close, so that the writer cannot use a descriptor that is already closed.
  writer.join();
  ::close(fd);
  return back;
}

class TunnelTest : public ::testing::Test {
 protected:
  // Declared before the backend, so HOME is switched before the backend is built and restored only
  // after it is destroyed.
  TemporaryHome home{need_env("MAROVENT_SSH_KNOWN_HOSTS")};
  LibsshBackend backend;

  Result<Tunnel> open_to(std::uint16_t remote_port, const SshConfig& ssh,
                         std::optional<std::string> password = std::nullopt,
                         std::optional<std::string> passphrase = std::nullopt) {
    // The address is dialled from the sshd's side, so the sshd must share the loopback interface
    // with the servers these tests start.
    return backend.open("key", ssh, "127.0.0.1", remote_port, password, passphrase);
  }
};

struct LoginCase {
  // Becomes part of the test's name, for which googletest accepts only ASCII letters, digits and
  // underscores.
  const char* name;
  const char* key_env;  // null for a password login
  bool with_passphrase;
};

class LoginTest : public TunnelTest, public ::testing::WithParamInterface<LoginCase> {};

TEST_P(LoginTest, LogsInAndForwards) {
  const LoginCase& c = GetParam();
  // Declared before the tunnel and so destroyed after it: the destructor joins the worker threads,
  // which end only when their connections do.
  EchoServer echo;
  SshConfig ssh = c.key_env ? key_login(c.key_env) : password_login();
  std::optional<std::string> password;
  if (!c.key_env) password = need_env("MAROVENT_SSH_PASSWORD");
  std::optional<std::string> passphrase;
  if (c.with_passphrase) passphrase = need_env("MAROVENT_SSH_KEY_PASSPHRASE");

  auto tunnel = open_to(echo.port(), ssh, password, passphrase);
  ASSERT_TRUE(tunnel) << tunnel.error();
  EXPECT_NE(tunnel->local_port, 0);
  EXPECT_EQ(round_trip(tunnel->local_port, "hello through the tunnel"), "hello through the tunnel");
}

INSTANTIATE_TEST_SUITE_P(
    LibsshBackend, LoginTest,
    ::testing::Values(LoginCase{"password", nullptr, false},
                      LoginCase{"rsa_pem", "MAROVENT_SSH_KEY_RSA_PEM", false},
                      LoginCase{"rsa_openssh", "MAROVENT_SSH_KEY_RSA_OPENSSH", false},
                      LoginCase{"ed25519", "MAROVENT_SSH_KEY_ED25519", false},
                      LoginCase{"ed25519_passphrase", "MAROVENT_SSH_KEY_PROTECTED", true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TunnelTest, FailedLoginsGiveTheirStepsMessage) {
  // Lets the system pick a free port, notes its number and closes the listener, so that dialling
  // it is refused.
  std::uint16_t closed_port = [] {
    int fd = testing::listen_loopback();
    auto p = testing::port_of(fd);
    ::close(fd);
    return p;
  }();
  struct Case {
    const char* name;
    SshConfig ssh;
    std::optional<std::string> password;
    std::optional<std::string> passphrase;
    std::string expected;  // exact, or a prefix when it ends with "*"
  };
  SshConfig no_key_path = password_login();
  no_key_path.auth_method = "key";
  SshConfig missing_key = key_login("MAROVENT_SSH_KEY_ED25519");
  missing_key.private_key_path = "/nonexistent/id_ed25519";
  // The method is compared with its case: "Key" is treated as a password login although a usable
  // key path is set, hence the password error expected below.
  SshConfig capital_key = key_login("MAROVENT_SSH_KEY_ED25519");
  capital_key.auth_method = "Key";
  SshConfig refused = password_login();
  refused.port = closed_port;
  // The .invalid domain is reserved and never resolves. The resolver's wording differs between
  // systems, so only the start of that message is compared.
  SshConfig unresolvable = password_login();
  unresolvable.host = "no-such-host.invalid";
  // The list of methods comes from the server, so this text holds only while the test sshd offers
  // exactly these two.
  std::string wrong_password_text =
      "ssh password auth: Access denied for 'password'. Authentication that can continue: "
      "publickey,password";
  const Case cases[] = {
      {"wrong password", password_login(), "not-the-password", {}, wrong_password_text},
      {"no password tries the empty one", password_login(), {}, {}, wrong_password_text},
      {"key method without a path", no_key_path, {}, {}, "private_key_path required for key auth"},
      {"key file missing",
       missing_key,
       {},
       {},
       "ssh key auth: cannot read /nonexistent/id_ed25519: No such file or directory"},
      {"protected key without passphrase",
       key_login("MAROVENT_SSH_KEY_PROTECTED"),
       {},
       {},
       "ssh key auth: cannot load the private key *"},
      {"protected key with a wrong passphrase",
       key_login("MAROVENT_SSH_KEY_PROTECTED"),
       {},
       "wrong",
       "ssh key auth: cannot load the private key *"},
      {"\"Key\" is not \"key\"", capital_key, "not-the-password", {}, wrong_password_text},
      {"refused", refused, {}, {}, "connect ssh host: Connection refused"},
      {"unresolvable", unresolvable, {}, {}, "connect ssh host: *"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Counts the descriptors of the whole process, so nothing else may open or close one between
    // the two counts.
    auto fds_before = testing::open_fd_count();
    // Remote port 1 is never dialled, since each case fails before a channel could be opened.
    auto tunnel = open_to(1, c.ssh, c.password, c.passphrase);
    ASSERT_FALSE(tunnel);
    if (c.expected.ends_with('*'))
      EXPECT_TRUE(tunnel.error().starts_with(c.expected.substr(0, c.expected.size() - 1)))
          << tunnel.error();
    else
      EXPECT_EQ(tunnel.error(), c.expected);
    // Nothing of a failed open stays behind: no listener, no socket.
    EXPECT_EQ(testing::open_fd_count(), fds_before);
  }
}

struct HostKeyCase {
  const char* name;
  const char* known_hosts_env;  // null: no known_hosts file at all
  const char* expected_start;
};

// Not derived from TunnelTest, whose home always holds the matching known_hosts; each case here
// brings its own.
class HostKeyTest : public ::testing::TestWithParam<HostKeyCase> {};

// The key is refused before any authentication: sshd never hears of the user that logs in.
TEST_P(HostKeyTest, RefusedBeforeAuthentication) {
  const HostKeyCase& c = GetParam();
  // An empty path leaves the new ~/.ssh without a known_hosts file.
  TemporaryHome home(c.known_hosts_env ? need_env(c.known_hosts_env) : "");
  // Random, so that a name logged by an earlier run cannot be mistaken for this one when the sshd
  // log is searched at the end.
  std::string marker = "probe" + std::to_string(std::random_device{}());
  SshConfig ssh = password_login();
  ssh.user = marker;
  LibsshBackend backend;
  auto tunnel =
      backend.open("k", ssh, "127.0.0.1", 1, need_env("MAROVENT_SSH_PASSWORD"), std::nullopt);
  ASSERT_FALSE(tunnel);
  std::string host_port = need_env("MAROVENT_SSH_HOST") + ":" + need_env("MAROVENT_SSH_PORT");
  EXPECT_TRUE(tunnel.error().starts_with(std::string(c.expected_start) + host_port))
      << tunnel.error();
  EXPECT_NE(tunnel.error().find(" SHA256:"), std::string::npos) << tunnel.error();
  EXPECT_NE(tunnel.error().find("connect once with: ssh -p " + need_env("MAROVENT_SSH_PORT")),
            std::string::npos)
      << tunnel.error();
  EXPECT_LE(tunnel.error().size(), 297u) << "must survive the error-text cut whole";
  EXPECT_EQ(testing::read_file(need_env("MAROVENT_SSH_LOG")).find(marker), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    LibsshBackend, HostKeyTest,
    ::testing::Values(HostKeyCase{"mismatched", "MAROVENT_SSH_KNOWN_HOSTS_MISMATCH",
                                  "ssh host key: the key of "},
                      HostKeyCase{"unknown_no_file", nullptr, "ssh host key: "}),
    [](const auto& info) { return std::string(info.param.name); });

// The system completes the TCP connection, but no SSH greeting ever arrives, so only the backend's
// own timeout can end the attempt.
TEST_F(TunnelTest, SilentServerGivesUpOnTheHandshake) {
  testing::SilentServer silent;
  SshConfig ssh = password_login();
  ssh.port = silent.port();
  auto tunnel = open_to(1, ssh, "x");
  ASSERT_FALSE(tunnel);
  EXPECT_EQ(tunnel.error(), "ssh handshake: Timeout connecting to 127.0.0.1");
}

TEST_F(TunnelTest, EmptyUserIsRefusedBeforeDialling) {
  // A port that really listens, so that a dial, had there been one, would show up in dialled().
  testing::SilentServer server;
  SshConfig ssh = password_login();
  ssh.port = server.port();
  ssh.user = "";
  auto tunnel = open_to(1, ssh, "x");
  ASSERT_FALSE(tunnel);
  EXPECT_EQ(tunnel.error(), "SSH user is required for an SSH tunnel");
  EXPECT_FALSE(server.dialled());
}

TEST_F(TunnelTest, ForwardsSeveralClientsAtOnceBothWays) {
  EchoServer echo;
  auto tunnel = open_to(echo.port(), key_login("MAROVENT_SSH_KEY_ED25519"));
  ASSERT_TRUE(tunnel) << tunnel.error();
  // More than the channel window in each direction, on several channels at the same time.
  constexpr int kClients = 6;
  std::vector<std::string> sent(kClients), got(kClients);
  std::vector<std::thread> clients;
  for (int i = 0; i < kClients; ++i) {
    // The sizes differ by one byte, from 3145728 to 3145733, and so do the seeds. Each client
    // therefore has data of its own, and bytes delivered to the wrong client would show.
    sent[i] = random_text(3 * 1024 * 1024 + i);
    // The index is captured by value because the loop changes it. Both vectors have their full
    // size beforehand and each thread writes only its own element, so no lock is needed.
    clients.emplace_back([&, i] { got[i] = round_trip(tunnel->local_port, sent[i]); });
  }
  for (auto& t : clients) t.join();
  for (int i = 0; i < kClients; ++i) {
    EXPECT_EQ(got[i].size(), sent[i].size()) << "client " << i;
    // Compared inside EXPECT_TRUE because EXPECT_EQ would print megabytes of binary data on a
    // mismatch.
    EXPECT_TRUE(got[i] == sent[i]) << "client " << i;
  }
  EXPECT_EQ(echo.accepted(), kClients);
}

// Clients that send nothing cost the tunnel next to nothing: their threads sleep until the
// server sends something, rather than waking one another without end. Such waking kept the
// processor so busy that a client on a loaded machine did not get its handshake through before
// the database server gave up on it.
TEST_F(TunnelTest, IdleClientsLeaveTheProcessIdle) {
  EchoServer echo;
  auto tunnel = open_to(echo.port(), key_login("MAROVENT_SSH_KEY_ED25519"));
  ASSERT_TRUE(tunnel) << tunnel.error();
  constexpr int kClients = 3;
  std::vector<pollfd> clients;
  for (int i = 0; i < kClients; ++i) {
    int fd = dial(tunnel->local_port);
    ASSERT_GE(fd, 0);
    clients.push_back({fd, POLLIN, 0});
    // The echo shows the channel open, and then both its threads wait.
    ASSERT_TRUE(send_all(fd, "ping"));
    ASSERT_EQ(read_to_end(fd, 4), "ping");
  }
  constexpr auto kWatched = 1000ms;
  auto before = process_cpu_time();
  // The poll is also the wait: it returns 0 only after the full second, and sooner if a client
  // receives data or is closed.
  EXPECT_EQ(::poll(clients.data(), clients.size(), static_cast<int>(kWatched.count())), 0)
      << "nothing was sent, so nothing comes back";
  auto used = std::chrono::duration_cast<std::chrono::milliseconds>(process_cpu_time() - before);
  // The limit is 250 ms of processor time in 1000 ms. The clock adds up all threads, so even a
  // single thread spinning throughout would use about 1000 ms.
  EXPECT_LT(used, kWatched / 4) << "processor time used in " << kWatched.count() << " ms with "
                                << kClients << " idle clients";
  for (const auto& client : clients) ::close(client.fd);
}

TEST_F(TunnelTest, StoppedTunnelRefusesNewClientsButKeepsRunningOnes) {
  EchoServer echo;
  auto tunnel = open_to(echo.port(), key_login("MAROVENT_SSH_KEY_ED25519"));
  ASSERT_TRUE(tunnel) << tunnel.error();
  int running = dial(tunnel->local_port);
  ASSERT_GE(running, 0);
  // The echo proves that the channel is open before the stop; a mere connection could still be
  // waiting for its channel.
  ASSERT_TRUE(send_all(running, "before"));
  EXPECT_EQ(read_to_end(running, 6), "before");

  // Takes the function out of the tunnel before calling it, so nothing is left there to be called
  // again when the tunnel is dropped.
  std::exchange(tunnel->stop, nullptr)();
  // Dialled at once, so the listener must already be closed when stop returns.
  EXPECT_EQ(dial(tunnel->local_port), -1);

  ASSERT_TRUE(send_all(running, "after the stop"));
  ::shutdown(running, SHUT_WR);
  // Reading to the end also shows that the client's half-close still travels through the stopped
  // tunnel and comes back as the server's close.
  EXPECT_EQ(read_to_end(running), "after the stop");
  ::close(running);
  // With its last client gone the stopped tunnel ends: no thread stays, the session closes.
  EXPECT_TRUE(ssh::wait_for_tunnel_threads(30s));
}

TEST_F(TunnelTest, DiscardingTheTunnelStopsIt) {
  EchoServer echo;
  std::uint16_t port = 0;
  {
    auto tunnel = open_to(echo.port(), key_login("MAROVENT_SSH_KEY_ED25519"));
    ASSERT_TRUE(tunnel) << tunnel.error();
    // Copied out because the tunnel is gone when the port is dialled again after the block.
    port = tunnel->local_port;
    EXPECT_EQ(round_trip(port, "x"), "x");
  }
  EXPECT_EQ(dial(port), -1);
}

// A channel the server cannot open closes only that client: the tunnel keeps serving.
TEST_F(TunnelTest, FailedChannelOpenClosesOnlyThatClient) {
  // Yields a port without a listener, so the sshd's own connection to it fails and it refuses the
  // channel.
  int reserved = testing::listen_loopback();
  std::uint16_t remote = testing::port_of(reserved);
  ::close(reserved);
  // Opening succeeds all the same, as the remote port is dialled only once a client connects.
  auto tunnel = open_to(remote, key_login("MAROVENT_SSH_KEY_ED25519"));
  ASSERT_TRUE(tunnel) << tunnel.error();

  // The dial succeeds because the local listener accepts before the channel's fate is known; the
  // failure reaches the client as an early end.
  int first = dial(tunnel->local_port);
  ASSERT_GE(first, 0);
  EXPECT_EQ(read_to_end(first), "");  // closed without data
  ::close(first);

  // Listens on the very port that failed before, so the same tunnel, without being reopened, must
  // now reach it.
  EchoServer echo(remote);
  EXPECT_EQ(round_trip(tunnel->local_port, "second client"), "second client");
}

}  // namespace
}  // namespace marovent
