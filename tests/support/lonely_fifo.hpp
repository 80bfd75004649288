#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>

namespace marovent::test_support {

// A named pipe that nobody writes to: opening it to read waits for a writer, for ever.
class LonelyFifo {
 public:
  explicit LonelyFifo(std::string path) : path_(std::move(path)) {
    if (::mkfifo(path_.c_str(), 0600) != 0) throw std::runtime_error("mkfifo " + path_);
  }
  ~LonelyFifo() { ::unlink(path_.c_str()); }
  LonelyFifo(const LonelyFifo&) = delete;
  LonelyFifo& operator=(const LonelyFifo&) = delete;

  const std::string& path() const { return path_; }

  // What `call` answers when it answers without waiting for a writer; none when it was still
  // waiting after `bound` (a generous bound, so that a busy machine does not fail it). A call
  // left waiting is then given a writer that closes at once, so that it ends and nothing is left
  // blocked behind the test.
  template <class Call>
  auto answer_of(Call call, std::chrono::seconds bound = std::chrono::seconds(20))
      -> std::optional<decltype(call())> {
    std::packaged_task<decltype(call())()> task(std::move(call));
    auto answer = task.get_future();
    std::thread runner(std::move(task));
    const bool answered = answer.wait_for(bound) == std::future_status::ready;
    for (int tries = 0; !answered && tries < 1000; ++tries) {
      int writer = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      if (writer >= 0) ::close(writer);
      if (answer.wait_for(std::chrono::milliseconds(10)) == std::future_status::ready) break;
    }
    runner.join();
    if (!answered) return std::nullopt;
    return answer.get();
  }

 private:
  std::string path_;
};

}  // namespace marovent::test_support
