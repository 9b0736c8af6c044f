#pragma once
// brivel::doc::eq: EQ enclosures and overstrike.
//
// An enclosed character is a field whose instruction is an EQ overstrike:
// "eq \o\ac(" symbol "," escaped text ")" [" \* enlarge"]. This module writes
// such instructions, parses EQ \o instructions, recognises enclosures among
// them and tests whether a text is short enough to enclose.
//
// Enums carry no methods here: the shape and style parsers are the free
// functions shape_from_symbol, parse_shape and parse_style.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brivel::doc::eq {

enum class EncloseShape : uint8_t { Circle, Square, Triangle, Diamond };
enum class EncloseStyle : uint8_t { Shrink, Enlarge };

/// The symbol a shape is written with: ○ U+25CB, □ U+25A1, △ U+25B3, ◇ U+25C7.
char32_t shape_symbol(EncloseShape shape);
/// The shape drawn by a symbol: the text, trimmed of White_Space, must be
/// exactly one of the known enclosing symbols.
std::optional<EncloseShape> shape_from_symbol(std::string_view text);
/// "circle", "square", "triangle", "diamond", trimmed, ASCII case ignored.
std::optional<EncloseShape> parse_shape(std::string_view name);
/// "shrink", "enlarge", trimmed, ASCII case ignored.
std::optional<EncloseStyle> parse_style(std::string_view name);

/// An enclosed-character field.
struct Enclosure {
  std::string text;  // unescaped
  EncloseStyle style = EncloseStyle::Shrink;
  EncloseShape shape = EncloseShape::Circle;

  /// The EQ instruction without the style switch.
  std::string word_instr() const;
  /// The full field instruction: word_instr(), plus " \* enlarge" when enlarged.
  std::string instr() const;
  /// The enclosure an instruction describes: an overstrike of exactly two
  /// arguments, one of them an enclosing symbol and the other a text that is
  /// not blank.
  static std::optional<Enclosure> parse(std::string_view instruction);

  friend bool operator==(const Enclosure&, const Enclosure&) = default;
};

enum class Align : uint8_t { Left, Center, Right };

/// A parsed EQ \o instruction.
struct Overstrike {
  static constexpr size_t MAX_ARGS = 16;
  std::vector<std::string> args;  // at most MAX_ARGS, each reduced by arg_text
  Align align = Align::Center;

  friend bool operator==(const Overstrike&, const Overstrike&) = default;
};

/// Parses "eq \o[\al|\ac|\ar...](arg, arg; ...)"; whatever follows the closing
/// ")" is ignored.
std::optional<Overstrike> parse_overstrike(std::string_view instruction);
/// The visible text of one raw argument: parentheses dropped, escapes
/// resolved, nested switches (\s\up5 and the like) dropped.
std::string arg_text(std::string_view raw);
/// True for one character, or two characters neither of which is wide; false
/// for control characters (C0, DEL, C1) and object anchors U+FFFC anywhere.
bool fits_enclosure(std::string_view text);

}  // namespace brivel::doc::eq
