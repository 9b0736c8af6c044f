// Runs of equation text: normal text as one atom in the text font; math
// text character by character, with math alphabets, a face per character,
// ordinary characters gathered into as few atoms as possible and operators
// standing alone so that spacing can act between them.

#include "base/ascii.h"
#include "doc/math/math_symbols.h"
#include "fonts/font_db.h"
#include "fonts/word.h"
#include "layout/math/ctx.h"
#include "unicode/unicode.h"

#include <algorithm>
#include <cmath>

namespace brivel::layout::math {

namespace {

// The name under which the math face is always asked for; a run naming it
// as its normal-text font gets the equation's text font instead.
constexpr std::string_view MATH_FONT_NAME = "Cambria Math";

bool is_letter(char32_t c) {
  if (c < 0x80) return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
  return c > 0xA9 && unicode::is_alphabetic(c);
}

bool is_space_char(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// Characters that become invisible gaps carrying caret stops.
bool is_gap_char(char32_t c) { return c == 0x20 || c == 0x200B || c == 0x2061 || c == 0x2062 || c == 0x2063; }

char32_t substitute(char32_t c) {
  switch (c) {
    case U'\'':
      return 0x2032;  // prime
    case U'-':
      return 0x2212;  // minus sign
    case U'*':
      return 0x2217;  // asterisk operator
    default:
      return c;
  }
}

// A caret-stop-only atom: a space's gap, or the mark of an alignment point.
Bx gap_atom(float width, const std::vector<doc::MathStep>& path, size_t offset) {
  Bx box;
  box.width = width;
  box.spacing_skip = true;
  box.slots.push_back(Slot{path, offset, 0, 0, 0, 0});
  box.slots.push_back(Slot{path, offset + 1, width, 0, 0, 0});
  return box;
}

}  // namespace

Bx Ctx::text_atom(FaceRef math_face, const std::optional<SharedMathTable>& table, FaceRef shaping_face,
                  std::string_view text, float font_size, uint8_t level, bool synthetic_bold, bool synthetic_italic,
                  Rgb colour, const std::vector<doc::MathStep>& run_path, size_t start) const {
  Bx box = glyphs(math_face, table, shaping_face, text, font_size, level, colour, synthetic_bold, synthetic_italic);
  box.slots.reserve(box.slots.size() + box.carets.size());
  for (size_t i = 0; i < box.carets.size(); ++i) box.slots.push_back(Slot{run_path, start + i, box.carets[i], 0, 0, 0});
  box.carets.clear();
  return box;
}

std::vector<RunPart> Ctx::run_atoms(const doc::MRun& run, MathStyle style, size_t off,
                                    const std::vector<doc::MathStep>& run_path) {
  float base = run.size && std::isfinite(*run.size) ? *run.size : size;
  base = std::clamp(base, MIN_SIZE, MAX_SIZE);
  const float f = base * scale(style.level);
  const Rgb colour = run.color.value_or(color);
  std::vector<RunPart> parts;

  if (run.nor) {
    const std::string& name =
        run.font && !ascii::iequals(*run.font, MATH_FONT_NAME) ? *run.font : text_font;
    const bool bold = run.sty == doc::MSty::Bold || run.sty == doc::MSty::BoldItalic;
    const bool italic = run.sty == doc::MSty::Italic || run.sty == doc::MSty::BoldItalic;
    const fonts::word::Resolved resolved = fonts::word::resolve_in(db, name, bold, italic);
    Bx box = text_atom(face, math, resolved.face, run.text, f, 0, resolved.synthetic_bold,
                       resolved.synthetic_italic, colour, run_path, off);
    // Normal text never acts as a lone glyph for scripts or accents.
    box.glyph.reset();
    parts.push_back({RunPart::Tag::Atom, std::move(box)});
    return parts;
  }
  if (run.text.empty()) return parts;

  struct Pending {
    std::string text;
    std::optional<FaceRef> face;
    bool synthetic_italic = false;
    size_t start = 0;
  } pending;
  const auto flush = [&] {
    if (pending.text.empty()) return;
    Bx box = text_atom(face, math, *pending.face, pending.text, f, style.level, false, pending.synthetic_italic,
                       colour, run_path, pending.start);
    parts.push_back({RunPart::Tag::Atom, std::move(box)});
    pending.text.clear();
  };

  const bool face_bold = face->weight >= 600;
  size_t index = 0;
  for (auto [original, byte_off, len] : unicode::Utf8Chars(run.text)) {
    (void)byte_off;
    (void)len;
    const size_t k = off + index++;
    char32_t c = original;
    if (c == U'&' && !run.lit) {
      flush();
      parts.push_back({RunPart::Tag::AlignMark, gap_atom(0, run_path, k)});
      continue;
    }
    if (!run.lit) c = substitute(c);
    if (is_gap_char(c)) {
      flush();
      parts.push_back({RunPart::Tag::Atom, gap_atom(c == 0x20 ? 0.4f * f : 0.0f, run_path, k)});
      continue;
    }

    bool bold = false;
    bool italic = false;
    if (run.sty) {
      bold = *run.sty == doc::MSty::Bold || *run.sty == doc::MSty::BoldItalic;
      italic = *run.sty == doc::MSty::Italic || *run.sty == doc::MSty::BoldItalic;
    } else {
      italic = run.scr == doc::MScr::Roman && is_letter(c) && !(c >= 0x391 && c <= 0x3A9) && !style.upright &&
               !run.lit;
    }
    bool synthetic_italic = false;
    if (const char32_t m = doc::math::math_alnum(c, bold, italic, run.scr); m != c) {
      // A math alphabet the face lacks: the plain letter, slanted by the
      // renderer when italic was wanted; never emboldened.
      if (face->covers(m)) c = m;
      else synthetic_italic = italic;
    }

    FaceRef char_face = face;
    if (!face->covers(c) && !is_space_char(c)) {
      if (auto found = db.fallback_styled(c, face->id, face_bold, face->italic))
        char_face = FaceRef::of(*found);
    }
    const Cls cls = run.lit ? Cls::Ord : classify(c);

    const bool joinable = cls == Cls::Ord;
    if (!joinable || (!pending.text.empty() && (*pending.face != char_face ||
                                                pending.synthetic_italic != synthetic_italic)))
      flush();
    if (joinable) {
      if (pending.text.empty()) {
        pending.face = char_face;
        pending.synthetic_italic = synthetic_italic;
        pending.start = k;
      }
      unicode::append_utf8(pending.text, c);
      continue;
    }
    std::string one;
    unicode::append_utf8(one, c);
    Bx box = text_atom(face, math, char_face, one, f, style.level, false, synthetic_italic, colour, run_path, k);
    box.left = cls;
    box.right = cls;
    parts.push_back({RunPart::Tag::Atom, std::move(box)});
  }
  flush();
  return parts;
}

}  // namespace brivel::layout::math
