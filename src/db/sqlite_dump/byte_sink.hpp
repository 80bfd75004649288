#pragma once

#include <string>
#include <string_view>

#include "util/result.hpp"

namespace marovent::db {

// Where a dump's text goes: a file, or memory. `write` takes all of the bytes or fails with the
// I/O error's text.
class ByteSink {
 public:
  virtual ~ByteSink() = default;
  virtual Result<void> write(std::string_view bytes) = 0;
};

// A buffer that grows in memory with everything written to it.
class BufferSink final : public ByteSink {
 public:
  Result<void> write(std::string_view bytes) override {
    bytes_.append(bytes);
    return {};
  }
  const std::string& bytes() const { return bytes_; }
  std::string& bytes() { return bytes_; }

 private:
  std::string bytes_;
};

}  // namespace marovent::db
