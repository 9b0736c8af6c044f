#pragma once
// Date pictures: texts such as "M/d/yyyy" or "dddd, MMMM d, yyyy" in
// which runs of certain letters stand for parts of a date and time and
// everything else is copied. Field results, date content controls and the
// date commands all render dates through here. Names are English; times
// are UTC.
//
//   d dd ddd dddd   day, two digits, weekday "Tue", "Tuesday"
//   M MM MMM MMMM   month, two digits, "Mar", "March"
//   y yy yyy        year mod 100, two digits;  yyyy…  at least four digits
//   H HH…           hour 0-23, two digits
//   h hh…           hour 1-12, two digits
//   m mm…  s ss…    minute, second, two digits
//   am/pm (any case) "AM"/"PM";  a/p (any case) "A"/"P";  A… or a… "AM"/"PM"
//
// "am/pm" is tried first, then "a/p", then runs of equal characters. There
// is no quoting: any other character, quotes included, is copied.

#include "engine/fwd.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace brivel::engine::cmd::insert {

/// The parts a picture is rendered from. `days` (days since 1970-01-01,
/// negative before) gives the weekday; a month outside 1-12 is named
/// January (its number is written as given).
struct DateParts {
  int64_t year = 1970;
  uint32_t month = 1;
  uint32_t day = 1;
  uint32_t hour = 0;
  uint32_t minute = 0;
  uint32_t second = 0;
  int64_t days = 0;
};

/// The picture rendered for the parts. Never fails.
std::string format_date_parts(std::string_view picture, const DateParts& parts);

/// The parts of a moment given in seconds since 1970-01-01 00:00:00 UTC
/// (negative before), proleptic Gregorian.
DateParts date_parts_at(int64_t unix_seconds);

/// The picture rendered for a moment.
std::string format_date(std::string_view picture, int64_t unix_seconds);

/// The picture rendered for the present moment by the session's clock,
/// read once, so that the date, the time and the weekday always agree.
std::string format_date(const Session& session, std::string_view picture);

}  // namespace brivel::engine::cmd::insert
