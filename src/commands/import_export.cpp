/*
 * Builds the text of a connections export. Each connection is copied recursively into nlohmann's
 * default JSON type, whose objects keep their keys sorted, and the copies are dumped together with
 * a version number.
 */
#include "commands/import_export.hpp"

namespace marovent::commands {

namespace {

// The sorted variant orders keys with std::string's comparison, which is byte order.
nlohmann::json with_sorted_keys(const Json& value) {
  if (value.is_object()) {
    nlohmann::json out = nlohmann::json::object();
    for (const auto& [key, member] : value.items()) out[key] = with_sorted_keys(member);
    return out;
  }
  if (value.is_array()) {
    nlohmann::json out = nlohmann::json::array();
    // Only object keys are reordered; array elements keep their places.
    for (const auto& element : value) out.push_back(with_sorted_keys(element));
    return out;
  }
  switch (value.type()) {
    case Json::value_t::null:
      return nullptr;
    case Json::value_t::boolean:
      return value.get<bool>();
    case Json::value_t::number_integer:
      return value.get<std::int64_t>();
    // Kept apart from the signed case, since a value such as 18446744073709551615 does not fit
    // std::int64_t.
    case Json::value_t::number_unsigned:
      return value.get<std::uint64_t>();
    case Json::value_t::number_float:
      return value.get<double>();
    case Json::value_t::string:
      return value.get<std::string>();
    default:
      return nullptr;
  }
}

}  // namespace

std::string connections_document_text(const std::vector<Json>& connections) {
  nlohmann::json list = nlohmann::json::array();
  for (const auto& c : connections) list.push_back(with_sorted_keys(c));
  nlohmann::json document = {{"connections", std::move(list)}, {"version", 1}};
  // Invalid UTF-8 comes out as U+FFFD; the default handler would throw instead.
  return document.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace marovent::commands
