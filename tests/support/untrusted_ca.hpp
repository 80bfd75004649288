#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "scratch_dir.hpp"

// A certificate authority that signed nothing the test servers present, made with the openssl
// tool in a scratch directory of its own.
class UntrustedCa {
 public:
  UntrustedCa() {
    std::string command =
        "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 "
        "-nodes -days 1 -subj /CN=other -keyout " +
        (dir_.path() / "ca.key").string() + " -out " + cert() + " >/dev/null 2>&1";
    made_ = std::system(command.c_str()) == 0;
    EXPECT_TRUE(made_) << "openssl could not make a CA";
  }

  // The CA's certificate file.
  std::string cert() const { return (dir_.path() / "ca.crt").string(); }
  bool made() const { return made_; }

 private:
  ScratchDir dir_;
  bool made_ = false;
};
