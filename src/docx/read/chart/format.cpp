// Spreadsheet number format codes, the subset charts carry: sections,
// "0" and "#" placeholders, the point, grouping, percent, exponents,
// literal text, "_" and "*", and "[$...]" currency texts. Colours and
// conditions in brackets are read and ignored.
//
// Rounding is <charconv>'s: the exact double rounded to d places with ties
// to even (1.005 is 1.00499999... and gives "1.00").

#include "docx/read/chart/chart.h"

#include "base/ascii.h"
#include "unicode/unicode.h"

#include <charconv>
#include <cmath>

namespace brivel::docx::read::chart {

namespace {

// Keeps the output of `fixed` inside its buffer: the largest double has 309 digits before the
// point, so a sign, the point and 12 decimals still fit in 400 bytes.
constexpr size_t MAX_DECIMALS = 12;

// Byte length of the character at `i`, which must lie inside `s`. The tokenizers step by it so
// that a multi-byte sign such as "€" stays in one token.
size_t char_len(std::string_view s, size_t i) { return unicode::decode_utf8(s, i).len; }

// The bracket at `s[i]` ("[Red]", "[$€-407]", "[h]"), `i` moved past it: its
// currency text ("€", or "" for "[$-409]") for a "$" bracket, else none.
std::optional<std::string_view> bracket(std::string_view s, size_t& i) {
  // An unclosed bracket runs to the end of the text, and `i` then stops at the end, not one past
  // it.
  const size_t end = s.find(']', i + 1);
  const size_t stop = end == std::string_view::npos ? s.size() : end;
  const std::string_view inner = s.substr(i + 1, stop - i - 1);
  i = stop == s.size() ? stop : stop + 1;
  if (inner.empty() || inner.front() != '$') return std::nullopt;
  const std::string_view cur = inner.substr(1);
  // "[$€-407]" has the inner text "$€-407", which is cut at the dash to "€". Without a dash `find`
  // gives npos and the whole rest is kept.
  return cur.substr(0, cur.find('-'));
}

// `v` in fixed notation with `d` decimals (d ≤ 12).
std::string fixed(double v, unsigned d) {
  char buf[400];
  const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, static_cast<int>(d));
  return r.ec == std::errc{} ? std::string(buf, r.ptr) : std::string("0");
}

// One digit, the decimals, then an exponent of at least two digits: 1234.5 with `d` = 2 gives
// "1.23e+03". `format_section` takes this text apart at the "e".
std::string scientific(double v, unsigned d) {
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, static_cast<int>(d));
  return r.ec == std::errc{} ? std::string(buf, r.ptr) : std::string("0e+00");
}

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// True for a number that rounded to nothing, such as "-0.00"; callers use it to drop a minus sign
// before zero.
bool only_zero_marks(std::string_view t) { return t.find_first_not_of("-.0") == std::string_view::npos; }

// Decimals of a plain number at a scale: the fewest (up to 5) that show
// the scale exactly, else 6.
unsigned plain_decimals(double scale) {
  // A scale of 0.25 is tried as 0.25, 2.5 and 25; the third is whole, so two decimals are enough.
  double p = 1;
  for (unsigned k = 0; k <= 5; ++k, p *= 10) {
    const double s = scale * p;
    if (std::fabs(s - std::trunc(s)) <= 1e-9) return k;
  }
  return 6;
}

// Joins the placeholder tokens and skips text, so that literal characters between placeholders
// cannot be mistaken for part of the pattern.
std::string pattern_of(std::span<const Tok> toks) {
  std::string p;
  for (const Tok& t : toks)
    if (t.kind == Tok::Kind::Digit) p += t.text;
  return p;
}

// Called on the tokens before the first and after the last placeholder, so what it joins is
// literal text.
std::string join_text(std::span<const Tok> toks) {
  std::string s;
  for (const Tok& t : toks) s += t.text;
  return s;
}

