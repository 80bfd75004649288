/*
 * Checks the text made from PostgreSQL's binary dates and times, which count days or microseconds
 * from 2000-01-01. Dates and times of day are tested alone first, then joined as timestamps, with
 * and without a zone. Much of the weight is on the edges: counts below zero, years outside 0001 to
 * 9999, and the extreme integers that stand for infinity.
 */
#include "db/live/cells/pg_datetime.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace marovent::db {
namespace {

// All time values here are in microseconds, the unit of the wire format.
constexpr std::int64_t kSecond = 1'000'000;
constexpr std::int64_t kDay = 86'400 * kSecond;

TEST(PgDatetime, DatesUseAstronomicalYearsOfAtLeastFourDigits) {
  struct Case {
    std::int32_t days;
    const char* text;
  };
  // Worked row: 24 years from 2000 hold 8766 days, six of them leap days, and January to April
  // 2024 adds 121, so 8887 is 2024-05-01. Year 0 exists and is a leap year, hence the 366 days
  // from -730485 up to -730119.
  const Case cases[] = {
      {0, "2000-01-01"},
      {-1, "1999-12-31"},
      {59, "2000-02-29"},
      {8887, "2024-05-01"},
      {-10957, "1970-01-01"},
      {-730119, "0001-01-01"},
      {-730120, "0000-12-31"},  // 1 BC
      {-730485, "0000-01-01"},
      {-730850, "-0001-01-01"},  // 2 BC
      {2921940, "+10000-01-01"},
      {-2451545, "-4713-11-24"},       // PostgreSQL's first day
      {2145031948, "+5874897-12-31"},  // and its last
  };
  for (const auto& c : cases) EXPECT_EQ(pg_date_text(c.days), c.text) << c.text;
}

TEST(PgDatetime, TimesShowAFractionOnlyWhenThereIsOne) {
  struct Case {
    std::int64_t micros;
    const char* text;
  };
  // The fraction has three digits when whole milliseconds suffice and six otherwise: 250,000 gives
  // .250, while 123,456 needs .123456. A full day is still accepted and reads 24:00:00, not
  // 00:00:00.
  const Case cases[] = {
      {0, "00:00:00"},
      {(13 * 3600 + 45 * 60 + 7) * kSecond, "13:45:07"},
      {(13 * 3600 + 45 * 60 + 7) * kSecond + 250'000, "13:45:07.250"},
      {500'000, "00:00:00.500"},
      {1'000, "00:00:00.001"},
      {123'456, "00:00:00.123456"},
      {1, "00:00:00.000001"},
      {kDay - 1, "23:59:59.999999"},
      {kDay, "24:00:00"},
  };
  for (const auto& c : cases) EXPECT_EQ(pg_time_text(c.micros), c.text) << c.text;
  // Outside 0 to one day inclusive there is no text at all, so callers have to handle an empty
  // result.
  EXPECT_EQ(pg_time_text(-1), std::nullopt);
  EXPECT_EQ(pg_time_text(kDay + 1), std::nullopt);
}

TEST(PgDatetime, TimestampsJoinDateAndTimeAndTheZonedOnesAreUtc) {
  // Day 8887 plus 49,507 seconds, which is 13:45:07.
  std::int64_t may_first = 8887 * kDay + (13 * 3600 + 45 * 60 + 7) * kSecond;
  EXPECT_EQ(pg_timestamp_text(may_first), "2024-05-01 13:45:07");
  EXPECT_EQ(pg_timestamptz_text(may_first), "2024-05-01T13:45:07+00:00");
  // Before 2000 the time of day still counts forward from midnight.
  EXPECT_EQ(pg_timestamp_text(-1), "1999-12-31 23:59:59.999999");
  // Half a day before the epoch must round down to day -1 with 12 hours left over. Division that
  // truncates toward zero would give day 0 and a negative time.
  EXPECT_EQ(pg_timestamptz_text(-kDay / 2), "1999-12-31T12:00:00+00:00");
  // An exact multiple of a day leaves no remainder, so no extra day may be borrowed here.
  EXPECT_EQ(pg_timestamp_text(-730850 * kDay), "-0001-01-01 00:00:00");
  // The longest texts: the finite ends of the microsecond count.
  EXPECT_EQ(pg_timestamptz_text(std::numeric_limits<std::int64_t>::max() - 1),
            "+294277-01-09T04:00:54.775806+00:00");
  // One above the minimum, because the minimum itself is taken by -infinity.
  EXPECT_EQ(pg_timestamptz_text(std::numeric_limits<std::int64_t>::min() + 1),
            "-290278-12-22T19:59:05.224193+00:00");
  // Infinite timestamps and dates as the server writes them.
  EXPECT_EQ(pg_timestamp_text(std::numeric_limits<std::int64_t>::max()), "infinity");
  EXPECT_EQ(pg_timestamptz_text(std::numeric_limits<std::int64_t>::max()), "infinity");
  EXPECT_EQ(pg_timestamp_text(std::numeric_limits<std::int64_t>::min()), "-infinity");
  EXPECT_EQ(pg_timestamptz_text(std::numeric_limits<std::int64_t>::min()), "-infinity");
  // Dates are 32-bit, so their infinities are the limits of that type and not those of the 64-bit
  // timestamps.
  EXPECT_EQ(pg_date_text(std::numeric_limits<std::int32_t>::max()), "infinity");
  EXPECT_EQ(pg_date_text(std::numeric_limits<std::int32_t>::min()), "-infinity");
}

}  // namespace
}  // namespace marovent::db
