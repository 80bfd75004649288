/*
 * Clears from the process the environment variables that steer libpq, under a lock that serialises
 * its callers only, not other readers of the environment.
 */
#include "drivers/pg/environment.hpp"

#include <libpq-fe.h>

#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

namespace marovent::db {
namespace {

const std::vector<std::string>& variable_names() {
  static const std::vector<std::string> names = [] {
    // Variables that are not connection options but still steer the client library.
    std::vector<std::string> out{"PGSERVICEFILE", "PGSYSCONFDIR", "PGLOCALEDIR", "PGDATESTYLE",
                                 "PGTZ",          "PGGEQO",       "PGREALM"};
    // The library lists its own options, so their variables need no upkeep here. If it returns
    // null, only the fixed names above are cleared.
    if (PQconninfoOption* options = PQconndefaults()) {
      for (PQconninfoOption* o = options; o->keyword; ++o)
        if (o->envvar) out.emplace_back(o->envvar);
      PQconninfoFree(options);
    }
    return out;
  }();
  return names;
}

}  // namespace

void isolate_pg_environment() {
  static std::mutex mutex;
  std::lock_guard lock(mutex);
  for (const auto& name : variable_names())
    if (std::getenv(name.c_str())) ::unsetenv(name.c_str());
}

}  // namespace marovent::db
