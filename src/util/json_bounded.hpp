#pragma once

#include <cstddef>
#include <expected>
#include <string_view>

#include "util/json.hpp"

namespace marovent {

// Why a text gave no value.
enum class JsonTextRefusal { Malformed, TooDeep };

// Parses one JSON text as Json keeps it (members in the order written, the last of a repeated
// key winning), refusing arrays and objects nested deeper than `max_depth` before any of them
// is built: every copy and writer of a value recurses, and a deep one would exhaust a thread's
// stack. The parser itself keeps its nesting on the heap, so any depth is read safely.
std::expected<Json, JsonTextRefusal> parse_json_bounded(std::string_view text,
                                                        std::size_t max_depth);

}  // namespace marovent
