// Benchmark helper: prints "ready" once it watches the display, then the time (Unix ms) at
// which the first top-level window is mapped, and exits. Started before the program under
// test, so no map can be missed.
#include <X11/Xlib.h>

#include <cstdio>
#include <ctime>

int main() {
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fputs("first_map: cannot open the display\n", stderr);
    return 1;
  }
  Window root = DefaultRootWindow(display);
  XSelectInput(display, root, SubstructureNotifyMask);
  XSync(display, False);
  std::puts("ready");
  std::fflush(stdout);
  for (;;) {
    XEvent event;
    XNextEvent(display, &event);
    if (event.type == MapNotify && !event.xmap.override_redirect) {
      timespec now{};
      clock_gettime(CLOCK_REALTIME, &now);
      std::printf("%.1f\n", now.tv_sec * 1000.0 + now.tv_nsec / 1e6);
      return 0;
    }
  }
}
