#pragma once

#include <string>
#include <string_view>

namespace marovent {

// Case changes of the ASCII letters alone, the same in every locale: for SQL keywords, type
// names and engine names. The C library's toupper and tolower follow the locale that GTK sets
// from the user's environment, where "i" need not become "I" (it stays "i" in a Turkish one).
// Text a person wrote is lowered by unicode_lower (util/utf8.hpp).

constexpr char ascii_lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

constexpr char ascii_upper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

std::string ascii_lower(std::string_view text);
std::string ascii_upper(std::string_view text);

// Equal when only ASCII letters differ in case; every other byte must match exactly.
bool ascii_iequals(std::string_view a, std::string_view b);

}  // namespace marovent
