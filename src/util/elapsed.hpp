#pragma once

#include <chrono>
#include <cstdint>

namespace marovent {

// Whole milliseconds on the steady clock since `start`: how long a run or a probe took.
inline std::int64_t elapsed_ms(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                               start)
      .count();
}

}  // namespace marovent
