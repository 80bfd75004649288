#pragma once

#include <memory>
#include <string>

#include "lib/app_handle.hpp"

namespace marovent {

// The pool's eviction hook: forgets everything else kept for the evicted connection, its tunnel
// and its cancel handle. Runs inside the pool's registration, with `pools` held, so the tunnel
// is given back to stop once that lock is released.
std::shared_ptr<void> on_connection_evicted(AppHandle& app, const std::string& connection_id);

}  // namespace marovent
