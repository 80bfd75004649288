#pragma once

#include <string>

#include "models/change.hpp"
#include "util/json.hpp"
#include "util/result.hpp"

namespace marovent {

class AppState;

namespace commands {

// Applies one staged change to the live connection; null on success.
Result<Json> execute_change(AppState& state, const std::string& connection_id,
                            const Change& change);

}  // namespace commands
}  // namespace marovent
