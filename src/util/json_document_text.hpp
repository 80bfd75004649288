#pragma once

#include <string>
#include <string_view>

#include "util/json_writer.hpp"

namespace marovent {

// Appends the JSON document `text` exactly as `JsonWriter::value` writes what
// `parse_json_document` reads from it: keys in ascending byte order at every depth, the last of a
// repeated key winning, strings unescaped and escaped again, numbers as the writer writes them.
// It reads the text once and builds no value. False, with `out` as it was, for any text it does
// not vouch for (one that is not a document, nests too deep, has a number out of range or a byte
// order mark): the parsing path decides those.
bool append_json_document_text(std::string& out, std::string_view text);

// The document as `writer.value(*parse_json_document(text))` writes it, or null when the text is
// not a document; parsed into a value only when the direct path declines it.
void write_json_document(JsonWriter& writer, std::string_view text);

}  // namespace marovent
