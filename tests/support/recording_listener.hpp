#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <thread>

namespace marovent::test_support {

// A TCP listener on `address`:`port` that counts every connection made to it and closes each at
// once, so that a client that reached it is told no and goes on. Its thread wakes at least every
// 100 ms to see whether it is to stop, so that dropping it never waits long.
class RecordingListener {
 public:
  RecordingListener(const std::string& address, std::uint16_t port) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int on = 1;
    ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in where{};
    where.sin_family = AF_INET;
    where.sin_port = htons(port);
    if (fd_ < 0 || ::inet_pton(AF_INET, address.c_str(), &where.sin_addr) != 1 ||
        ::bind(fd_, reinterpret_cast<sockaddr*>(&where), sizeof where) != 0 ||
        ::listen(fd_, 16) != 0)
      throw std::runtime_error("cannot listen on " + address);
    thread_ = std::thread([this] {
      while (!stop_) {
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, 100) <= 0) continue;
        int client = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) continue;
        ++connections_;
        ::close(client);
      }
    });
  }
  ~RecordingListener() {
    stop_ = true;
    thread_.join();
    ::close(fd_);
  }
  RecordingListener(const RecordingListener&) = delete;
  RecordingListener& operator=(const RecordingListener&) = delete;

  // Connections so far, those waiting to be taken included.
  int connections() const {
    pollfd p{fd_, POLLIN, 0};
    return connections_ + (::poll(&p, 1, 0) > 0 ? 1 : 0);
  }

 private:
  int fd_ = -1;
  std::atomic<bool> stop_ = false;
  std::atomic<int> connections_ = 0;
  std::thread thread_;
};

}  // namespace marovent::test_support
