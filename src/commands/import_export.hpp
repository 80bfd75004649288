#pragma once

#include <string>
#include <vector>

#include "util/json.hpp"

namespace marovent::commands {

// The connections export: {"connections": […], "version": 1}, every object's keys in byte
// order, two-space indentation, no newline at the end.
std::string connections_document_text(const std::vector<Json>& connections);

}  // namespace marovent::commands
