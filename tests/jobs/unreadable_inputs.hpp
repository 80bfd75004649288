#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

// Restore inputs that are no regular file, each of which a job must refuse before anything reads
// it: a pipe, a device, and the program's own standard input under two names. While this object
// lives, that standard input is a regular file holding `script`: what the program itself would
// read there, and a tool (whose input is other) would not.
//
// Should a job open the pipe all the same, it is not left waiting: a writer opens the pipe's
// other end for each reader and closes it at once, so the reader sees an empty input.
class UnreadableInputs {
 public:
  struct Input {
    std::string what, path;
  };

  UnreadableInputs(const std::filesystem::path& dir, const std::string& script)
      : fifo_((dir / "pipe.in").string()) {
    if (::mkfifo(fifo_.c_str(), 0600) != 0) throw std::runtime_error("mkfifo");
    const std::string stdin_file = (dir / "stdin.in").string();
    std::ofstream(stdin_file, std::ios::binary) << script;
    saved_stdin_ = ::fcntl(0, F_DUPFD_CLOEXEC, 3);  // none when the runner closed it
    int file = ::open(stdin_file.c_str(), O_RDONLY | O_CLOEXEC);
    if (file < 0 || (file != 0 && ::dup2(file, 0) < 0)) throw std::runtime_error("stdin");
    if (file != 0) ::close(file);
    writer_ = std::thread([this] {
      while (!done_) {
        int end = ::open(fifo_.c_str(), O_WRONLY | O_CLOEXEC);  // waits for a reader
        if (end >= 0) ::close(end);
      }
    });
  }
  ~UnreadableInputs() {
    done_ = true;
    // A reader of our own lets the writer's last open return.
    int end = ::open(fifo_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    writer_.join();
    if (end >= 0) ::close(end);
    if (saved_stdin_ < 0) {
      ::close(0);
      return;
    }
    ::dup2(saved_stdin_, 0);
    ::close(saved_stdin_);
  }
  UnreadableInputs(const UnreadableInputs&) = delete;
  UnreadableInputs& operator=(const UnreadableInputs&) = delete;

  std::vector<Input> inputs() const {
    return {{"a pipe", fifo_},
            {"a device", "/dev/null"},
            {"standard input", "/dev/stdin"},
            {"standard input by descriptor", "/dev/fd/0"}};
  }

 private:
  std::string fifo_;
  int saved_stdin_ = -1;
  std::atomic<bool> done_ = false;
  std::thread writer_;
};
