// Text commands, input ligatures and the plain text of tokens.
#include "formats/latex/latex_reader.h"

#include "unicode/unicode.h"

#include <array>
#include <utility>

namespace brivel::formats::latex {
namespace {

using Sym = std::pair<std::string_view, std::string_view>;

// Names are compared exactly; an empty text is a known command that leaves
// nothing behind.
constexpr std::array<Sym, 107> SYMBOLS = {{
    {"!", ""}, {"-", ""}, {"/", ""}, {"@", ""}, {"item", ""}, {"fussy", ""}, {"relax", ""}, {"indent", ""},
    {"sloppy", ""}, {"nobreak", ""}, {"protect", ""}, {"noindent", ""}, {"centering", ""}, {"normalfont", ""},
    {"raggedleft", ""}, {"selectfont", ""}, {"raggedright", ""},
    {" ", " "}, {",", " "}, {":", " "}, {";", " "}, {"enspace", " "}, {"thinspace", " "},
    {"quad", "\u2003"}, {"qquad", "\u2003\u2003"},
    {"#", "#"}, {"$", "$"}, {"%", "%"}, {"&", "&"},
    {"_", "_"}, {"textunderscore", "_"},
    {"{", "{"}, {"textbraceleft", "{"}, {"}", "}"}, {"textbraceright", "}"},
    {"backslash", "\\"}, {"textbackslash", "\\"},
    {"textless", "<"}, {"textgreater", ">"}, {"textbar", "|"}, {"textasciitilde", "~"},
    {"textasciicircum", "^"}, {"textasciigrave", "`"}, {"textquotesingle", "'"}, {"textquotedbl", "\""},
    {"textquoteleft", "\u2018"}, {"textquoteright", "\u2019"}, {"textquotedblleft", "\u201C"},
    {"textquotedblright", "\u201D"}, {"guillemotleft", "\u00AB"}, {"guillemotright", "\u00BB"},
    {"textendash", "\u2013"}, {"textemdash", "\u2014"},
    {"dots", "\u2026"}, {"ldots", "\u2026"}, {"textellipsis", "\u2026"},
    {"textbullet", "\u2022"}, {"textperiodcentered", "\u00B7"},
    {"L", "\u0141"}, {"l", "\u0142"}, {"O", "\u00D8"}, {"o", "\u00F8"}, {"i", "\u0131"}, {"j", "\u0237"},
    {"AA", "\u00C5"}, {"aa", "\u00E5"}, {"AE", "\u00C6"}, {"ae", "\u00E6"}, {"OE", "\u0152"}, {"oe", "\u0153"},
    {"ss", "\u00DF"}, {"SS", "SS"},
    {"P", "\u00B6"}, {"textparagraph", "\u00B6"}, {"S", "\u00A7"}, {"textsection", "\u00A7"},
    {"dag", "\u2020"}, {"textdagger", "\u2020"}, {"ddag", "\u2021"}, {"textdaggerdbl", "\u2021"},
    {"copyright", "\u00A9"}, {"textcopyright", "\u00A9"}, {"textregistered", "\u00AE"},
    {"texttrademark", "\u2122"}, {"pounds", "\u00A3"}, {"textsterling", "\u00A3"}, {"euro", "\u20AC"},
    {"texteuro", "\u20AC"}, {"textyen", "\u00A5"}, {"textcent", "\u00A2"}, {"degree", "\u00B0"},
    {"textdegree", "\u00B0"}, {"textmu", "\u00B5"}, {"textpm", "\u00B1"}, {"texttimes", "\u00D7"},
    {"textdiv", "\u00F7"}, {"textonehalf", "\u00BD"}, {"textonequarter", "\u00BC"},
    {"textthreequarters", "\u00BE"}, {"textexclamdown", "\u00A1"}, {"textquestiondown", "\u00BF"},
    {"TeX", "TeX"}, {"LaTeX", "LaTeX"}, {"LaTeXe", "LaTeX2\u03B5"}, {"XeTeX", "XeTeX"}, {"LuaTeX", "LuaTeX"},
    {"BibTeX", "BibTeX"},
}};

// Builds the result in a second string from left to right, so text it has put in is not searched
// again. `from` must not be empty: the position would stop moving and the loop would not end.
void replace_all(std::string& text, std::string_view from, std::string_view to) {
  if (text.find(from) == std::string::npos) return;
  std::string out;
  out.reserve(text.size());
  size_t at = 0;
  for (size_t hit; (hit = text.find(from, at)) != std::string::npos; at = hit + from.size()) {
    out.append(text, at, hit - at);
    out += to;
  }
  // The rest after the last match; when a match ends the text, `at` equals its size and this adds
  // nothing.
  out.append(text, at);
  text = std::move(out);
}

}  // namespace

// Searches the table from the top and returns a view of a string literal, valid for the whole run.
// Callers must test for a result, not for text: "relax" gives an empty text, an unknown name gives
// nothing.
std::optional<std::string_view> text_symbol(std::string_view name) {
  for (const auto& [known, text] : SYMBOLS) {
    if (known == name) return text;
  }
  return std::nullopt;
}

std::string ligatures(std::string_view text) {
  std::string out(text);
  // The order matters: "---" before "--", double quotes before single.
  replace_all(out, "---", "\u2014");
  // Sees only the hyphens the pass above left: "----" is by now an em dash and one hyphen, which
  // stays; "-----" ends as an em dash and an en dash.
  replace_all(out, "--", "\u2013");
  replace_all(out, "``", "\u201C");
  replace_all(out, "''", "\u201D");
  // A backquote still here had no partner: "```" gives a double quote, then a single one. A lone
  // apostrophe has no pass and stays as it is.
  replace_all(out, "`", "\u2018");
  replace_all(out, "<<", "\u00AB");
  replace_all(out, ">>", "\u00BB");
  return out;
}

std::string trim_unicode(std::string_view text) {
  size_t start = 0;
  // Steps by whole characters, so a space of several bytes, such as U+2003, goes in one piece.
  while (start < text.size()) {
    const auto d = unicode::decode_utf8(text, start);
    if (!unicode::is_white_space(d.cp)) break;
    start += d.len;
  }
  size_t end = text.size();
  // The bound covers text that is all white space: `start` is then at the end, this loop does not
  // run and the result is empty.
  while (end > start) {
    const auto d = unicode::decode_utf8_before(text, end);
    if (!unicode::is_white_space(d.cp)) break;
    end -= d.len;
  }
  return std::string(text.substr(start, end - start));
}

std::string raw_text(std::span<const Tok> toks) {
  using K = Tok::Kind;
  std::string out;
  for (const Tok& tok : toks) {
    switch (tok.kind) {
      case K::Text:
      case K::Math:
      case K::Verb:
        out += tok.text;
        break;
      case K::Cmd:
        if (auto symbol = text_symbol(tok.text)) {
          out += *symbol;
        } else if (tok.text == "\\") {
          // The name here is a single backslash. The table lacks it, so without this branch the
          // line break would come out as two backslashes.
          out += ' ';
        } else {
          out += '\\';
          out += tok.text;
        }
        break;
      case K::Tilde:
        out += ' ';
        break;
      // These tokens add not even a space, so the text on either side of them joins up.
      default:
        break;
    }
  }
  // Trimming comes last so that spaces made from "~" and "\\" at the ends go too.
  return trim_unicode(out);
}

}  // namespace brivel::formats::latex