// Takes bare digits, without sign or point. A comma goes in wherever a multiple of three digits
// remains, but not in front: "1234567" gives "1,234,567" and "123" stays as it is.
std::string group_thousands(std::string_view digits) {
  std::string out;
  out.reserve(digits.size() + digits.size() / 3);
  for (size_t i = 0; i < digits.size(); ++i) {
    const size_t after = digits.size() - i;
    if (i > 0 && after % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

}  // namespace

// Splits at semicolons outside quotes and escapes. Quotes and backslashes stay in the pieces
// because the tokenizers interpret them later. There is at least one section, even for an empty
// code, so callers take the first unchecked.
std::vector<std::string> sections(std::string_view code) {
  std::vector<std::string> out(1);
  bool quoted = false, escape = false;
  for (char c : code) {
    // The character after a backslash is copied before any test, so an escaped semicolon does not
    // split and an escaped quote does not open a quotation.
    if (escape) {
      escape = false;
      out.back() += c;
      continue;
    }
    if (c == '"') {
      quoted = !quoted;
    } else if (c == '\\' && !quoted) {
      escape = true;
    } else if (c == ';' && !quoted) {
      out.emplace_back();
      continue;
    }
    out.back() += c;
  }
  return out;
}

// Counts both placeholders after the first point: "#,##0.00" and "0.0#" each give 2. A pattern
// without a point gives 0.
unsigned decimals(std::string_view pattern) {
  const size_t dot = pattern.find('.');
  if (dot == std::string_view::npos) return 0;
  size_t n = 0;
  for (char c : pattern.substr(dot + 1))
    if (c == '#' || c == '0') ++n;
  return static_cast<unsigned>(std::min(n, MAX_DECIMALS));
}

// Turns one section into text, placeholder and exponent tokens. A percent sign has no kind of its
// own: it becomes text, and `format_section` looks for it there.
std::vector<Tok> format_toks(std::string_view s) {
  std::vector<Tok> out;
  const auto text = [&](std::string_view t) { out.push_back({Tok::Kind::Text, std::string(t), false}); };
  size_t i = 0;
  while (i < s.size()) {
    const char c = s[i];
    if (c == '"') {
      const size_t end = s.find('"', i + 1);
      // A quotation that is never closed takes the rest of the section as literal text.
      const size_t stop = end == std::string_view::npos ? s.size() : end;
      text(s.substr(i + 1, stop - i - 1));
      i = stop == s.size() ? stop : stop + 1;
    } else if (c == '#' || c == '0' || c == ',' || c == '.') {
      out.push_back({Tok::Kind::Digit, std::string(1, c), false});
      ++i;
    } else if (c == '*') {
      ++i;
      // The fill character after "*" is dropped, since a label has no cell width to fill.
      if (i < s.size()) i += char_len(s, i);
    } else if (c == '_') {
      ++i;
      if (i < s.size()) i += char_len(s, i);
      // "_" asks for a gap as wide as the next character; one space stands in for it.
      text(" ");
    } else if (c == '\\') {
      ++i;
      if (i < s.size()) {
        const size_t n = char_len(s, i);
        text(s.substr(i, n));
        i += n;
      }
    } else if (c == '[') {
      // `bracket` moves `i` on even when it returns nothing, so a colour or condition leaves no
      // token.
      if (const auto cur = bracket(s, i)) text(*cur);
    } else if ((c == 'E' || c == 'e') && i + 1 < s.size() && (s[i + 1] == '+' || s[i + 1] == '-')) {
      // "E" counts as an exponent only with a sign right behind it; otherwise it falls through to
      // literal text, as the "e" in "General" does.
      out.push_back({Tok::Kind::Exponent, {}, s[i + 1] == '+'});
      i += 2;
    } else {
      const size_t n = char_len(s, i);
      text(s.substr(i, n));
      i += n;
    }
  }
  return out;
}

std::string format_value(double value, std::string_view code, double scale) {
  const std::vector<std::string> secs = sections(code);
  // Rounding residue close to zero becomes zero before the section is chosen. At scale 1, -1e-12
  // would otherwise pick the negative section.
  const double v = std::fabs(value) < 1e-9 * scale ? 0.0 : value;
  // The negative section gets the magnitude, as it brings its own sign: -5 with "0;(0)" gives
  // "(5)". With a single section the value keeps its sign and `format_section` writes the minus.
  if (secs.size() >= 2 && v < 0) return format_section(-v, secs[1], scale);
  return format_section(v, secs[0], scale);
}

std::string format_section(double v, std::string_view section, double scale) {
  const std::vector<Tok> toks = format_toks(section);
  // `first` equal to the token count means that no placeholder has been found yet; `last` has a
  // meaning only once `first` is set.
  size_t first = toks.size(), last = 0;
  for (size_t i = 0; i < toks.size(); ++i)
    if (toks[i].kind != Tok::Kind::Text) {
      if (first == toks.size()) first = i;
      last = i;
    }
  // A section without placeholders, such as "General", prints the plain number with as many
  // decimals as the scale needs.
  if (first == toks.size()) {
    std::string t = fixed(v, plain_decimals(scale));
    // Drops the minus of a rounded "-0.00"; text without a minus is left alone because the erased
    // length is then 0.
    if (only_zero_marks(t)) t.erase(0, t.find_first_not_of('-'));
    return t;
  }
  const std::span<const Tok> all(toks);
  const std::string prefix = join_text(all.subspan(0, first));
  const std::string suffix = join_text(all.subspan(last + 1));
  const std::span<const Tok> body = all.subspan(first, last + 1 - first);

  // The first exponent token decides the whole layout and returns from inside the loop. 12345 with
  // "0.00E+00" becomes "1.23e+04", and from that "1.23E+04".
  for (size_t e = 0; e < body.size(); ++e) {
    if (body[e].kind != Tok::Kind::Exponent) continue;
    const unsigned d = decimals(pattern_of(body.subspan(0, e)));
    const std::string exp_pattern = pattern_of(body.subspan(e + 1));
    // The magnitude is formatted here, and the sign is written after the prefix further down.
    const std::string t = scientific(std::fabs(v), d);
    const size_t at = t.find('e');
    const std::string mantissa = t.substr(0, at);
    long n = 0;
    if (at != std::string::npos && v != 0) {
      std::string_view ex = std::string_view(t).substr(at + 1);
      // from_chars accepts a leading minus but not a plus, so the plus has to go first.
      if (!ex.empty() && ex.front() == '+') ex.remove_prefix(1);
      std::from_chars(ex.data(), ex.data() + ex.size(), n);
    }
    std::string digits = std::to_string(n < 0 ? -n : n);
    // The placeholders after the "E" set the least number of exponent digits, between 1 and 4;
    // longer exponents are not cut.
    const size_t width = exp_pattern.empty() ? 1 : std::min<size_t>(exp_pattern.size(), 4);
    if (digits.size() < width) digits.insert(0, width - digits.size(), '0');
    std::string out = prefix;
    if (v < 0) out += '-';
    out += mantissa;
    out += 'E';
    // A negative exponent shows its sign in either form, a positive one only for "E+".
    if (n < 0)
      out += '-';
    else if (body[e].show_plus)
      out += '+';
    return out + digits + suffix;
  }

  const std::string pattern = pattern_of(body);
  double x = v;
  // A percent sign on either side scales the value once, before rounding: 0.256 with "0%" is
  // rounded as 25.6 and gives "26%".
  if (prefix.find('%') != std::string::npos || suffix.find('%') != std::string::npos) x *= 100;
  const std::string t = fixed(std::fabs(x), decimals(pattern));
  const size_t dot = t.find('.');
  std::string whole = t.substr(0, dot);
  const std::string fraction = dot == std::string::npos ? std::string() : t.substr(dot);
  // Where the comma stands does not matter: one anywhere in the pattern turns on grouping by
  // threes.
  if (pattern.find(',') != std::string::npos) whole = group_thousands(whole);
  std::string out;
  // The sign is decided after rounding, so -0.004 with "0.00" gives "0.00". It goes before the
  // prefix: -5 with "$0" gives "-$5".
  if (x < 0 && !only_zero_marks(t)) out += '-';
  return out + prefix + whole + fraction + suffix;
}

std::optional<std::string> label_of(const Series& series, size_t index) {
  // `label_values` holds the numbers as read, apart from `values`, which percent stacking turns
  // into fractions. A gap gets no label.
  if (!series.show_values || index >= series.label_values.size() || !series.label_values[index]) return std::nullopt;
  const double v = *series.label_values[index];
  if (series.format && !ascii::iequals(*series.format, "General")) return format_value(v, *series.format, 1.0);
  // Adding 0 turns -0 into 0, so that no label reads "-0".
  if (std::fabs(v) < 1e15 && v == std::trunc(v)) return fixed(v + 0.0, 0);
  // Six decimals, then trailing zeros and a bare point are removed: 2.5 passes through "2.500000"
  // back to "2.5".
  std::string t = fixed(v, 6);
  while (!t.empty() && t.back() == '0') t.pop_back();
  while (!t.empty() && t.back() == '.') t.pop_back();
  // A tiny negative such as -1e-7 rounds to "-0.000000" and is stripped to "-0".
  if (t == "-0") t = "0";
  return t;
}

// ------------------------------------------------------------------ dates

namespace {

// The serial of 10000-01-01. Staying below it keeps years to four digits.
constexpr double FIRST_BAD_SERIAL = 2'958'466;
constexpr std::array<std::string_view, 12> MONTHS = {"January", "February", "March",     "April",   "May",      "June",
                                                     "July",    "August",   "September", "October", "November", "December"};
constexpr std::array<std::string_view, 7> WEEKDAYS = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                      "Thursday", "Friday", "Saturday"};

bool is_date_letter(char c) {
  const char l = ascii::to_lower(c);
  return l == 'd' || l == 'h' || l == 'm' || l == 's' || l == 'y';
}

// Decides whether a section formats a date. Quoted and bracketed text is skipped, so the "d" of
// "[Red]0" does not turn a number format into a date.
bool has_date_letter(std::string_view s) {
  bool quoted = false, bracket = false;
  for (char c : s) {
    if (c == '"') {
      quoted = !quoted;
    } else if (quoted) {
    } else if (c == '[') {
      bracket = true;
    } else if (c == ']') {
      bracket = false;
    } else if (!bracket && is_date_letter(c)) {
      return true;
    }
  }
  return false;
}

// `m` runs from 1 to 12. `d` starts at 1 except for serial day 0, which has day 0.
struct Ymd {
  int64_t y;
  unsigned m;
  unsigned d;
};

// A civil date from days since 1970-01-01 (proleptic Gregorian).
Ymd civil(int64_t z) {
  // Moves the origin to 0000-03-01. With years starting in March the leap day comes last, and
  // month lengths follow one formula.
  z += 719'468;
  // 400 years have 146,097 days. Integer division truncates toward zero, so negative days are
  // shifted first to round down.
  const int64_t era = (z >= 0 ? z : z - 146'096) / 146'097;
  const int64_t doe = z - era * 146'097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36'524 - doe / 146'096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  const auto d = static_cast<unsigned>(doy - (153 * mp + 2) / 5 + 1);
  const auto m = static_cast<unsigned>(mp < 10 ? mp + 3 : mp - 9);
  // January and February are the last months of a March-based year, so they belong to the next
  // calendar year.
  return {yoe + era * 400 + (m <= 2), m, d};
}

// Serial day 1 (1900-01-01) in days since 1970-01-01.
constexpr int64_t SERIAL_ONE = -25'567;

// Serials count a 29 February 1900 that the calendar does not have. Day 60 is that date, and later
// days step back by one more: 61 is 1900-03-01 and 45292 is 2024-01-01.
Ymd serial_date(int64_t day) {
  if (day == 0) return {1900, 1, 0};
  if (day == 60) return {1900, 2, 29};
  if (day < 60) return civil(SERIAL_ONE + day - 1);
  return civil(SERIAL_ONE + day - 2);
}

std::string two(int64_t v) {
  std::string s = std::to_string(v);
  return s.size() < 2 ? "0" + s : s;
}

// `i` must not exceed the size of `s`, or the unsigned subtraction wraps; callers pass at most one
// past a valid index.
bool starts_ci(std::string_view s, size_t i, std::string_view what) {
  return s.size() - i >= what.size() && ascii::iequals(s.substr(i, what.size()), what);
}

}  // namespace

// Quotes, escapes, padding and brackets work as in `format_toks`, but here runs of date letters
// become fields and digits are literal text.
std::vector<DTok> date_toks(std::string_view s) {
  std::vector<DTok> out;
  const auto text = [&](std::string_view t) { out.push_back({DTok::Kind::Text, std::string(t)}); };
  size_t i = 0;
  while (i < s.size()) {
    const char c = s[i];
    if (c == '"') {
      const size_t end = s.find('"', i + 1);
      const size_t stop = end == std::string_view::npos ? s.size() : end;
      text(s.substr(i + 1, stop - i - 1));
      i = stop == s.size() ? stop : stop + 1;
    } else if (c == '\\') {
      ++i;
      if (i < s.size()) {
        const size_t n = char_len(s, i);
        text(s.substr(i, n));
        i += n;
      }
    } else if (c == '_' || c == '*') {
      ++i;
      if (i < s.size()) i += char_len(s, i);
      if (c == '_') text(" ");
    } else if ((c == 'A' || c == 'a') && starts_ci(s, i + 1, "M/PM")) {
      // The marker is taken as a whole, so that its "M" letters are not read as month fields.
      out.push_back({DTok::Kind::AmPm, {}, 0, 0, true});
      i += 5;
    } else if ((c == 'A' || c == 'a') && starts_ci(s, i + 1, "/P")) {
      out.push_back({DTok::Kind::AmPm, {}, 0, 0, false});
      i += 3;
    } else if (is_date_letter(c)) {
      const char l = ascii::to_lower(c);
      unsigned n = 0;
      while (i < s.size() && ascii::to_lower(s[i]) == l) ++n, ++i;
      // The length of the run picks the form later: "d" is a bare number, "dd" two digits, "ddd" a
      // short weekday.
      out.push_back({DTok::Kind::Field, {}, l, n});
    } else if (c == '[') {
      if (const auto cur = bracket(s, i)) text(*cur);
    } else {
      const size_t n = char_len(s, i);
      text(s.substr(i, n));
      i += n;
    }
  }
  return out;
}

// An "m" field of one or two letters is minutes when the nearest field before it is hours or the
// one after it is seconds. It is renamed "n". In "yyyy-mm-dd hh:mm" only the second "mm" changes.
void mark_minutes(std::vector<DTok>& toks) {
  std::vector<size_t> fields;
  for (size_t i = 0; i < toks.size(); ++i)
    if (toks[i].kind == DTok::Kind::Field) fields.push_back(i);
  for (size_t k = 0; k < fields.size(); ++k) {
    DTok& t = toks[fields[k]];
    if (t.letter != 'm' || t.count > 2) continue;
    const bool after_hour = k > 0 && toks[fields[k - 1]].letter == 'h';
    const bool before_seconds = k + 1 < fields.size() && toks[fields[k + 1]].letter == 's';
    if (after_hour || before_seconds) t.letter = 'n';
  }
}

std::string category_text(double value, std::string_view code, double scale, bool date1904) {
  // Day 0 of the 1904 system, 1904-01-01, is serial 1462 in the 1900 system.
  const double s = date1904 ? value + 1462 : value;
  // A number outside the date range is formatted as a plain number, from `value` and not from the
  // shifted serial.
  if (!std::isfinite(s) || s < 0 || s >= FIRST_BAD_SERIAL) return format_value(value, code, scale);
  const std::string section = sections(code).front();
  if (section.empty() || !has_date_letter(section)) return format_value(value, code, scale);

  const double day_f = std::floor(s);
  const auto day = static_cast<int64_t>(day_f);
  // Rounds to the nearest second but stays within the day: 0.999999 of a day rounds to 86,400 and
  // is held at 23:59:59, as `day` is already fixed.
  const int64_t seconds = std::min<int64_t>(static_cast<int64_t>(std::round((s - day_f) * 86'400)), 86'399);
  const Ymd date = serial_date(day);
  // Serial 1 maps to index 0, Sunday. Day 0 gives -1 % 7 = -1, which the added 7 turns into
  // Saturday.
  const int64_t weekday = ((day - 1) % 7 + 7) % 7;
  const int64_t hour24 = seconds / 3600, minute = seconds / 60 % 60, second = seconds % 60;

  std::vector<DTok> toks = date_toks(section);
  mark_minutes(toks);
  // Found before any output, because an hour field usually stands before the AM/PM marker that
  // switches it to twelve hours.
  bool ampm = false;
  for (const DTok& t : toks) ampm = ampm || t.kind == DTok::Kind::AmPm;

  std::string out;
  const auto number = [&](int64_t v, unsigned count) { out += count >= 2 ? two(v) : std::to_string(v); };
  for (const DTok& t : toks) {
    switch (t.kind) {
      case DTok::Kind::Text: out += t.text; break;
      case DTok::Kind::AmPm: out += seconds < 43'200 ? (t.full ? "AM" : "A") : (t.full ? "PM" : "P"); break;
      case DTok::Kind::Field:
        switch (t.letter) {
          case 'd':
            if (t.count <= 2)
              number(date.d, t.count);
            else
              out += t.count == 3 ? WEEKDAYS[weekday].substr(0, 3) : WEEKDAYS[weekday];
            break;
          case 'm':
            if (t.count <= 2)
              number(date.m, t.count);
            else if (t.count == 3)
              out += MONTHS[date.m - 1].substr(0, 3);
            else if (t.count == 4)
              out += MONTHS[date.m - 1];
            else
              out += MONTHS[date.m - 1].substr(0, 1);
            break;
          case 'n': number(minute, t.count); break;
          // On the twelve-hour clock 0 and 12 both show as 12, and 13 shows as 1.
          case 'h': number(ampm ? (hour24 % 12 == 0 ? 12 : hour24 % 12) : hour24, t.count); break;
          case 's': number(second, t.count); break;
          case 'y': {
            if (t.count <= 2) {
              // One or two letters give the year's last two digits, so 1905 gives "05"; longer
              // runs give at least four.
              out += two(date.y % 100);
            } else {
              std::string y = std::to_string(date.y);
              if (y.size() < 4) y.insert(0, 4 - y.size(), '0');
              out += y;
            }
            break;
          }
          default: break;
        }
        break;
    }
  }
  return out;
}

// ------------------------------------------------------- reading numbers

std::optional<double> read_plain(std::string_view text) {
  std::string_view t = text;
  if (!t.empty() && t.front() == '+') t.remove_prefix(1);
  // from_chars takes no sign of its own after ours, nor white space.
  if (t.empty() || t.front() == '+' || (t.front() == '-' && text.front() == '+')) return std::nullopt;
  double v = 0;
  const auto r = std::from_chars(t.data(), t.data() + t.size(), v, std::chars_format::general);
  // The whole text must be one finite number: "12px", "1e999" and "inf" are all refused.
  if (r.ec != std::errc{} || r.ptr != t.data() + t.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

std::optional<double> read_trimmed(std::string_view text) {
  size_t b = 0, e = text.size();
  while (b < e && is_space(text[b])) ++b;
  while (e > b && is_space(text[e - 1])) --e;
  return read_plain(text.substr(b, e - b));
}

// All or nothing: {"1", "", "3"} gives 1, a gap and 3, while one unreadable text such as "a" voids
// the whole list.
std::optional<std::vector<std::optional<double>>> scatter_xs(std::span<const std::string> texts) {
  std::vector<std::optional<double>> out;
  out.reserve(texts.size());
  for (const std::string& t : texts) {
    if (t.empty()) {
      out.emplace_back();
      continue;
    }
    const auto v = read_plain(t);
    if (!v) return std::nullopt;
    out.push_back(v);
  }
  return out;
}

// Here an unreadable text costs just its own entry, and the result stays as long as the input.
std::vector<std::optional<double>> plain_values(std::span<const std::string> texts) {
  std::vector<std::optional<double>> out;
  out.reserve(texts.size());
  for (const std::string& t : texts) out.push_back(read_plain(t));
  return out;
}

}  // namespace brivel::docx::read::chart
