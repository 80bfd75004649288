#pragma once

#include <string>

#include "util/json.hpp"

namespace marovent {

// Compact JSON with object members in ascending byte order of their names at every depth, so
// that equal values always give equal text whatever order their members arrived in.
std::string sorted_compact_json(const Json& value);

// A non-integer JSON number: the shortest text that reads back as the same double, plain in
// [1e-5, 1e16) with ".0" on whole values ("2.0", "0.25"), else in exponent form ("1e20",
// "1.5e-7"). Non-finite values, which JSON cannot hold, give "null".
std::string json_double_text(double value);

}  // namespace marovent
