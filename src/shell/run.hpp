#pragma once

namespace marovent {

// Brings the program up and hands the main thread to the window's event loop.
int run(int argc, char** argv);

}  // namespace marovent
