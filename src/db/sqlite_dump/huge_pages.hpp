#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>

namespace marovent::db {

// A dump held whole in memory is touched end to end, several times. In 4 KiB pages each step
// into a new page can miss the address cache, which on a virtual machine costs about as much as
// the parsing itself; in huge pages the same pass is many times faster. Only advice: where the
// kernel has no huge pages to give, the memory stays as it was.
inline void advise_huge_pages(void* data, std::size_t size) {
  const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  const auto start = reinterpret_cast<std::uintptr_t>(data);
  const std::uintptr_t begin = (start + page - 1) & ~(page - 1);
  const std::uintptr_t end = (start + size) & ~(page - 1);
  if (end > begin) ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

}  // namespace marovent::db
