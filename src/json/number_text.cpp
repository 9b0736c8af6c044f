/*
 * Turns numbers into text, mostly by appending to the caller's string. Floats pass through
 * shortest, which splits the std::to_chars output into digits and a decimal exponent, and then
 * through append_digits, which lays them out in plain or exponent notation. The written form and
 * the message form share that path but differ in the plain range, the plus sign and the care for
 * non-finite values.
 */
#include "json/number_text.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace brivel::json {
namespace {

// Shortest digits and the decimal exponent of the first digit.
struct Digits {
  char digits[32];
  int count = 0;
  int exponent = 0;  // value = d.ddd * 10^exponent
  bool negative = false;
};

// Needs a finite value. For 612 the text 6.12e+02 gives digits 612 and exponent 2; the sign is
// kept apart, so negative zero does not lose it.
template <typename F>
Digits shortest(F value) {
  Digits d;
  d.negative = std::signbit(value);
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::scientific);
  const char* p = buf;
  const char* end = res.ptr;
  // "d[.ddd]e[+-]xx"
  while (p < end && *p != 'e') {
    if (*p != '.') d.digits[d.count++] = *p;
    ++p;
  }
  if (p < end) {
    ++p;
    bool neg = false;
    if (*p == '+' || *p == '-') neg = (*p++ == '-');
    int e = 0;
    while (p < end) e = e * 10 + (*p++ - '0');
    d.exponent = neg ? -e : e;
  }
  // Trim trailing zeros of the significand (to_chars gives none, but a zero
  // value yields "0e+00").
  while (d.count > 1 && d.digits[d.count - 1] == '0') --d.count;
  return d;
}

void append_digits(std::string& out, const Digits& d, int plain_lo, int plain_hi, bool exponent_plus) {
  if (d.negative) out += '-';
  if (d.count == 1 && d.digits[0] == '0') {
    out += "0.0";
    return;
  }
  int e = d.exponent;
  if (e >= plain_lo && e <= plain_hi) {
    if (e < 0) {
      out += "0.";
      // Digits 15 with exponent -3 get two zeros after the point: 0.0015.
      out.append(static_cast<size_t>(-e - 1), '0');
      out.append(d.digits, static_cast<size_t>(d.count));
    } else if (d.count <= e + 1) {
      out.append(d.digits, static_cast<size_t>(d.count));
      out.append(static_cast<size_t>(e + 1 - d.count), '0');
      out += ".0";
    } else {
      // Digits 6125 with exponent 2 are split after three digits: 612.5.
      out.append(d.digits, static_cast<size_t>(e + 1));
      out += '.';
      out.append(d.digits + e + 1, static_cast<size_t>(d.count - e - 1));
    }
    return;
  }
  out += d.digits[0];
  if (d.count > 1) {
    out += '.';
    out.append(d.digits + 1, static_cast<size_t>(d.count - 1));
  }
  out += 'e';
  if (e < 0) out += '-';
  else if (exponent_plus) out += '+';
  char buf[16];
  auto r = std::to_chars(buf, buf + sizeof buf, e < 0 ? -e : e);
  out.append(buf, r.ptr);
}

}  // namespace

void append_f64(std::string& out, double value) { append_digits(out, shortest(value), -6, 12, true); }

// Working on the float itself gives 0.1 for 0.1f; widened to double first, it would give
// 0.10000000149011612.
void append_f32(std::string& out, float value) { append_digits(out, shortest(value), -6, 12, true); }

void append_u64(std::string& out, uint64_t value) {
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, value);
  out.append(buf, r.ptr);
}

void append_i64(std::string& out, int64_t value) {
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, value);
  out.append(buf, r.ptr);
}

std::string format_float_message(double value) {
  // Non-finite values must be caught before shortest, which would take the letters of "inf" for
  // digits.
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  std::string out;
  append_digits(out, shortest(value), -5, 15, false);
  return out;
}

}  // namespace brivel::json
