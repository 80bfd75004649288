/*
 * Keeps one fixed table of database engines and answers lookups on it by linear search, by exact
 * name or by family. The span, pointers and references handed out point into that static table, so
 * callers never free them.
 */
#include "models/engines.hpp"

#include <algorithm>
#include <array>

namespace marovent {

namespace {

// Row order carries meaning: family_engine takes the first row of a family, so mysql has to stay
// ahead of mariadb, and engine_names_text lists names in this order.
constexpr std::array<EngineInfo, 5> kEngines = {{
    {"postgresql", EngineFamily::Postgres, 5432, true, "postgres", "postgres"},
    {"mysql", EngineFamily::MySql, 3306, true, "root", "mysql"},
    // MariaDB speaks the MySQL protocol and shares MySQL's entry in the port setting.
    {"mariadb", EngineFamily::MySql, 3306, false, "root", "mysql"},
    {"sqlite", EngineFamily::Sqlite, std::nullopt, true, "", ""},
    {"redis", EngineFamily::Redis, 6379, true, "", ""},
}};

}  // namespace

std::span<const EngineInfo> engines() {
  return kEngines;
}

const EngineInfo* find_engine(std::string_view name) {
  // An unknown name ends at end() and becomes a null pointer, which callers must check before use.
  auto it = std::ranges::find(kEngines, name, &EngineInfo::name);
  return it == kEngines.end() ? nullptr : &*it;
}

const EngineInfo& family_engine(EngineFamily family) {
  // There is no end() check here, so each EngineFamily value needs at least one row in kEngines.
  return *std::ranges::find(kEngines, family, &EngineInfo::family);
}

std::string engine_names_text() {
  std::string text;
  for (const auto& engine : kEngines) {
    if (!text.empty()) text += ", ";
    text += engine.name;
  }
  return text;
}

}  // namespace marovent
