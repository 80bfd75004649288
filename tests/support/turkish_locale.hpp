#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <clocale>
#include <cstdlib>
#include <string>

#include "scratch_dir.hpp"

// The program runs in the locale GTK takes from the user's environment. A Turkish one is where
// the C library's case rules part from ASCII's: toupper('i') stays "i" and tolower('I') stays
// "I". While an instance lives the process runs in it, compiled by localedef from the system's
// locale sources into a folder of the test's own; then it is back in "C".
class TurkishLocale {
 public:
  TurkishLocale() {
    const std::string target = (dir_.path() / "tr_TR.UTF-8").string();
    const std::string command = "localedef -i tr_TR -f UTF-8 '" + target + "' >/dev/null 2>&1";
    // localedef exits with 1 for warnings about the sources; whether the locale loads decides.
    (void)std::system(command.c_str());
    ::setenv("LOCPATH", dir_.path().c_str(), 1);
    active_ = std::setlocale(LC_ALL, "tr_TR.UTF-8") != nullptr;
    EXPECT_TRUE(active_) << "could not compile or load tr_TR.UTF-8 (" << command << ")";
    EXPECT_EQ(std::toupper('i'), 'i') << "the locale did not take effect";
  }
  ~TurkishLocale() {
    std::setlocale(LC_ALL, "C");
    ::unsetenv("LOCPATH");
  }
  TurkishLocale(const TurkishLocale&) = delete;
  TurkishLocale& operator=(const TurkishLocale&) = delete;

  bool active() const { return active_; }

 private:
  ScratchDir dir_;
  bool active_ = false;
};
