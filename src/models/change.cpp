/*
 * Reads a staged change from JSON through the table in Change::variants().
 */
#include "models/change.hpp"

namespace marovent {

Result<Change> Change::read(const Json& value) {
  return read_json<Change>(value);
}

}  // namespace marovent
