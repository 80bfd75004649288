#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace marovent {

// How a live connection to an engine is opened.
enum class EngineFamily { Postgres, MySql, Sqlite, Redis };

// One database engine a saved connection can name. Each reader keeps its own rule for the
// name (exact, or lower-cased first) and its own texts.
struct EngineInfo {
  std::string_view name;  // the db_type of saved connections
  EngineFamily family;
  // The port a server of this engine listens on unless told otherwise; none for a file.
  std::optional<std::uint16_t> default_port;
  // Whether the default_ports setting has an entry of its own for the engine.
  bool own_port_setting;
  // Who logs in, and to which database, when the connection names none (server engines with
  // logins only).
  std::string_view default_user;
  std::string_view default_database;
};

// Every engine, in the order the texts list them.
std::span<const EngineInfo> engines();

// The engine named exactly `name`, case-sensitively.
const EngineInfo* find_engine(std::string_view name);

// The first engine of a family: the one whose defaults the family's connections use.
const EngineInfo& family_engine(EngineFamily family);

// "postgresql, mysql, mariadb, sqlite, redis"
std::string engine_names_text();

}  // namespace marovent
