#pragma once

#include <string>

namespace marovent::shell {

// WebKit makes a string of two bytes a character of any text that holds one character beyond
// ASCII, converting it on the main thread and copying it twice more on its way to the page: a
// 1,000-row page with one "ü" a row went over at twice its size, about a millisecond of the
// seven the page took. Written with \u escapes, the same JSON text stays one byte a character.
//
// `json_text` with every character beyond ASCII escaped, where that makes the smaller string
// for the page (a text mostly of other scripts is smaller as it is); otherwise, or where the
// text is not well-formed UTF-8, `json_text` unchanged. Only for JSON text: outside a JSON
// string an escape means nothing.
std::string ascii_json_text(std::string json_text);

}  // namespace marovent::shell
