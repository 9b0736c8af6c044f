#pragma once
// Number texts of the JSON layer.
//
// Written floats use the shortest digit string that reads back to the same
// value; a decimal exponent e (of the first digit) from -6 to 12 gives plain
// notation with ".0" on whole values, anything else the exponent form with
// its sign: 612.0, 0.000001, 1e-7, 2.5e-7, 1e+13. Non-finite values have no
// text; the writers put null in their place.

#include <cstdint>
#include <string>

namespace brivel::json {

/// Appends the text of a finite double (shortest round trip as a double).
void append_f64(std::string& out, double value);
/// Appends the text of a finite float (shortest round trip as a float).
void append_f32(std::string& out, float value);
void append_u64(std::string& out, uint64_t value);
void append_i64(std::string& out, int64_t value);

/// The float text used inside error messages: shortest digits, plain
/// notation for exponents from -5 to 15 (whole values end in ".0"),
/// otherwise "1e16" / "1.5e-7" style.
std::string format_float_message(double value);

}  // namespace brivel::json
