#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "commands/catalog/import_export.hpp"
#include "commands/live/test_connection.hpp"
#include "db/live/connect/connect_settings.hpp"
#include "models/connection.hpp"
#include "models/engines.hpp"

namespace marovent {
namespace {

std::string upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// Each reader of an engine name keeps its own rule over the one table: saving, importing and
// opening take the name exactly as stored, a connection test takes it in any case.
TEST(EngineNames, EveryReaderKnowsEveryEngineByItsOwnRule) {
  for (const auto& engine : engines()) {
    for (const std::string& name : {std::string(engine.name), upper(engine.name)}) {
      SCOPED_TRACE(name);
      const bool exact = name == engine.name;
      ConnectionInput input;
      input.name = "n";
      input.db_type = name;
      input.host = "h";
      input.port = 1;
      EXPECT_EQ(validate(input).has_value(), exact);
      commands::ImportRecord record;
      record.name = "n";
      record.db_type = name;
      record.host = "h";
      EXPECT_EQ(!commands::import_skip_reason(record), exact);
      DbConfig config;
      config.db_type = name;
      config.host = "h";
      config.port = 1;
      EXPECT_EQ(validate_test_input(config), std::nullopt);
      const bool viewer_engine = engine.family != EngineFamily::Redis;
      EXPECT_EQ(db::engine_of(name).has_value(), exact && viewer_engine);
    }
  }
}

}  // namespace
}  // namespace marovent
