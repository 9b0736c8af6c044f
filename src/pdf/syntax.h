#pragma once
// The smallest pieces of PDF syntax: numbers, strings, names and dates.
//
// Every string that comes from a document (titles, authors, link targets,
// alternative texts) is written in hexadecimal form, so no byte of it can
// end the string early and inject objects of its own: text strings of
// printable ASCII as their bytes (PDFDocEncoding), other text strings as
// UTF-16BE with a byte-order mark, byte strings (URIs) as their bytes.

#include <cstdint>
#include <string>
#include <string_view>

namespace brivel::pdf {

/// A number in the shortest plain form PDF reads: no exponent, at most six
/// decimals, "-0" written as "0"; a non-finite value is written as 0.
std::string number(double v);
/// Appends `number(v)`.
void append_number(std::string& out, double v);
/// Appends the decimal digits of `v`.
void append_uint(std::string& out, uint64_t v);

/// A text string: `<…>` of the bytes when the text is printable ASCII (tab
/// and line breaks allowed), else `<FEFF…>`, the UTF-16BE of the UTF-8
/// text (a byte that starts no valid character becomes U+FFFD).
std::string text_string(std::string_view utf8);
/// The UTF-16BE of UTF-8 text in hexadecimal digits, without brackets or
/// byte-order mark (as above for a byte that starts no character).
std::string utf16_hex(std::string_view utf8);
/// A byte string in hexadecimal: `<…>`.
std::string hex_string(std::string_view bytes);
/// A name (`/Name`); bytes outside the regular characters are written as #XX.
std::string name(std::string_view raw);
/// The same name appended to `out`.
void append_name(std::string& out, std::string_view raw);

/// A calendar date and time in UTC.
struct DateTime {
  int year = 1970;
  int month = 1;
  int day = 1;
  int hour = 0;
  int minute = 0;
  int second = 0;
  friend bool operator==(const DateTime&, const DateTime&) = default;
};

/// `D:YYYYMMDDHHmmSS+00'00'` (as the inside of a string).
std::string pdf_date(const DateTime& d);
/// `YYYY-MM-DDTHH:mm:SS+00:00` for XMP.
std::string xmp_date(const DateTime& d);
/// The text with &, <, >, " and ' written as entities and control
/// characters other than tab and line feed dropped, for XML content.
std::string xml_escape(std::string_view utf8);

}  // namespace brivel::pdf
