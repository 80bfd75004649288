#pragma once

namespace marovent {

// What the window's event loop tells the core about its own life.
enum class RunEvent { Ready, ExitRequested, Exit };

}  // namespace marovent
