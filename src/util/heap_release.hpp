#pragma once

#include <cstddef>

namespace marovent {

// Replies this long in all were built from a working set many times their size (a schema graph
// of tens of thousands of tables is hundreds of megabytes of parsed values, taken in pages of
// under a megabyte each).
inline constexpr std::size_t kLargeReplyBytes = std::size_t{2} << 20;

// Hands the memory freed since back to the system. The allocator keeps freed memory for reuse
// and gives little of it back by itself, so one large command left the program holding what
// it had reached for as long as it ran.
void return_freed_heap();

}  // namespace marovent
