#pragma once
// W: the XML text writer of every part we produce, and the escaping of text.
//
// A plain buffer: no stack of open elements, no checks, no added white
// space. Callers decide the nesting; the output is compact.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace brivel::docx {

namespace xml {
/// One attribute to write: the name as given, the value escaped.
using AttrPair = std::pair<std::string_view, std::string_view>;
}  // namespace xml

class W {
 public:
  /// A writer holding the XML declaration and a line feed.
  W();

  /// The text written so far.
  std::string buf;

  /// Appends `text` unchanged (markup that is already escaped).
  void raw(std::string_view text) { buf.append(text); }
  /// Appends ` name="value"` for each pair, values escaped.
  void attrs(std::initializer_list<xml::AttrPair> list);
  void attrs(const std::vector<xml::AttrPair>& list);
  /// Appends `<name attrs>`.
  void open(std::string_view name, std::initializer_list<xml::AttrPair> list = {});
  void open(std::string_view name, const std::vector<xml::AttrPair>& list);
  /// Appends `<name attrs/>`.
  void empty(std::string_view name, std::initializer_list<xml::AttrPair> list = {});
  void empty(std::string_view name, const std::vector<xml::AttrPair>& list);
  /// Appends `</name>`.
  void close(std::string_view name);
  /// Appends `<name attrs>text</name>`, also for empty text.
  void leaf(std::string_view name, std::initializer_list<xml::AttrPair> list, std::string_view text);
  void leaf(std::string_view name, const std::vector<xml::AttrPair>& list, std::string_view text);
  /// Appends `<name w:val="value"/>`.
  void val(std::string_view name, std::string_view value);
};

namespace xml {

/// The XML declaration every part we write begins with (without its line feed).
inline constexpr std::string_view DECLARATION = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)";

/// `text` escaped for element text and attribute values alike: the five
/// markup characters as entities, tab, line feed and carriage return as
/// character references; characters XML cannot hold are dropped.
std::string esc(std::string_view text);
/// Appends the escaped form of `text` to `out`.
void esc_into(std::string& out, std::string_view text);

/// The namespace declarations of a WordprocessingML part root: the 19
/// transitional prefixes in table order, then "mc:Ignorable".
std::vector<AttrPair> body_ns();

}  // namespace xml
}  // namespace brivel::docx
