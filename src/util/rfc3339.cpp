/*
 * Converts between nanosecond UTC time points and RFC 3339 text. Formatting splits a time into day
 * and time of day, then writes the shortest exact fraction. Parsing moves one cursor left to right
 * through the text, range-checks the fields, and subtracts the offset to reach UTC. Malformed or
 * unrepresentable input comes back as a failed result that quotes the text.
 */
#include "util/rfc3339.hpp"

#include <fmt/format.h>

#include <cstdint>
#include <limits>
#include <optional>

namespace marovent {

// Each function takes in std::chrono's names itself: a using-directive here would reach every
// file compiled after this one in a unity batch.

std::string format_rfc3339(UtcTime time) {
  using namespace std::chrono;
  // Rounding down, not toward zero, keeps the time of day non-negative before 1970: -1 ns gives
  // 1969-12-31 and 23:59:59.999999999.
  auto day = floor<days>(time);
  year_month_day date{day};
  hh_mm_ss<nanoseconds> clock{time - day};
  auto nanos = clock.subseconds().count();

  std::string fraction;
  if (nanos % 1'000'000'000 == 0) {
    // whole second: no fraction
  } else if (nanos % 1'000'000 == 0) {
    // Zero padding keeps the place value: 5'000'000 ns becomes ".005", not ".5".
    fraction = fmt::format(".{:03}", nanos / 1'000'000);
  } else if (nanos % 1'000 == 0) {
    fraction = fmt::format(".{:06}", nanos / 1'000);
  } else {
    fraction = fmt::format(".{:09}", nanos);
  }
  return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}{}+00:00", static_cast<int>(date.year()),
                     static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                     clock.hours().count(), clock.minutes().count(), clock.seconds().count(),
                     fraction);
}

std::string now_rfc3339() {
  using namespace std::chrono;
  return format_rfc3339(time_point_cast<nanoseconds>(system_clock::now()));
}

namespace {

// A cursor over text it does not own. A read that fails leaves the position where it was.
class Scanner {
 public:
  explicit Scanner(std::string_view text) : text_(text) {}

  // Reads exactly `count` digits or nothing. The value is an int, so `count` has to stay small;
  // the callers here ask for at most 4.
  std::optional<int> digits(std::size_t count) {
    if (pos_ + count > text_.size()) return std::nullopt;
    int value = 0;
    for (std::size_t i = 0; i < count; ++i) {
      char c = text_[pos_ + i];
      if (c < '0' || c > '9') return std::nullopt;
      value = value * 10 + (c - '0');
    }
    pos_ += count;
    return value;
  }
  bool take(char c) { return take_any(std::string_view(&c, 1)) != '\0'; }
  // Takes the next character when it is one of `choices`; returns it, or '\0'.
  char take_any(std::string_view choices) {
    if (pos_ < text_.size() && choices.find(text_[pos_]) != std::string_view::npos)
      return text_[pos_++];
    return '\0';
  }
  bool next_is_digit() const {
    return pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9';
  }
  bool at_end() const { return pos_ == text_.size(); }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
};

}  // namespace

Result<UtcTime> parse_rfc3339(std::string_view text) {
  using namespace std::chrono;
  auto invalid = [&] { return fail(fmt::format("invalid RFC 3339 timestamp: {}", text)); };
  Scanner s(text);

  auto y = s.digits(4);
  if (!y || !s.take('-')) return invalid();
  auto mo = s.digits(2);
  if (!mo || !s.take('-')) return invalid();
  auto d = s.digits(2);
  if (!d || !s.take_any("Tt")) return invalid();
  auto h = s.digits(2);
  if (!h || !s.take(':')) return invalid();
  auto mi = s.digits(2);
  if (!mi || !s.take(':')) return invalid();
  auto sec = s.digits(2);
  if (!sec) return invalid();

  std::int64_t nanos = 0;
  if (s.take('.')) {
    if (!s.next_is_digit()) return invalid();
    // The first fraction digit is worth 100'000'000 ns, so ".05" adds 0 and then 50'000'000. After
    // nine digits the scale reaches 0 and further digits add nothing.
    std::int64_t scale = 100'000'000;
    while (s.next_is_digit()) {
      nanos += *s.digits(1) * scale;
      scale /= 10;
    }
  }

  int offset_minutes = 0;
  if (!s.take_any("Zz")) {
    char sign = s.take_any("+-");
    if (!sign) return invalid();
    auto oh = s.digits(2);
    if (!oh || !s.take(':')) return invalid();
    auto om = s.digits(2);
    if (!om || *oh > 23 || *om > 59) return invalid();
    // The sign covers hours and minutes alike: "-05:30" gives -330.
    offset_minutes = (sign == '-' ? -1 : 1) * (*oh * 60 + *om);
  }
  if (!s.at_end()) return invalid();

  // Building the date checks nothing; ok() below refuses days such as 2023-02-30 before sys_days
  // converts it.
  year_month_day date{year{*y}, month{static_cast<unsigned>(*mo)}, day{static_cast<unsigned>(*d)}};
  // A leap second (60) has no place on this clock and is refused with the other bad values.
  if (!date.ok() || *h > 23 || *mi > 59 || *sec > 59) return invalid();

  auto local_seconds = sys_days{date}.time_since_epoch() + hours{*h} + minutes{*mi} + seconds{*sec};
  // Local time is ahead of UTC by the offset: 09:00+02:00 becomes 07:00.
  auto utc_seconds = local_seconds - minutes{offset_minutes};
  // Nanoseconds in 64 bits reach from 1677 to 2262.
  constexpr auto kLimit = std::numeric_limits<std::int64_t>::max() / 1'000'000'000 - 1;
  // Compared in whole seconds, since the conversion to nanoseconds below could overflow. The
  // limit's spare second leaves room for the added fraction.
  if (utc_seconds.count() > kLimit || utc_seconds.count() < -kLimit)
    return fail(fmt::format("RFC 3339 timestamp out of range: {}", text));
  return UtcTime{duration_cast<nanoseconds>(utc_seconds) + nanoseconds{nanos}};
}

}  // namespace marovent
