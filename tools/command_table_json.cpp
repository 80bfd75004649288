// Build-time tool: writes the program's command table as JSON, so the interface's tests can
// check every command its client sends against what the backend serves:
//   {"<command>": {"required": ["key", ...], "optional": ["key", ...]}, ...}
//
// usage: command_table_json <output.json>

#include <fstream>
#include <iostream>

#include "app/command_table.hpp"
#include "util/json.hpp"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: command_table_json <output.json>\n";
    return 2;
  }
  marovent::Registry registry = marovent::build_command_table();
  nlohmann::ordered_json table = nlohmann::ordered_json::object();
  for (const std::string& name : registry.names()) {
    nlohmann::ordered_json keys = {{"required", nlohmann::ordered_json::array()},
                                   {"optional", nlohmann::ordered_json::array()}};
    for (const auto& arg : registry.find(name)->args)
      keys[arg.optional ? "optional" : "required"].push_back(arg.key);
    table[name] = std::move(keys);
  }
  std::ofstream out(argv[1]);
  out << table.dump(2) << '\n';
  if (!out) {
    std::cerr << "command_table_json: cannot write " << argv[1] << '\n';
    return 1;
  }
  return 0;
}
