/*
 * Appends to one realloc'd block and keeps a NUL after the last byte once each write succeeds.
 */
#include "db/jobs/sqlite_dump/byte_sink.hpp"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace marovent::db {

BufferSink::~BufferSink() {
  std::free(data_);
}

Result<void> BufferSink::write(std::string_view bytes) {
  std::size_t needed = size_ + bytes.size() + 1;
  if (needed > capacity_) {
    std::size_t capacity = std::max({needed, capacity_ * 2, std::size_t{64 * 1024}});
    auto* grown = static_cast<char*>(std::realloc(data_, capacity));
    // A failed realloc leaves the old block alive and still owned by `data_`, with what was
    // written intact.
    if (!grown) return fail("out of memory");
    data_ = grown;
    capacity_ = capacity;
  }
  std::memcpy(data_ + size_, bytes.data(), bytes.size());
  size_ += bytes.size();
  data_[size_] = '\0';
  return {};
}

}  // namespace marovent::db
