#include "models/settings_file.hpp"

namespace marovent {

std::string settings_file_text(const Settings& settings) {
  Json file = Json::object();
  file["schemaVersion"] = 1;
  file["settings"] = to_json(settings);
  // Stored texts are not checked for UTF-8 on the way in; a stray byte must not stop an export.
  return file.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace marovent
