#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace marovent::db {

// Binary data in the hex text form that PostgreSQL gives bytea: "\x" and two lower-case hex
// digits per byte. Every engine's binary values are shown, exported and edited in this form, so
// that no byte is lost to a reading as text.
void append_bytea_text(std::string& out, std::string_view bytes);
std::string bytea_text(std::string_view bytes);

// The bytes of a text in that form (either letter case); nothing for any other text.
std::optional<std::string> parse_bytea_text(std::string_view text);

}  // namespace marovent::db
