#pragma once

#include <cstddef>
#include <span>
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

// A buffer that grows in memory with everything written to it, always followed by a NUL, so
// that a restore can run it in place. It grows with realloc, which moves a large block by
// remapping its pages rather than copying them: holding a dump of gigabytes takes about its size
// in memory, never its size twice over.
class BufferSink final : public ByteSink {
 public:
  BufferSink() = default;
  BufferSink(const BufferSink&) = delete;
  BufferSink& operator=(const BufferSink&) = delete;
  ~BufferSink() override;

  // Fails with "out of memory" when the buffer cannot grow.
  Result<void> write(std::string_view bytes) override;
  // What was written; the byte after it is a NUL.
  std::string_view bytes() const { return {data_ ? data_ : "", size_}; }
  // The same bytes, for a restore that runs them where they lie: it may write to them and to
  // the NUL after them while it runs, and gives each byte back.
  std::span<char> writable_bytes() { return {data_, size_}; }

 private:
  char* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;  // bytes, the closing NUL included
};

}  // namespace marovent::db
