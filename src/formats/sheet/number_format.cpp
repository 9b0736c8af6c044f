/*
 * Turns stored spreadsheet numbers and dates into text, and works out which cell formats stand for
 * dates. The format side walks the styles XML once, collecting custom codes and the format id of
 * each cell format, and matches the two only after the walk. The text side splits a serial into
 * days and seconds, converts the days to a calendar date, and shares its date and time writers
 * with the ISO reader, so both sources give the same shape. The functions keep no state between
 * calls.
 */
#include "formats/sheet/number_format.h"

#include "base/ascii.h"
#include "formats/sheet/package.h"
#include "formats/sheet/walk.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <unordered_map>

namespace brivel::formats::sheet {

namespace {

// The width is a minimum, never a cut: 7 at width 2 gives "07", while 12345 at width 4 stays
// "12345".
void append_padded(std::string& out, uint64_t value, int width) {
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  for (int pad = width - static_cast<int>(end - digits); pad > 0; --pad) out.push_back('0');
  out.append(digits, end);
}

void append_date(std::string& out, int64_t year, uint32_t month, uint32_t day) {
  if (year < 0) {
    out.push_back('-');
    // Negating in unsigned arithmetic also holds for the smallest int64_t, whose positive
    // counterpart does not fit the signed type.
    append_padded(out, static_cast<uint64_t>(0) - static_cast<uint64_t>(year), 4);
  } else {
    append_padded(out, static_cast<uint64_t>(year), 4);
  }
  out.push_back('-');
  append_padded(out, month, 2);
  out.push_back('-');
  append_padded(out, day, 2);
}

void append_time(std::string& out, uint64_t hours, uint64_t minutes, uint64_t seconds) {
  append_padded(out, hours, 2);
  out.push_back(':');
  append_padded(out, minutes, 2);
  // Zero seconds are left out, so 9, 5, 0 gives "09:05".
  if (seconds != 0) {
    out.push_back(':');
    append_padded(out, seconds, 2);
  }
}

struct Civil {
  int64_t year;
  uint32_t month;
  uint32_t day;
};

// Days since 1970-01-01 to the proleptic Gregorian calendar, by eras of
// 400 years (146,097 days) counted from 0000-03-01.
Civil civil_from_days(int64_t days) {
  days += 719'468;
  // Division truncates towards zero, so negative days are shifted first to round down: day -1
  // belongs to era -1, not era 0.
  const int64_t era = (days >= 0 ? days : days - 146'096) / 146'097;
  const int64_t day_of_era = days - era * 146'097;
  // Takes out the leap days before dividing by 365. The last term matters on the final day of an
  // era: 146,096 gives 145,999 / 365 = 399, where without it the result would be 400.
  const int64_t year_of_era = (day_of_era - day_of_era / 1'460 + day_of_era / 36'524 - day_of_era / 146'096) / 365;
  const int64_t day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  // Months count from March = 0, which puts the leap day at the end of the year; 153 is the length
  // of five months from March to July.
  const int64_t shifted_month = (5 * day_of_year + 2) / 153;
  const auto day = static_cast<uint32_t>(day_of_year - (153 * shifted_month + 2) / 5 + 1);
  const auto month = static_cast<uint32_t>(shifted_month < 10 ? shifted_month + 3 : shifted_month - 9);
  // January and February close a year that began in March, so they belong to the next calendar
  // year. Day 0 arrives here as year 369 of era 4, month 1, and becomes 1970.
  return {year_of_era + era * 400 + (month <= 2 ? 1 : 0), month, day};
}

}  // namespace

std::optional<DateKind> builtin_date_kind(uint32_t id) {
  if (id >= 14 && id <= 17) return DateKind::Date;
  if (id >= 18 && id <= 21) return DateKind::Time;
  if (id == 22) return DateKind::DateTime;
  if (id >= 27 && id <= 36) return DateKind::Date;
  if (id >= 45 && id <= 47) return DateKind::Time;
  if (id >= 50 && id <= 58) return DateKind::Date;
  return std::nullopt;
}

// Reduces the first section to its bare letters, then decides by which occur: "[Red]yyyy-mm-dd;@"
// becomes "yyyy-mm-dd", a date, and "d/m h:mm" has both kinds of letter, a date with time.
std::optional<DateKind> custom_date(std::string_view code) {
  // Only the letters that stand for parts of a date count: bracketed tags,
  // quoted literals and escaped characters are passed over.
  std::string reduced;
  for (size_t i = 0; i < code.size(); ++i) {
    const char c = code[i];
    // A semicolon inside quotes or brackets does not end the section, because the scan jumps over
    // those whole.
    if (c == ';') break;
    if (c == '[' || c == '"') {
      const size_t close = code.find(c == '[' ? ']' : '"', i + 1);
      if (close == std::string_view::npos) break;
      i = close;
    } else if (c == '\\' || c == '_' || c == '*') {
      // The character after any of these three is not a date letter, so the "d" in "0_d" must not
      // count.
      ++i;
    } else {
      reduced.push_back(ascii::to_lower(c));
    }
  }
  const auto has = [&](char c) { return reduced.find(c) != std::string::npos; };
  const bool date_letter = has('d') || has('y');
  if (has('h') || has('s')) return date_letter ? DateKind::DateTime : DateKind::Time;
  if (date_letter) return DateKind::Date;
  // An "m" alone may be a literal unit beside a number, so it means a month only without digit
  // placeholders: "mmm" is a date, "0 m" is not.
  if (has('m') && !has('0') && !has('#')) return DateKind::Date;
  return std::nullopt;
}

std::vector<std::optional<DateKind>> cell_formats(std::string_view styles_xml, Dropped* dropped,
                                                  std::string_view part) {
  std::unordered_map<uint32_t, std::optional<DateKind>> custom;
  std::vector<uint32_t> ids;
  // Only "xf" elements inside "cellXfs" count; taking them from elsewhere in the styles would
  // shift the positions that cells refer to.
  bool in_cell_xfs = false;
  auto handler = [&](const Ev& ev) {
    if (ev.kind == Ev::Kind::End) {
      if (ev.name == "cellXfs") in_cell_xfs = false;
      return;
    }
    if (ev.kind != Ev::Kind::Start) return;
    const std::string_view name = local_name(ev.name);
    if (name == "cellXfs") {
      in_cell_xfs = true;
    } else if (name == "numFmt" && custom.size() >= MAX_CELL_FORMATS) {
      if (dropped) count(dropped->cell_formats);
    } else if (name == "numFmt") {
      const auto id_text = attr(ev, "numFmtId");
      if (!id_text) return;
      const auto id = parse_u32(trim_space(*id_text));
      if (!id) return;
      // A code that is no date is stored too, as an empty kind, and a later entry with the same id
      // replaces an earlier one.
      custom[*id] = custom_date(attr(ev, "formatCode").value_or(std::string()));
    } else if (name == "xf" && in_cell_xfs && ids.size() >= MAX_CELL_FORMATS) {
      if (dropped) count(dropped->cell_formats);
    } else if (name == "xf" && in_cell_xfs) {
      const auto id_text = attr(ev, "numFmtId");
      // A missing or unreadable id still takes a place, as 0, so that the formats after it keep
      // their index.
      ids.push_back(id_text ? parse_u32(trim_space(*id_text)).value_or(0) : 0);
    }
  };
  const WalkEnd end = walk(styles_xml, handler);
  if (dropped) {
    count(dropped->deep_elements, end.deep_elements);
    if (end.broken) dropped->broken_parts.emplace_back(part);
  }
  std::vector<std::optional<DateKind>> kinds;
  kinds.reserve(ids.size());
  for (const uint32_t id : ids) {
    const auto found = custom.find(id);
    // A custom entry wins even when its kind is empty: id 14 redefined as "0.00" is no date,
    // although the built-in id 14 is.
    kinds.push_back(found != custom.end() ? found->second : builtin_date_kind(id));
  }
  return kinds;
}

std::string serial_datetime(double x, DateKind kind, bool date1904) {
  auto days = static_cast<int64_t>(std::floor(x));
  auto seconds = static_cast<int64_t>(std::round((x - static_cast<double>(days)) * 86'400.0));
  // Rounding can reach a full day: 1.999999 gives 86,400 seconds, which becomes day 2 at 00:00
  // rather than 24:00.
  if (seconds >= 86'400) {
    ++days;
    seconds = 0;
  }
  // The 1900 system counts a 29 February 1900 that never was: serials
  // before it are a day early, and the day itself shows as the 28th.
  int64_t day_number = date1904 ? days - 24'107 : days - 25'569 + (days < 60 ? 1 : 0);
  const Civil civil = civil_from_days(day_number);
  std::string out;
  if (kind == DateKind::DateTime) out.reserve(24);  // past the inline room: one allocation
  if (kind != DateKind::Time) append_date(out, civil.year, civil.month, civil.day);
  if (kind == DateKind::DateTime) out.push_back(' ');
  if (kind != DateKind::Date) {
    const auto s = static_cast<uint64_t>(seconds);
    append_time(out, s / 3'600, (s / 60) % 60, s % 60);
  }
  return out;
}

std::string number(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  // Below 1e15 the cast to an unsigned integer is exact and cannot overflow.
  if (value == std::trunc(value) && std::fabs(value) < 1e15) {
    std::string out = std::signbit(value) ? "-" : "";
    const double magnitude = std::fabs(value);
    append_padded(out, static_cast<uint64_t>(magnitude), 1);
    return out;
  }
  // Round to 15 significant digits first, as spreadsheets show numbers.
  double rounded = value;
  {
    char buffer[64];
    // Fourteen decimals after the leading digit make 15 significant digits: 0.1 + 0.2 is read back
    // as 0.3.
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, 14).ptr;
    double back = 0;
    const auto result = std::from_chars(buffer, end, back);
    // Rounding up the largest doubles can leave the range when read back; the unrounded value is
    // then kept.
    if (result.ec == std::errc() && result.ptr == end) rounded = back;
  }
  char buffer[400];
  const double magnitude = std::fabs(rounded);
  // Tests the rounded value, since rounding can carry a number just under 1e15 up to "1E15".
  if (magnitude >= 1e15 || magnitude < 1e-9) {
    // "1.5e+20" as "1.5E20", "1e-05" as "1E-5".
    // Rewritten in place, then copied out once.
    const char* end = std::to_chars(buffer, buffer + sizeof buffer, rounded, std::chars_format::scientific).ptr;
    char* e = std::find(buffer, const_cast<char*>(end), 'e');
    *e = 'E';
    char* write = e + 1;
    const char* digits = e + 1;
    // The plus sign and leading zeros of the exponent go, but its last digit stays. Writing never
    // overtakes reading, as characters are only removed.
    if (*digits == '-') *write++ = '-';
    if (*digits == '+' || *digits == '-') ++digits;
    while (digits + 1 < end && *digits == '0') ++digits;
    while (digits < end) *write++ = *digits++;
    return std::string(buffer, static_cast<size_t>(write - buffer));
  }
  const char* end = std::to_chars(buffer, buffer + sizeof buffer, rounded, std::chars_format::fixed).ptr;
  return std::string(static_cast<const char*>(buffer), end);
}

std::optional<std::string> iso_datetime(std::string_view text) {
  const size_t t = text.find('T');
  const std::string_view date_part = text.substr(0, t);
  const std::string_view time_part = t == std::string_view::npos ? std::string_view() : text.substr(t + 1);

  const size_t first = date_part.find('-');
  if (first == std::string_view::npos) return std::nullopt;
  const size_t second = date_part.find('-', first + 1);
  if (second == std::string_view::npos) return std::nullopt;
  std::string_view year_text = date_part.substr(0, first);
  // One leading plus is accepted, which from_chars would refuse. A leading minus leaves the year
  // text empty, so negative years are refused below.
  if (!year_text.empty() && year_text[0] == '+') year_text.remove_prefix(1);
  int64_t year = 0;
  if (year_text.empty() || year_text[0] == '+' || year_text[0] == '-') return std::nullopt;
  const auto [year_end, year_ec] = std::from_chars(year_text.data(), year_text.data() + year_text.size(), year);
  if (year_ec != std::errc() || year_end != year_text.data() + year_text.size()) return std::nullopt;
  const auto month = parse_u32(date_part.substr(first + 1, second - first - 1));
  const std::string_view rest = date_part.substr(second + 1);
  if (!month || *month < 1 || *month > 12 || rest.size() < 2) return std::nullopt;
  // Whatever follows the two day digits is ignored, such as a zone in "2024-03-05Z".
  const std::string_view day_text = rest.substr(0, 2);
  if (day_text[0] == '+') return std::nullopt;
  const auto day = parse_u32(day_text);
  if (!day || *day < 1 || *day > 31) return std::nullopt;

  std::string out;
  append_date(out, year, *month, *day);

  // Zone and fraction are cut off, not converted: "10:30:15.5+02:00" keeps the clock time
  // 10:30:15.
  const size_t cut = time_part.find_first_of("Z+-.");
  const std::string_view clock = time_part.substr(0, cut);
  uint32_t numbers[3] = {0, 0, 0};
  size_t kept = 0;
  size_t start = 0;
  while (start <= clock.size() && !time_part.empty()) {
    const size_t colon = std::min(clock.find(':', start), clock.size());
    if (const auto value = parse_u32(clock.substr(start, colon - start))) {
      if (kept < 3) numbers[kept] = *value;
      ++kept;
    }
    start = colon + 1;
  }
  // Midnight shows as the date alone: "2024-03-05T00:00:00" gives "2024-03-05".
  if (kept >= 2 && (numbers[0] != 0 || numbers[1] != 0 || numbers[2] != 0)) {
    out.push_back(' ');
    append_time(out, numbers[0], numbers[1], numbers[2]);
  }
  return out;
}

}  // namespace brivel::formats::sheet
