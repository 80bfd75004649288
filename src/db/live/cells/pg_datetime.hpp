#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace marovent::db {

// Texts of PostgreSQL's binary date and time values. Dates count days and timestamps count
// microseconds from 2000-01-01 00:00; a time of day counts microseconds from midnight.
//
// A date is written year-month-day, the year with at least four digits and astronomical
// numbering (1 BC is 0000, 2 BC is -0001, years above 9999 with a leading +). A time of day is
// hh:mm:ss, then a fraction only when it is not zero: 3 digits for whole milliseconds, else 6.
// PostgreSQL's infinite dates and timestamps are "infinity" and "-infinity", as the server
// writes them.

std::optional<std::string> pg_date_text(std::int32_t days);
// 00:00:00 to 24:00:00, which PostgreSQL accepts as the end of a day.
std::optional<std::string> pg_time_text(std::int64_t micros);
// "2024-05-01 13:45:07"
std::optional<std::string> pg_timestamp_text(std::int64_t micros);
// RFC 3339 in UTC: "2023-12-31T22:00:00+00:00".
std::optional<std::string> pg_timestamptz_text(std::int64_t micros);

// The same texts written into a buffer of the caller's, for cells that are written out at once.
// It holds the longest of them.
using PgDateTimeBuffer = char[48];
std::optional<std::string_view> pg_date_text(std::int32_t days, PgDateTimeBuffer& buffer);
std::optional<std::string_view> pg_time_text(std::int64_t micros, PgDateTimeBuffer& buffer);
std::optional<std::string_view> pg_timestamp_text(std::int64_t micros, PgDateTimeBuffer& buffer);
std::optional<std::string_view> pg_timestamptz_text(std::int64_t micros, PgDateTimeBuffer& buffer);

}  // namespace marovent::db
