/*
 * Turns a field instruction into the string shown on a page by cutting it into
 * whitespace-separated tokens. The first token gives the name that picks a branch in `field_text`,
 * and a later `\*` token gives a number format that overrides the branch's default. Page and
 * section counters are formatted from the `FieldCtx`, while other fields fall back on the stored
 * result. Nothing is kept between calls, so the same arguments give the same text.
 */
#include "layout/fields/fields.h"

#include <array>

namespace brivel::layout::fields {

namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// The whitespace-separated tokens of an instruction, one at a time.
class Tokens {
 public:
  // Holds a view, not a copy: the tokens handed out point into the caller's text, so they outlive
  // this object but not that text.
  explicit Tokens(std::string_view text) : m_text(text) {}
  std::optional<std::string_view> next() {
    while (m_at < m_text.size() && is_space(m_text[m_at])) ++m_at;
    // Trailing whitespace ends here too, so a returned token is never empty.
    if (m_at >= m_text.size()) return std::nullopt;
    const size_t start = m_at;
    while (m_at < m_text.size() && !is_space(m_text[m_at])) ++m_at;
    return m_text.substr(start, m_at - start);
  }

 private:
  std::string_view m_text;
  size_t m_at = 0;
};

bool equal_ascii_ci(std::string_view a, std::string_view b) {
  // Equal lengths let one index serve both views in the loop below.
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
    if (x != y) return false;
  }
  return true;
}

std::optional<doc::NumFormat> switch_word(std::string_view w) {
  using F = doc::NumFormat;
  struct Word {
    std::string_view text;
    F format;
  };
  // Case selects the format here: "roman" gives lower-case numerals, "Roman" and "ROMAN"
  // upper-case ones, and a mix such as "rOMAN" matches nothing.
  static constexpr std::array<Word, 14> EXACT = {{{"roman", F::LowerRoman},
                                                  {"ROMAN", F::UpperRoman},
                                                  {"Roman", F::UpperRoman},
                                                  {"Arabic", F::Decimal},
                                                  {"arabic", F::Decimal},
                                                  {"OrdText", F::OrdinalText},
                                                  {"ordtext", F::OrdinalText},
                                                  {"Ordinal", F::Ordinal},
                                                  {"ordinal", F::Ordinal},
                                                  {"CardText", F::CardinalText},
                                                  {"cardtext", F::CardinalText},
                                                  {"alphabetic", F::LowerLetter},
                                                  {"ALPHABETIC", F::UpperLetter},
                                                  {"Alphabetic", F::UpperLetter}}};
  for (const Word& e : EXACT)
    if (e.text == w) return e.format;
  if (equal_ascii_ci(w, "ChineseNum1")) return F::ChineseCountingThousand;
  if (equal_ascii_ci(w, "ChineseNum2")) return F::ChineseLegalSimplified;
  if (equal_ascii_ci(w, "ChineseNum3")) return F::IdeographDigital;
  return std::nullopt;
}

}  // namespace

std::string field_name(std::string_view instr) {
  // A blank instruction yields an empty name, which matches no branch in `field_text`, so the
  // stored result is shown.
  std::string_view first = Tokens(instr).next().value_or(std::string_view{});
  while (!first.empty() && first.front() == '=') first.remove_prefix(1);
  std::string out(first);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

std::optional<doc::NumFormat> format_switch(std::string_view instr) {
  Tokens tokens(instr);
  while (auto token = tokens.next()) {
    if (*token != "\\*") continue;
    // The word is consumed even when unknown, so in `PAGE \* MERGEFORMAT \* roman` the loop
    // resumes at the second `\*` and returns `LowerRoman`.
    const auto word = tokens.next();
    if (!word) return std::nullopt;
    if (auto format = switch_word(*word)) return format;
  }
  return std::nullopt;
}

std::pair<std::string, bool> field_text(std::string_view instr, std::string_view result, const FieldCtx& ctx) {
  const std::string name = field_name(instr);
  const std::optional<doc::NumFormat> f = format_switch(instr);
  // The switch wins over `otherwise`; the `true` marks text that must be worked out anew for
  // another page.
  const auto number = [&](uint32_t n, doc::NumFormat otherwise) {
    return std::pair{doc::format(f.value_or(otherwise), n), true};
  };
  if (name == "PAGE") return number(ctx.page, ctx.page_format);
  if (name == "NUMPAGES") return number(ctx.num_pages, doc::NumFormat::Decimal);
  if (name == "SECTION") return number(ctx.section, doc::NumFormat::Decimal);
  if (name == "SECTIONPAGES") return number(ctx.section_pages, doc::NumFormat::Decimal);
  // A stored result takes precedence over the document's value, and a null pointer leaves the text
  // empty.
  const auto stored_or = [&](const std::shared_ptr<const std::string>& value) {
    return std::pair{result.empty() && value ? *value : std::string(result), false};
  };
  if (name == "TITLE") return stored_or(ctx.title);
  if (name == "AUTHOR") return stored_or(ctx.author);
  if (name == "FILENAME") return stored_or(ctx.file_name);
  return {std::string(result), false};
}

std::string field_code_text(std::string_view instr) {
  // `a` and `b` bound the kept text as a half-open range; inner whitespace stays, and an all-blank
  // instruction ends with `a == b`, giving just the braces and their two spaces.
  size_t a = 0, b = instr.size();
  while (a < b && is_space(instr[a])) ++a;
  while (b > a && is_space(instr[b - 1])) --b;
  std::string out = "{ ";
  out += instr.substr(a, b - a);
  out += " }";
  return out;
}

std::string note_mark(const FieldCtx& ctx, uint32_t id, doc::NumFormat fallback) {
  // A null map is treated like one without the id.
  if (ctx.notes) {
    if (const auto it = ctx.notes->find(id); it != ctx.notes->end())
      return doc::format(it->second.format, it->second.number);
  }
  return doc::format(fallback, 1);
}

}  // namespace brivel::layout::fields
