#include "util/json_bounded.hpp"

namespace marovent {

std::expected<Json, JsonTextRefusal> parse_json_bounded(std::string_view text,
                                                        std::size_t max_depth) {
  bool too_deep = false;
  // The callback's depth is that of the value being opened, the outermost being 0. A value
  // refused there is skipped while the parser reads on to the end of the text.
  auto keep = [&](int depth, Json::parse_event_t event, Json&) {
    if ((event == Json::parse_event_t::object_start || event == Json::parse_event_t::array_start) &&
        static_cast<std::size_t>(depth) >= max_depth)
      too_deep = true;
    return !too_deep;
  };
  Json value = Json::parse(text, keep, false);
  if (too_deep) return std::unexpected(JsonTextRefusal::TooDeep);
  if (value.is_discarded()) return std::unexpected(JsonTextRefusal::Malformed);
  return value;
}

}  // namespace marovent
