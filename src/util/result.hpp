#pragma once

#include <expected>
#include <string>
#include <utility>

namespace marovent {

// A value or the text the user sees when it could not be produced. There are no error codes.
template <class T>
using Result = std::expected<T, std::string>;

inline std::unexpected<std::string> fail(std::string message) {
  return std::unexpected(std::move(message));
}

}  // namespace marovent
