/*
 * Runs libssh's global initialisation behind a once flag and copies session error text into a
 * string.
 */
#include "ssh/libssh_handles.hpp"

#include <mutex>

namespace marovent::ssh {

void ensure_libssh_ready() {
  static std::once_flag once;
  std::call_once(once, [] { ssh_init(); });
}

std::string session_error(ssh_session s) {
  const char* text = ssh_get_error(s);
  return text ? text : "";
}

}  // namespace marovent::ssh
