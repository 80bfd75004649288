#include <gtest/gtest.h>

#include <string>

#include "../support/lonely_fifo.hpp"
#include "../support/scratch_dir.hpp"
#include "ssh/ssh_login.hpp"

namespace {

using marovent::ssh::LoginRequest;

// The private key is read from a regular file only, checked on the open descriptor before
// anything is dialled: a pipe nobody writes to held the login (and a thread) for ever.
TEST(SshKeyFile, OnlyARegularFileIsReadAsTheKey) {
  ScratchDir dir;
  marovent::test_support::LonelyFifo fifo((dir.path() / "id_pipe").string());
  const std::string folder = dir.path().string();
  for (const std::string& key : {fifo.path(), folder, std::string("/dev/null")}) {
    auto answer = fifo.answer_of([&] {
      LoginRequest request;
      request.host = "127.0.0.1";
      request.port = 1;
      request.user = "nobody";
      request.auth_method = "key";
      request.private_key_path = key;
      auto session = marovent::ssh::log_in(request);
      return session ? std::string("logged in") : session.error();
    });
    ASSERT_TRUE(answer) << key << ": still waiting";
    EXPECT_EQ(*answer, "cannot read \"" + key + "\": not a regular file");
  }
}

}  // namespace
