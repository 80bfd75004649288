#pragma once

#include <functional>

#include "util/result.hpp"

namespace marovent::shell {

// Whether closing the window must first ask the page, which holds work the user has not
// committed yet, and the one question in flight. The page guards and unguards the close as
// its work comes and goes; a close request while guarded asks the page instead of closing, and
// only the page's answer to a question it was asked closes the window. A page that is gone or
// no longer answers guards nothing.
class CloseGuard {
 public:
  explicit CloseGuard(std::function<void()> close) : close_(std::move(close)) {}

  void set_guarded(bool guarded) { guarded_ = guarded; }
  bool guarded() const { return guarded_; }

  // A close request of the window manager: true when the window is to close now, false when
  // the page is asked (it gets the question as an event).
  bool request(bool page_responsive);

  // The page's answer to the question it was asked: close or keep the window.
  Result<void> answer(bool close);

  // The page was replaced or its process ended: what it guarded is gone with it.
  void page_gone();

 private:
  std::function<void()> close_;
  bool guarded_ = false;
  bool asked_ = false;
};

}  // namespace marovent::shell
