/*
 * Returns 1 after a notice on standard error; arguments are ignored.
 */
#include "shell/run.hpp"

#include <cstdio>

namespace marovent {

int run(int, char**) {
  std::fputs("the window shell is not built yet\n", stderr);
  return 1;
}

}  // namespace marovent
