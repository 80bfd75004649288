#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "util/result.hpp"

namespace marovent {

using UtcTime = std::chrono::sys_time<std::chrono::nanoseconds>;

// RFC 3339 text in UTC as the catalog stores it: "2024-05-01T09:30:05+00:00", with a fraction
// of a second only when it is not zero, in 3, 6 or 9 digits, the fewest that hold it exactly
// ("…:05.500+00:00", "…:05.000001+00:00"). For years 0000 to 9999 the byte order of these texts
// is their time order: after the seconds, '+' sorts below '.', and '.' only ever meets '.'.
std::string format_rfc3339(UtcTime time);

// The current time in that form.
std::string now_rfc3339();

// Reads any RFC 3339 date-time ("Z" or a numeric offset, "T" or "t", any number of fraction
// digits; digits beyond nanoseconds are dropped).
Result<UtcTime> parse_rfc3339(std::string_view text);

}  // namespace marovent
