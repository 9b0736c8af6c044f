/*
 * Builds XML text by appending to one string. The tag methods all write through two templates, so
 * initializer lists and vectors give the same output, and attribute values and element text go
 * through one escaper. That escaper copies unchanged runs whole and stops only at characters it
 * must replace or drop. The namespace list for a part's root is paired by index with a table from
 * another header, and the pairing is checked at compile time.
 */
#include "docx/xml/writer.h"

#include "docx/uris.h"
#include "unicode/unicode.h"

#include <array>
#include <cstdint>

namespace brivel::docx {

namespace {

template <typename List>
void write_attrs(std::string& buf, const List& list) {
  for (const auto& [name, value] : list) {
    buf.push_back(' ');
    buf.append(name);
    buf.append("=\"");
    xml::esc_into(buf, value);
    buf.push_back('"');
  }
}

// Names go in unescaped, so they must already be valid XML names; only attribute values are
// escaped.
template <typename List>
void write_tag(std::string& buf, std::string_view name, const List& list, std::string_view end) {
  buf.push_back('<');
  buf.append(name);
  write_attrs(buf, list);
  buf.append(end);
}

// The replacement texts of the ASCII characters that escaping changes; an
// entry "" with DROP set means the character is left out.
struct AsciiEscape {
  std::array<std::string_view, 128> text{};
  std::array<bool, 128> special{};
  constexpr AsciiEscape() {
    // This must run first: it marks every control character with an empty text, and the lines
    // below then give tab, line feed and carriage return theirs.
    for (int c = 0; c < 0x20; ++c) special[c] = true;  // dropped unless named below
    // Written literally, these three would not survive a parser, which turns them into spaces in
    // attribute values and a carriage return into a line feed in text.
    special['\t'] = true, text['\t'] = "&#9;";
    special['\n'] = true, text['\n'] = "&#10;";
    special['\r'] = true, text['\r'] = "&#13;";
    special['"'] = true, text['"'] = "&quot;";
    special['&'] = true, text['&'] = "&amp;";
    special['\''] = true, text['\''] = "&apos;";
    special['<'] = true, text['<'] = "&lt;";
    special['>'] = true, text['>'] = "&gt;";
  }
};
constexpr AsciiEscape ASCII_ESCAPE;

}  // namespace

W::W() {
  buf.reserve(256);
  buf.append(xml::DECLARATION);
  buf.push_back('\n');
}

// Adds neither "<" nor ">", so the caller must have a start tag still open in the buffer.
void W::attrs(std::initializer_list<xml::AttrPair> list) { write_attrs(buf, list); }
void W::attrs(const std::vector<xml::AttrPair>& list) { write_attrs(buf, list); }
void W::open(std::string_view name, std::initializer_list<xml::AttrPair> list) { write_tag(buf, name, list, ">"); }
void W::open(std::string_view name, const std::vector<xml::AttrPair>& list) { write_tag(buf, name, list, ">"); }
void W::empty(std::string_view name, std::initializer_list<xml::AttrPair> list) { write_tag(buf, name, list, "/>"); }
void W::empty(std::string_view name, const std::vector<xml::AttrPair>& list) { write_tag(buf, name, list, "/>"); }

void W::close(std::string_view name) {
  buf.append("</");
  buf.append(name);
  buf.push_back('>');
}

void W::leaf(std::string_view name, std::initializer_list<xml::AttrPair> list, std::string_view text) {
  write_tag(buf, name, list, ">");
  xml::esc_into(buf, text);
  close(name);
}

void W::leaf(std::string_view name, const std::vector<xml::AttrPair>& list, std::string_view text) {
  write_tag(buf, name, list, ">");
  xml::esc_into(buf, text);
  close(name);
}

void W::val(std::string_view name, std::string_view value) {
  buf.push_back('<');
  buf.append(name);
  buf.append(" w:val=\"");
  xml::esc_into(buf, value);
  buf.append("\"/>");
}

namespace xml {

void esc_into(std::string& out, std::string_view text) {
  size_t plain = 0;  // start of the run not yet copied
  size_t i = 0;
  const size_t n = text.size();
  while (i < n) {
    const auto b = static_cast<uint8_t>(text[i]);
    if (b < 0x80) {
      if (!ASCII_ESCAPE.special[b]) {
        ++i;
        continue;
      }
      out.append(text.substr(plain, i - plain));
      out.append(ASCII_ESCAPE.text[b]);
      // The next run starts after the replaced character: for "a<b", "a" and "&lt;" are out, plain
      // is 2, and the last append adds "b".
      plain = ++i;
      continue;
    }
    const unicode::Decoded d = unicode::decode_utf8(text, i);
    // A replacement character can be real text or the decoder's answer to bad bytes; only the
    // source bytes tell them apart. A real one stays in the run.
    const bool ill_formed =
        d.cp == unicode::REPLACEMENT_CHARACTER && text.substr(i, 3) != "\xEF\xBF\xBD";
    // XML forbids U+FFFE and U+FFFF, so they vanish, while bad bytes leave a visible U+FFFD.
    if (d.cp == 0xFFFE || d.cp == 0xFFFF || ill_formed) {
      out.append(text.substr(plain, i - plain));
      if (ill_formed) unicode::append_utf8(out, unicode::REPLACEMENT_CHARACTER);
      i += d.len;
      plain = i;
      continue;
    }
    i += d.len;
  }
  out.append(text.substr(plain, n - plain));
}

std::string esc(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  esc_into(out, text);
  return out;
}

namespace {
// Spelled out in full because AttrPair holds only views, and a name joined at run time would need
// an owner.
constexpr std::array<std::string_view, 19> XMLNS_NAMES = {
    "xmlns:w",   "xmlns:r",   "xmlns:wp",   "xmlns:a",   "xmlns:c",   "xmlns:pic", "xmlns:mc",
    "xmlns:w14", "xmlns:w15", "xmlns:wp14", "xmlns:wps", "xmlns:wpg", "xmlns:wpc", "xmlns:dgm",
    "xmlns:dsp", "xmlns:m",   "xmlns:v",    "xmlns:o",   "xmlns:w10",
};

// Dropping the six characters of "xmlns:" leaves the prefix, so "xmlns:w14" must meet "w14" at the
// same index.
constexpr bool names_match_table() {
  for (size_t i = 0; i < XMLNS_NAMES.size(); ++i)
    if (XMLNS_NAMES[i].substr(6) != uri::TRANSITIONAL_NS[i].prefix) return false;
  return true;
}
static_assert(names_match_table());
}  // namespace

std::vector<AttrPair> body_ns() {
  std::vector<AttrPair> list;
  list.reserve(uri::TRANSITIONAL_NS.size() + 1);
  for (size_t i = 0; i < uri::TRANSITIONAL_NS.size(); ++i) list.emplace_back(XMLNS_NAMES[i], uri::TRANSITIONAL_NS[i].uri);
  // Its value names prefixes, which must be declared on the same root, as must "mc" itself.
  list.emplace_back("mc:Ignorable", uri::MC_IGNORABLE);
  return list;
}

}  // namespace xml
}  // namespace brivel::docx
