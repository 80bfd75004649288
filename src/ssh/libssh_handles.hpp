#pragma once

#include <libssh/libssh.h>

#include <memory>
#include <string>

namespace marovent::ssh {

struct SessionDeleter {
  void operator()(ssh_session s) const {
    ssh_disconnect(s);
    ssh_free(s);
  }
};
struct KeyDeleter {
  void operator()(ssh_key k) const { ssh_key_free(k); }
};

// An SSH session; dropping it disconnects and closes its socket.
using SessionPtr = std::unique_ptr<ssh_session_struct, SessionDeleter>;
using KeyPtr = std::unique_ptr<ssh_key_struct, KeyDeleter>;

// Initialises the library once per process; safe from any thread.
void ensure_libssh_ready();

// The library's last error text for the session.
std::string session_error(ssh_session s);

}  // namespace marovent::ssh
