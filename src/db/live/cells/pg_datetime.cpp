/*
 * Turns PostgreSQL's day and microsecond counts from 2000-01-01 into text, digit by digit, in a
 * buffer the caller owns. The buffer overloads first settle the special values (infinity, or a
 * time outside the day), then pass the rest through put_date and put_time, which append to one
 * TextCursor. The overloads without a buffer run the same code on a local one and copy the result
 * into a string.
 */
#include "db/live/cells/pg_datetime.hpp"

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
  // Moves day 0 to 0000-03-01, so that a leap day is the last day of its counted year. Traced for
  // 1970-01-01: z = 719468, era 4, doe 135080, yoe 369, doy 306, mp 10, which gives day 1, month 1
  // and year 369 + 1600 + 1 = 1970.
  z += 719'468;
  // Integer division rounds towards zero, so negative days are shifted first to round down: z = -1
  // gives era -1 and doe 146096, keeping doe in 0 to 146096.
  std::int64_t era = (z >= 0 ? z : z - 146'096) / 146'097;
  auto doe = static_cast<unsigned>(z - era * 146'097);
  unsigned yoe = (doe - doe / 1460 + doe / 36'524 - doe / 146'096) / 365;
  unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  unsigned mp = (5 * doy + 2) / 153;
  unsigned d = doy - (153 * mp + 2) / 5 + 1;
  unsigned m = mp < 10 ? mp + 3 : mp - 9;
  // January and February close a year counted from March, so they belong to the next calendar
  // year.
  return {static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2), m, d};
}

// Writes into a buffer known to be long enough; every cell of a date or time column comes here,
// so it avoids a formatting library.
class TextCursor {
 public:
  explicit TextCursor(PgDateTimeBuffer& buffer) : start_(buffer), at_(buffer) {}

  // The longest timestamp takes 35 characters: a sign, six year digits, 6 for month and day, the
  // separator, 15 for the time and 6 for the zone. A longer zone or fraction counts against the
  // buffer's 48.
  void put(char c) { *at_++ = c; }
  void put(std::string_view text) {
    for (char c : text) *at_++ = c;
  }
  // At least `width` digits, with leading zeros.
  void digits(std::uint64_t value, int width) {
    // Twenty digits hold the largest 64-bit value; `width` must not exceed that either.
    char reversed[20];
    int n = 0;
    do {
      reversed[n++] = static_cast<char>('0' + value % 10);
      value /= 10;
    } while (value != 0);
    while (n < width) reversed[n++] = '0';
    while (n > 0) *at_++ = reversed[--n];
  }
  // The view points into the caller's buffer and lives only as long as it does.
  std::string_view text() const { return {start_, static_cast<std::size_t>(at_ - start_)}; }

 private:
  char* start_;
  char* at_;
};

void put_date(TextCursor& out, std::int64_t days_since_2000) {
  auto date = civil_from_days(days_since_2000 + kEpoch2000);
  if (date.year < 0) {
    out.put('-');
    out.digits(static_cast<std::uint64_t>(-date.year), 4);
  } else {
    if (date.year > 9999) out.put('+');
    out.digits(static_cast<std::uint64_t>(date.year), 4);
  }
  out.put('-');
  out.digits(date.month, 2);
  out.put('-');
  out.digits(date.day, 2);
}

// Needs a count that is not negative. Hours are not wrapped, so 86'400'000'000 comes out as
// 24:00:00.
void put_time(TextCursor& out, std::int64_t micros) {
  auto seconds = static_cast<std::uint64_t>(micros / 1'000'000);
  auto fraction = static_cast<std::uint64_t>(micros % 1'000'000);
  out.digits(seconds / 3600, 2);
  out.put(':');
  out.digits(seconds / 60 % 60, 2);
  out.put(':');
  out.digits(seconds % 60, 2);
  if (fraction == 0) return;
  out.put('.');
  // 500'000 microseconds become .500, while 1'500 become .001500.
  if (fraction % 1000 == 0)
    out.digits(fraction / 1000, 3);
  else
    out.digits(fraction, 6);
}

// PostgreSQL keeps infinity and -infinity as the largest and the smallest value of the type;
// they are shown as the server writes them.
template <class Int>
std::optional<std::string_view> infinity_text(Int value) {
  if (value == std::numeric_limits<Int>::max()) return "infinity";
  if (value == std::numeric_limits<Int>::min()) return "-infinity";
  return std::nullopt;
}

// Days and the time of day, the division rounding towards the past for times before 2000.
std::optional<std::string_view> timestamp_text(std::int64_t micros, char separator,
                                               std::string_view zone, PgDateTimeBuffer& buffer) {
  // Must come before the arithmetic, which would format the two extremes as ordinary dates. These
  // views point at literals and leave the buffer untouched.
  if (auto infinite = infinity_text(micros)) return infinite;
  std::int64_t days = micros / kMicrosPerDay;
  std::int64_t time = micros % kMicrosPerDay;
  // One microsecond before 2000 gives days 0 and time -1; this turns them into day -1 and
  // 86'399'999'999, that is 1999-12-31 23:59:59.999999.
  if (time < 0) {
    time += kMicrosPerDay;
    --days;
  }
  TextCursor out(buffer);
  put_date(out, days);
  out.put(separator);
  put_time(out, time);
  out.put(zone);
  return out.text();
}

std::optional<std::string> owned(std::optional<std::string_view> text) {
  if (!text) return std::nullopt;
  return std::string(*text);
}

}  // namespace

std::optional<std::string_view> pg_date_text(std::int32_t days, PgDateTimeBuffer& buffer) {
  if (auto infinite = infinity_text(days)) return infinite;
  TextCursor out(buffer);
  put_date(out, days);
  return out.text();
}

std::optional<std::string_view> pg_time_text(std::int64_t micros, PgDateTimeBuffer& buffer) {
  // The upper bound is inclusive, to let 24:00:00 through.
  if (micros < 0 || micros > kMicrosPerDay) return std::nullopt;
  TextCursor out(buffer);
  put_time(out, micros);
  return out.text();
}

std::optional<std::string_view> pg_timestamp_text(std::int64_t micros, PgDateTimeBuffer& buffer) {
  return timestamp_text(micros, ' ', "", buffer);
}

std::optional<std::string_view> pg_timestamptz_text(std::int64_t micros, PgDateTimeBuffer& buffer) {
  // The offset is a constant because the count is already in UTC.
  return timestamp_text(micros, 'T', "+00:00", buffer);
}

std::optional<std::string> pg_date_text(std::int32_t days) {
  PgDateTimeBuffer buffer;
  return owned(pg_date_text(days, buffer));
}

std::optional<std::string> pg_time_text(std::int64_t micros) {
  PgDateTimeBuffer buffer;
  return owned(pg_time_text(micros, buffer));
}

std::optional<std::string> pg_timestamp_text(std::int64_t micros) {
  PgDateTimeBuffer buffer;
  return owned(pg_timestamp_text(micros, buffer));
}

std::optional<std::string> pg_timestamptz_text(std::int64_t micros) {
  PgDateTimeBuffer buffer;
  return owned(pg_timestamptz_text(micros, buffer));
}

}  // namespace marovent::db
