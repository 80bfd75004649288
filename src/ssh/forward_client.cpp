#include "ssh/forward_client.hpp"

#include <sys/socket.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <thread>

#include "ssh/forwarding_tunnel.hpp"
#include "util/net.hpp"

namespace marovent::ssh {

namespace {

using namespace std::chrono_literals;

// Waits between tries are cut short by any change to the session; this only bounds them.
constexpr auto kRecheck = 200ms;
constexpr auto kChannelOpenLimit = 10s;
constexpr std::size_t kChunk = 32 * 1024;

struct ChannelDeleter {
  void operator()(ssh_channel c) const { ssh_channel_free(c); }
};
using ChannelPtr = std::unique_ptr<ssh_channel_struct, ChannelDeleter>;

// Opens the direct-tcpip channel, waiting outside the session lock for the server's answer.
ChannelPtr open_channel(ForwardingTunnel& tunnel) {
  SharedSession& session = tunnel.session();
  ChannelPtr channel(session.call([](ssh_session s) { return ssh_channel_new(s); }));
  if (!channel) return nullptr;
  auto deadline = std::chrono::steady_clock::now() + kChannelOpenLimit;
  for (;;) {
    std::uint64_t seen = 0;
    int rc = session.call(
        [&](ssh_session) {
          return ssh_channel_open_forward(channel.get(), tunnel.remote_host().c_str(),
                                          tunnel.remote_port(), "127.0.0.1", 0);
        },
        &seen);
    if (rc == SSH_OK) return channel;
    if (rc != SSH_AGAIN || std::chrono::steady_clock::now() >= deadline) {
      session.call([&](ssh_session) { channel.reset(); });
      return nullptr;
    }
    session.wait_for_change(seen, kRecheck);
  }
}

// Channel to client socket; when the channel ends, the client's socket is shut for writing.
void copy_channel_to_client(SharedSession& session, ssh_channel channel, int client) {
  std::array<char, kChunk> buf;
  for (;;) {
    std::uint64_t seen = 0;
    int n = session.call(
        [&](ssh_session) {
          int got = ssh_channel_read_nonblocking(channel, buf.data(), buf.size(), 0);
          if (got == 0 && (ssh_channel_is_eof(channel) || ssh_channel_is_closed(channel)))
            return SSH_EOF;
          return got;
        },
        &seen);
    if (n > 0) {
      if (!net::send_all(client, {buf.data(), static_cast<std::size_t>(n)})) break;
      continue;
    }
    if (n < 0 && n != SSH_AGAIN) break;  // end of data or an error
    session.wait_for_change(seen, kRecheck);
  }
  ::shutdown(client, SHUT_WR);
}

// Writes one block to the channel, as far as the peer's window allows each time.
bool write_to_channel(SharedSession& session, ssh_channel channel, const char* data,
                      std::size_t len) {
  while (len > 0) {
    std::uint64_t seen = 0;
    int n = session.call(
        [&](ssh_session) {
          if (!ssh_channel_is_open(channel)) return -1;
          std::uint32_t window = ssh_channel_window_size(channel);
          if (window == 0) return 0;
          auto chunk = static_cast<std::uint32_t>(std::min<std::size_t>(len, window));
          return ssh_channel_write(channel, data, chunk);
        },
        &seen);
    if (n < 0) return false;
    if (n == 0) {
      session.wait_for_change(seen, kRecheck);
      continue;
    }
    data += n;
    len -= static_cast<std::size_t>(n);
  }
  return true;
}

// Client socket to channel; at the client's end of data the channel gets end of data too, so
// the server sees the client leave.
void copy_client_to_channel(SharedSession& session, ssh_channel channel, int client) {
  std::array<char, kChunk> buf;
  for (;;) {
    ssize_t n = ::recv(client, buf.data(), buf.size(), 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    if (!write_to_channel(session, channel, buf.data(), static_cast<std::size_t>(n))) return;
  }
  session.call([&](ssh_session) {
    if (ssh_channel_is_open(channel)) ssh_channel_send_eof(channel);
  });
}

}  // namespace

void forward_client(ForwardingTunnel& tunnel, net::UniqueFd client) {
  ChannelPtr channel = open_channel(tunnel);
  if (!channel) return;  // only this client is closed; the tunnel keeps serving
  SharedSession& session = tunnel.session();
  std::thread from_server([&] { copy_channel_to_client(session, channel.get(), client.get()); });
  copy_client_to_channel(session, channel.get(), client.get());
  from_server.join();
  session.call([&](ssh_session) {
    ssh_channel_close(channel.get());
    channel.reset();
  });
}

}  // namespace marovent::ssh
