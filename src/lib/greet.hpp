/*
 * Declares the greeting handler, which needs no injected state or handle.
 */
#pragma once

#include "lib/registry.hpp"

namespace marovent {

Result<Json> greet(const std::string& name);

}  // namespace marovent
