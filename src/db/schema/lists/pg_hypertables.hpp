#pragma once

#include <optional>
#include <string>
#include <vector>

#include "drivers/pg/live.hpp"
#include "models/pg_objects.hpp"
#include "util/result.hpp"

namespace marovent::db {

// The TimescaleDB hypertables of one schema, by name, with their chunk counts and sizes;
// nothing when the extension is not installed (a failing check counts as not installed).
Result<std::optional<std::vector<HypertableInfo>>> pg_hypertables(PgLive::Session& session,
                                                                  const std::string& schema);

}  // namespace marovent::db
