#pragma once

#include <functional>

namespace marovent::shell {

// Records the calling thread as the one that owns GTK and WebKit. Called once at start.
void mark_main_thread();
bool on_main_thread();

// Runs `fn` on the main thread: at once when called there, else from the main loop. Replies
// and events from worker threads come through here, never touching WebKit themselves.
void run_on_main(std::function<void()> fn);

}  // namespace marovent::shell
