#include "shell/close_guard.hpp"

namespace marovent::shell {

bool CloseGuard::request(bool page_responsive) {
  // A page that does not answer would keep the window for ever.
  if (!guarded_ || !page_responsive) return true;
  asked_ = true;
  return false;
}

Result<void> CloseGuard::answer(bool close) {
  if (!asked_) return fail("no close of the window was asked");
  asked_ = false;
  if (close) {
    guarded_ = false;
    close_();
  }
  return {};
}

void CloseGuard::page_gone() {
  guarded_ = false;
  asked_ = false;
}

}  // namespace marovent::shell
