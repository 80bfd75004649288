#pragma once

#include <sys/resource.h>
#include <unistd.h>

namespace marovent::test_support {

// In a forked child (in_child), as a user other than root, whose limit of processes is 0 while
// it lives: the system refuses every new thread, as it does when the machine has run out of
// them. The limit goes back as it ends.
class NoNewThreads {
 public:
  NoNewThreads() {
    if (::geteuid() == 0) ok_ = ::setgid(65534) == 0 && ::setuid(65534) == 0;
    ok_ = ok_ && ::getrlimit(RLIMIT_NPROC, &saved_) == 0;
    rlimit none = saved_;
    none.rlim_cur = 0;
    ok_ = ok_ && ::setrlimit(RLIMIT_NPROC, &none) == 0;
  }
  ~NoNewThreads() { allow(); }
  void allow() {
    if (ok_) ::setrlimit(RLIMIT_NPROC, &saved_);
  }
  bool ok() const { return ok_; }

 private:
  bool ok_ = true;
  rlimit saved_{};
};

}  // namespace marovent::test_support
