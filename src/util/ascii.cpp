/*
 * Applies the single-character overloads to a copy, byte by byte, so length and non-ASCII bytes
 * stay unchanged.
 */
#include "util/ascii.hpp"

namespace marovent {

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = ascii_lower(c);
  return out;
}

std::string ascii_upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = ascii_upper(c);
  return out;
}

}  // namespace marovent
