#pragma once

#include <webkit2/webkit2.h>

namespace marovent::shell {

// WebKit's web and network processes end with the program however it ends: a closed window,
// a signal, a crash or SIGKILL. On its own a web process whose page is busy (a long script, a
// worker laying out a diagram) outlives the program by seconds, with all of its memory, until
// WebKit's own watchdog aborts it.
//
// A small reaper process, forked first thing in main while the program is one thread, holds the
// read end of a pipe whose write end only the program holds. The program tells it each helper
// process it starts; when the program is gone the pipe reads end-of-file and the reaper kills
// the helpers still running (checked by their start time, so a reused process id is left
// alone), then exits.
void start_helper_reaper();

// Hands the context's helper processes to the reaper: those running now, and those of each
// later launch (a web process that crashed is started again).
void reap_helpers_of(WebKitWebContext* context);

}  // namespace marovent::shell
