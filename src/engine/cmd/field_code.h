#pragma once
// Field instructions as the reference commands read them: the field name,
// its plain arguments and its backslash switches, and the date picture of
// a date field.
//
// The tokenizer knows two kinds of token. A quoted token runs from a
// quotation mark to the next unescaped one (or the end); inside it only
// "\\" and "\"" are escapes, every other backslash stays. A plain token runs
// to white space or a quotation mark and knows no escapes, so abc"d e"
// gives abc and then the quoted d e. White space is the Unicode White_Space
// set. The first token names the field; a later plain token of two bytes
// or more starting with a backslash is a switch, whose letter is the
// character after the backslash (ASCII capitals lowered) and which takes
// the next token as its argument unless that token is a plain one starting
// with a backslash. Everything else is a plain argument.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace brivel::engine::cmd {

struct FieldCode {
  /// The first token, leading "=" removed, ASCII letters upper-cased.
  std::string name;
  /// The plain arguments in order.
  std::vector<std::string> args;
  /// (letter, argument) in order; a letter may repeat.
  std::vector<std::pair<char32_t, std::optional<std::string>>> switches;

  /// Never fails: a malformed instruction only gives fewer tokens.
  static FieldCode parse(std::string_view instr);
  /// The argument of the first switch with this letter; nothing when there
  /// is no such switch or that first one has no argument.
  std::optional<std::string> arg(char32_t letter) const;
  /// Whether any switch has this letter.
  bool has(char32_t letter) const;

  friend bool operator==(const FieldCode&, const FieldCode&) = default;
};

/// Whether a character belongs to the Unicode White_Space set.
bool is_field_space(char32_t c);

/// The text trimmed of White_Space characters at both ends.
std::string_view trim_field_space(std::string_view text);

/// The picture of a date field's "\@" switch, found by a plain search for
/// those two characters: a quoted picture up to the next quotation mark
/// (or the end), else the first word; nothing when empty or missing.
std::optional<std::string> date_picture(std::string_view instr);

}  // namespace brivel::engine::cmd
