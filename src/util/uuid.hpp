#pragma once

#include <string>
#include <string_view>

namespace marovent {

// A random version-4 UUID in lower-case hyphenated text, e.g.
// "3f2b8c1e-9a4d-4e7f-b2c5-0d6e8f1a2b3c". The bytes come from OpenSSL's CSPRNG.
std::string new_uuid_v4();

// Whether `text` is a version-4 UUID written the way new_uuid_v4 writes it.
bool is_uuid_v4_text(std::string_view text);

}  // namespace marovent
