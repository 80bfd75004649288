/*
 * Turns PostgreSQL's binary dates and times, counted in days or microseconds from 2000-01-01, into
 * text. Timestamps are split into a day and a time of day, which the same helpers format as for
 * plain dates and times. Values without a calendar text, such as infinity, give nullopt and leave
 * the choice of wording to the caller.
 */
#include "db/cells/pg_datetime.hpp"

#include <fmt/format.h>

#include <limits>

namespace marovent::db {
namespace {

constexpr std::int64_t kMicrosPerDay = 86'400'000'000;
// Days from 1970-01-01 to 2000-01-01.
constexpr std::int64_t kEpoch2000 = 10'957;

struct CivilDate {
  std::int64_t year;
  unsigned month;
  unsigned day;
};

// The proleptic Gregorian date of a day counted from 1970-01-01 (H. Hinnant's algorithm).
CivilDate civil_from_days(std::int64_t z) {
  // Moves day zero to 0000-03-01, so that a leap day falls at the end of its counted year. For
  // 2000-01-01, 10957 becomes 730425: era 4, yoe 399, doy 306, mp 10, which gives day 1, month 1.
  z += 719'468;
  // The adjustment makes the division round down for negative days: -1 lands in era -1, not 0.
  std::int64_t era = (z >= 0 ? z : z - 146'096) / 146'097;
  auto doe = static_cast<unsigned>(z - era * 146'097);
  unsigned yoe = (doe - doe / 1460 + doe / 36'524 - doe / 146'096) / 365;
  unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  unsigned mp = (5 * doy + 2) / 153;
  unsigned d = doy - (153 * mp + 2) / 5 + 1;
  unsigned m = mp < 10 ? mp + 3 : mp - 9;
  // January and February belong to the counted year that began the March before, hence the added
  // one: 399 + 1600 + 1 = 2000.
  return {static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2), m, d};
}

void append_date(std::string& out, std::int64_t days_since_2000) {
  auto date = civil_from_days(days_since_2000 + kEpoch2000);
  // Years 0 to 9999 take four digits without a sign; beyond them a sign marks the longer or
  // negative year.
  if (date.year < 0)
    fmt::format_to(std::back_inserter(out), "-{:04}", -date.year);
  else if (date.year > 9999)
    fmt::format_to(std::back_inserter(out), "+{}", date.year);
  else
    fmt::format_to(std::back_inserter(out), "{:04}", date.year);
  fmt::format_to(std::back_inserter(out), "-{:02}-{:02}", date.month, date.day);
}

void append_time(std::string& out, std::int64_t micros) {
  std::int64_t seconds = micros / 1'000'000;
  std::int64_t fraction = micros % 1'000'000;
  // Hours are not wrapped, so a full day of microseconds prints as 24:00:00.
  fmt::format_to(std::back_inserter(out), "{:02}:{:02}:{:02}", seconds / 3600, seconds / 60 % 60,
                 seconds % 60);
  if (fraction == 0) return;
  // Whole milliseconds take three digits and finer values six: 500000 gives .500 and 123456 gives
  // .123456.
  if (fraction % 1000 == 0)
    fmt::format_to(std::back_inserter(out), ".{:03}", fraction / 1000);
  else
    fmt::format_to(std::back_inserter(out), ".{:06}", fraction);
}

bool is_infinite(std::int64_t micros) {
  // PostgreSQL sends infinity and -infinity as the two extremes of the integer.
  return micros == std::numeric_limits<std::int64_t>::max() ||
         micros == std::numeric_limits<std::int64_t>::min();
}

// Days and the time of day, the division rounding towards the past for times before 2000.
std::optional<std::string> timestamp_text(std::int64_t micros, char separator) {
  if (is_infinite(micros)) return std::nullopt;
  std::int64_t days = micros / kMicrosPerDay;
  std::int64_t time = micros % kMicrosPerDay;
  // For -1 microsecond the division gives day 0 and time -1; the correction makes it day -1 at
  // 23:59:59.999999, on 1999-12-31.
  if (time < 0) {
    time += kMicrosPerDay;
    --days;
  }
  std::string out;
  append_date(out, days);
  out += separator;
  append_time(out, time);
  return out;
}

}  // namespace

std::optional<std::string> pg_date_text(std::int32_t days) {
  if (days == std::numeric_limits<std::int32_t>::max() ||
      days == std::numeric_limits<std::int32_t>::min())
    return std::nullopt;
  std::string out;
  append_date(out, days);
  return out;
}

std::optional<std::string> pg_time_text(std::int64_t micros) {
  // The upper bound is included because PostgreSQL accepts 24:00:00 as a time.
  if (micros < 0 || micros > kMicrosPerDay) return std::nullopt;
  std::string out;
  append_time(out, micros);
  return out;
}

std::optional<std::string> pg_timestamp_text(std::int64_t micros) {
  return timestamp_text(micros, ' ');
}

std::optional<std::string> pg_timestamptz_text(std::int64_t micros) {
  auto text = timestamp_text(micros, 'T');
  // The server sends a timestamptz as UTC, so the offset is constant.
  if (text) *text += "+00:00";
  return text;
}

}  // namespace marovent::db
