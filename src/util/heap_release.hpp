#pragma once

#include <cstddef>

namespace marovent {

// A reply this long was built from a working set many times its size (a schema graph of tens of
// thousands of tables is hundreds of megabytes of parsed values).
inline constexpr std::size_t kLargeReplyBytes = std::size_t{8} << 20;

// Hands the memory freed since back to the system. The allocator keeps freed memory for reuse
// and gives little of it back by itself, so one large command left the program holding what
// it had reached for as long as it ran.
void return_freed_heap();

}  // namespace marovent
