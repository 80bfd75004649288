/*
 * Pins down the text form of nanosecond UTC times by running the writer and the parser against
 * each other. Fixed pairs are written and read back, the current time is bracketed between two
 * clock readings, and a large set of times is compared pairwise as values and as strings. The last
 * two tests cover the parser alone: forms the writer does not produce but the parser takes, and
 * texts it must refuse.
 */
#include "util/rfc3339.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <regex>
#include <vector>

namespace marovent {
namespace {

using namespace std::chrono;

// The clock fields are added as durations to midnight of the day, so ns carries the fraction:
// 500'000'000 puts the time half a second past s.
UtcTime at(int y, unsigned mo, unsigned d, int h, int mi, int s, std::int64_t ns = 0) {
  return UtcTime{sys_days{year{y} / mo / d}} + hours{h} + minutes{mi} + seconds{s} +
         nanoseconds{ns};
}

TEST(Rfc3339, WritesTheFewestFractionDigitsOf3_6Or9) {
  struct Case {
    UtcTime time;
    const char* text;
  };
  // The width follows the finest unit in use: 500'000'000 ns is whole milliseconds and gives .500,
  // 100'000 ns is whole microseconds and gives .000100, and a single nanosecond needs all nine
  // digits. One nanosecond before 1970 is a negative count, so the second must round down to
  // 23:59:59, not towards zero.
  const Case cases[] = {
      {UtcTime{}, "1970-01-01T00:00:00+00:00"},
      {at(2024, 2, 29, 13, 45, 5), "2024-02-29T13:45:05+00:00"},
      {at(2024, 2, 29, 13, 45, 5, 500'000'000), "2024-02-29T13:45:05.500+00:00"},
      {at(2024, 2, 29, 13, 45, 5, 120'000'000), "2024-02-29T13:45:05.120+00:00"},
      {at(2024, 2, 29, 13, 45, 5, 1'000'000), "2024-02-29T13:45:05.001+00:00"},
      {at(2024, 2, 29, 13, 45, 5, 100'000), "2024-02-29T13:45:05.000100+00:00"},
      {at(2024, 2, 29, 13, 45, 5, 1'000), "2024-02-29T13:45:05.000001+00:00"},
      {at(2024, 2, 29, 13, 45, 5, 123'456'000), "2024-02-29T13:45:05.123456+00:00"},
      {at(2024, 2, 29, 13, 45, 5, 1), "2024-02-29T13:45:05.000000001+00:00"},
      {at(2024, 2, 29, 13, 45, 5, 123'456'789), "2024-02-29T13:45:05.123456789+00:00"},
      {at(2024, 2, 29, 13, 45, 5, 500'000'010), "2024-02-29T13:45:05.500000010+00:00"},
      {UtcTime{} - nanoseconds{1}, "1969-12-31T23:59:59.999999999+00:00"},
      {at(1999, 12, 31, 23, 59, 59, 999'000'000), "1999-12-31T23:59:59.999+00:00"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(format_rfc3339(c.time), c.text);
    auto back = parse_rfc3339(c.text);
    ASSERT_TRUE(back) << back.error();
    EXPECT_EQ(*back, c.time) << c.text;
  }
}

TEST(Rfc3339, NowIsUtcWithThePlusZeroOffset) {
  const std::regex shape(R"(^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}(\.(\d{3}|\d{6}|\d{9}))?\+00:00$)");
  // The bounds hold only if the text keeps the full precision, since a fraction cut to
  // milliseconds could land below before. They also assume that the system clock is not set back
  // between the readings.
  auto before = time_point_cast<nanoseconds>(system_clock::now());
  auto text = now_rfc3339();
  auto after = time_point_cast<nanoseconds>(system_clock::now());
  EXPECT_TRUE(std::regex_match(text, shape)) << text;
  auto parsed = parse_rfc3339(text);
  ASSERT_TRUE(parsed) << parsed.error();
  EXPECT_LE(before, *parsed);
  EXPECT_LE(*parsed, after);
}

TEST(Rfc3339, ByteOrderIsTimeOrder) {
  // Neighbours that differ only in the fraction are the hard part: "05+00:00" must sort before
  // "05.500+00:00" ('+' < '.'), and "05.500+00:00" before "05.500001+00:00" ('+' < '0').
  const auto base = at(2024, 5, 1, 9, 30, 5);
  std::vector<UtcTime> times;
  // Steps to both sides of each width change, then over the next second (1'000'000'000 gives
  // 09:30:06) and the next minute.
  for (std::int64_t ns : {0LL, 1LL, 10LL, 999LL, 1'000LL, 1'001LL, 100'000LL, 499'999'999LL,
                          500'000'000LL, 500'000'001LL, 500'001'000LL, 999'999'999LL,
                          1'000'000'000LL, 1'000'000'001LL, 60'000'000'000LL})
    times.push_back(base + nanoseconds{ns});
  // Carries into a new hour and a new year, and times on both sides of the epoch.
  for (auto t : {at(2024, 5, 1, 9, 59, 59, 999'999'999), at(2024, 5, 1, 10, 0, 0),
                 at(2024, 12, 31, 23, 59, 59, 900'000'000), at(2025, 1, 1, 0, 0, 0),
                 at(1970, 1, 1, 0, 0, 0), at(1969, 12, 31, 23, 59, 59, 500'000'000)})
    times.push_back(t);
  std::mt19937_64 rng(20240501);  // fixed seed: the same cases every run
  // 400 days reach into 2025, so the year changes too. The LL makes the product 64-bit; it would
  // overflow an int.
  std::uniform_int_distribution<std::int64_t> offset(0, 400LL * 24 * 3600 * 1'000'000'000);
  std::uniform_int_distribution<int> digits(0, 3);
  for (int i = 0; i < 2000; ++i) {
    std::int64_t ns = offset(rng);
    // Round to whole seconds, milliseconds or microseconds often, so every fraction width and
    // every pairing of widths occurs.
    static constexpr std::int64_t kRound[] = {1'000'000'000, 1'000'000, 1'000, 1};
    // With the rounding 1'000'000, an offset of 1'234'567'891 becomes 1'234'000'000 and is written
    // with .234.
    ns -= ns % kRound[digits(rng)];
    times.push_back(base + nanoseconds{ns});
  }

  std::vector<std::pair<UtcTime, std::string>> written;
  for (auto t : times) written.emplace_back(t, format_rfc3339(t));
  for (const auto& [ta, a] : written)
    for (const auto& [tb, b] : written) {
      // Checking equality as well as order catches two different times written as the same text.
      if ((ta < tb) != (a < b) || (ta == tb) != (a == b)) {
        FAIL() << a << " vs " << b;
      }
    }
}

TEST(Rfc3339, ReadsOtherOffsetsAndForms) {
  const auto midnight = at(2024, 1, 1, 0, 0, 0);
  struct Case {
    const char* text;
    UtcTime time;
  };
  // The offset is subtracted to reach UTC: 18:30 at -05:30 is 24:00, the next day's midnight.
  // Digits after the ninth leave no trace in the result.
  const Case cases[] = {
      {"2024-01-01T00:00:00Z", midnight},
      {"2024-01-01t00:00:00z", midnight},
      {"2024-01-01T01:00:00+01:00", midnight},
      {"2023-12-31T18:30:00-05:30", midnight},
      {"2024-01-01T00:00:00.5Z", midnight + milliseconds{500}},
      {"2024-01-01T00:00:00.123456789123Z", midnight + nanoseconds{123'456'789}},
  };
  for (const auto& c : cases) {
    auto r = parse_rfc3339(c.text);
    ASSERT_TRUE(r) << c.text << ": " << r.error();
    EXPECT_EQ(*r, c.time) << c.text;
  }
}

TEST(Rfc3339, RefusesWhatIsNotATimestamp) {
  // The last text is well formed, but a signed 64-bit count of nanoseconds from 1970 ends in 2262.
  for (const char* bad : {
           "",
           "2024-01-01",
           "2024-01-01T00:00:00",
           "2024-01-01 00:00:00Z",
           "2024-13-01T00:00:00Z",
           "2023-02-29T00:00:00Z",
           "2024-01-01T24:00:00Z",
           "2024-01-01T00:60:00Z",
           "2024-01-01T00:00:60Z",
           "2024-01-01T00:00:00.Z",
           "2024-01-01T00:00:00+24:00",
           "2024-01-01T00:00:00+0100",
           "2024-01-01T00:00:00Zx",
           "24-01-01T00:00:00Z",
           "9999-01-01T00:00:00Z",
       }) {
    auto r = parse_rfc3339(bad);
    EXPECT_FALSE(r) << bad;
  }
  EXPECT_EQ(parse_rfc3339("yesterday").error(), "invalid RFC 3339 timestamp: yesterday");
}

}  // namespace
}  // namespace marovent
