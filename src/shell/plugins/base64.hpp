#pragma once

#include <string>
#include <string_view>

#include "util/result.hpp"

namespace marovent::shell {

// Standard base64 (RFC 4648 alphabet, "=" padding optional). Anything else, white space
// included, is refused: a file is never written from a half-understood text.
Result<std::string> decode_base64(std::string_view text);

}  // namespace marovent::shell
