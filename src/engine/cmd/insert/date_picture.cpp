/*
 * Turns a moment into text in two stages: integer arithmetic splits a count of seconds into
 * calendar parts, then one left-to-right scan of the picture writes those parts out. The
 * format_date overloads chain the stages, and the session one only supplies the moment. The
 * renderer takes the parts as given, so a caller filling them by hand must keep `days` in step
 * with the year, month and day, or the weekday will disagree with the date.
 */
#include "engine/cmd/insert/date_picture.h"

#include "base/ascii.h"
#include "engine/session.h"

#include <array>
#include <fmt/format.h>

namespace brivel::engine::cmd::insert {
namespace {

constexpr std::array<std::string_view, 12> MONTHS = {
    "January", "February", "March", "April", "May", "June", "July", "August", "September", "October", "November",
    "December"};
// Indexed by days since 1970-01-01 modulo 7: that day was a Thursday.
constexpr std::array<std::string_view, 7> WEEKDAYS = {"Thursday", "Friday",  "Saturday", "Sunday",
                                                      "Monday",   "Tuesday", "Wednesday"};

constexpr int64_t SECONDS_PER_DAY = 86400;

// C++ division truncates toward zero, so an inexact quotient of mixed signs is lowered by one:
// second -1 belongs to day -1, not day 0. `b` must not be zero.
int64_t floor_div(int64_t a, int64_t b) {
  const int64_t q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// The remainder in 0 … b-1, also for negative a.
int64_t floor_mod(int64_t a, int64_t b) { return a - floor_div(a, b) * b; }

std::string_view month_name(uint32_t month) { return month >= 1 && month <= 12 ? MONTHS[month - 1] : MONTHS[0]; }

// The sign is not counted in the width: -5 at width 4 gives "-0005".
void append_padded(std::string& out, int64_t value, int width) {
  if (value < 0) {
    out += '-';
    // The magnitude of the most negative value still fits unsigned.
    fmt::format_to(std::back_inserter(out), "{:0{}}", 0 - static_cast<uint64_t>(value), width);
    return;
  }
  fmt::format_to(std::back_inserter(out), "{:0{}}", value, width);
}

// `at` must not exceed the text's size, or the unsigned subtraction wraps.
bool starts_with_folded(std::string_view text, size_t at, std::string_view word) {
  return text.size() - at >= word.size() && ascii::iequals(text.substr(at, word.size()), word);
}

}  // namespace

std::string format_date_parts(std::string_view picture, const DateParts& parts) {
  std::string out;
  out.reserve(picture.size() + 16);
  const bool morning = parts.hour < 12;
  const std::string_view weekday = WEEKDAYS[static_cast<size_t>(floor_mod(parts.days, 7))];
  size_t k = 0;
  while (k < picture.size()) {
    // Tried before the runs, which at 09:05 would turn "am/pm" into "AM5/p5".
    if (starts_with_folded(picture, k, "am/pm")) {
      out += morning ? "AM" : "PM";
      k += 5;
      continue;
    }
    if (starts_with_folded(picture, k, "a/p")) {
      out += morning ? 'A' : 'P';
      k += 3;
      continue;
    }
    const char c = picture[k];
    size_t run = 1;
    while (k + run < picture.size() && picture[k + run] == c) ++run;
    k += run;
    // Runs of one, two and more; a number wider than its width is written whole.
    const int width = run >= 2 ? 2 : 1;
    switch (c) {
      case 'd':
        if (run <= 2) {
          append_padded(out, parts.day, width);
        } else {
          out += run == 3 ? weekday.substr(0, 3) : weekday;
        }
        break;
      case 'M':
        if (run <= 2) {
          append_padded(out, parts.month, width);
        } else {
          out += run == 3 ? month_name(parts.month).substr(0, 3) : month_name(parts.month);
        }
        break;
      case 'y':
        if (run >= 4) {
          append_padded(out, parts.year, 4);
        } else {
          append_padded(out, floor_mod(parts.year, 100), 2);
        }
        break;
      case 'H': append_padded(out, parts.hour, width); break;
      // Hours 0 and 12 both show as 12, and 13 shows as 1.
      case 'h': append_padded(out, parts.hour % 12 == 0 ? 12 : parts.hour % 12, width); break;
      case 'm': append_padded(out, parts.minute, width); break;
      case 's': append_padded(out, parts.second, width); break;
      case 'A':
      case 'a': out += morning ? "AM" : "PM"; break;
      default: out.append(run, c); break;
    }
  }
  return out;
}

DateParts date_parts_at(int64_t unix_seconds) {
  const int64_t days = floor_div(unix_seconds, SECONDS_PER_DAY);
  const int64_t secs = unix_seconds - days * SECONDS_PER_DAY;
  // Days to a civil date in 400-year eras of 146097 days counted from
  // 0000-03-01, so that the leap day ends a year.
  const int64_t z = days + 719468;
  const int64_t era = floor_div(z, 146097);
  const int64_t doe = z - era * 146097;
  // Taking out the leap days first makes the division by 365 exact; the last term keeps the era's
  // final day, 146096, in year 399 instead of 400.
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // Months count from March as 0, and five of them from there span 153 days. For 1970-01-01, doe
  // is 135080, yoe 369 and doy 306, so mp is 10: January, day 1.
  const int64_t mp = (5 * doy + 2) / 153;
  const int64_t day = doy - (153 * mp + 2) / 5 + 1;
  const int64_t month = mp < 10 ? mp + 3 : mp - 9;
  DateParts parts;
  // January and February close a year begun in March, hence the added one: 369 + 1600 + 1 = 1970.
  parts.year = yoe + era * 400 + (month <= 2 ? 1 : 0);
  parts.month = static_cast<uint32_t>(month);
  parts.day = static_cast<uint32_t>(day);
  parts.hour = static_cast<uint32_t>(secs / 3600);
  parts.minute = static_cast<uint32_t>(secs % 3600 / 60);
  parts.second = static_cast<uint32_t>(secs % 60);
  parts.days = days;
  return parts;
}

std::string format_date(std::string_view picture, int64_t unix_seconds) {
  return format_date_parts(picture, date_parts_at(unix_seconds));
}

std::string format_date(const Session& session, std::string_view picture) {
  // A session without a clock of its own uses now_unix().
  return format_date(picture, session.clock ? session.clock() : now_unix());
}

}  // namespace brivel::engine::cmd::insert
