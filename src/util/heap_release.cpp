#include "util/heap_release.hpp"

#include <malloc.h>

namespace marovent {

void return_freed_heap() {
  // Every arena, not only the main one: the commands run on the executor's threads.
  malloc_trim(0);
}

}  // namespace marovent
