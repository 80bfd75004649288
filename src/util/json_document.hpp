#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "util/json.hpp"

namespace marovent {

// Parses a JSON document (RFC 8259) into a value whose objects hold their members in ascending
// byte order of the key, the last of a repeated key winning, whatever order the text gives.
// Nothing when the text is not one well-formed JSON document, or when it nests arrays and
// objects deeper than `kMaxJsonDocumentDepth`: every writer of the value recurses, and a
// hostile document must not exhaust a thread's stack.
inline constexpr std::size_t kMaxJsonDocumentDepth = 1000;
std::optional<Json> parse_json_document(std::string_view text);

}  // namespace marovent
