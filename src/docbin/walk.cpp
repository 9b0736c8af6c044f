#include "docbin/walk.h"

#include "docbin/fkp.h"
#include "docbin/fmt.h"
#include "docbin/piece.h"
#include "docbin/sprm.h"
#include "docbin/stsh.h"
#include "unicode/unicode.h"

#include <array>
#include <fmt/format.h>

namespace brivel::docbin {
namespace {

constexpr uint16_t SPRM_LIST_LEVEL = 0x260A;
constexpr uint16_t SPRM_LIST_REF = 0x460B;
constexpr int32_t MAX_LIST_REF = 2046;

// The character modifiers a short piece modifier stands for, by its index.
uint16_t short_prm_sprm(uint8_t isprm) {
  switch (isprm) {
    case 77: return 0x2A0C;
    case 85: return 0x0835;
    case 86: return 0x0836;
    case 87: return 0x0837;
    case 88: return 0x0838;
    case 89: return 0x0839;
    case 90: return 0x083A;
    case 91: return 0x083B;
    case 92: return 0x083C;
    case 94: return 0x2A3E;
    case 98: return 0x2A42;
    case 116: return 0x0854;
    case 117: return 0x0855;
    default: return 0;
  }
}

// What a character of the text stream becomes: text, a paragraph end, or nothing.
enum class Role : uint8_t { Drop, Text, ParagraphEnd, CellEnd, Picture, NoteRef, Drawing, FieldBegin, FieldSeparator, FieldEnd };

Role role_of(char32_t c, char32_t& shown) {
  shown = c;
  if (c >= 0x20) return Role::Text;
  switch (c) {
    case 0x01: return Role::Picture;
    case 0x02: return Role::NoteRef;
    case 0x07: return Role::CellEnd;
    case 0x08: return Role::Drawing;
    case 0x09: shown = U'\t'; return Role::Text;
    case 0x0B: shown = U'\n'; return Role::Text;
    case 0x0C: return Role::Text;
    case 0x0D: return Role::ParagraphEnd;
    case 0x0E: return Role::Text;
    case 0x13: return Role::FieldBegin;
    case 0x14: return Role::FieldSeparator;
    case 0x15: return Role::FieldEnd;
    case 0x1E: shown = 0x2011; return Role::Text;
    case 0x1F: shown = 0x00AD; return Role::Text;
    default: return Role::Drop;
  }
}

// Fields keep only their result text: a character shows when every field
// around it is past its separator.
class FieldState {
 public:
  void begin() {
    m_open.push_back(false);
    ++m_in_code;
  }
  void separate() {
    if (!m_open.empty() && !m_open.back()) {
      m_open.back() = true;
      --m_in_code;
    }
  }
  void end() {
    if (m_open.empty()) return;
    if (!m_open.back()) --m_in_code;
    m_open.pop_back();
  }
  bool shows() const { return m_in_code == 0; }

 private:
  std::vector<bool> m_open;
  size_t m_in_code = 0;
};

// The paragraph being built: text and runs, equal neighbours merged.
class ParaBuild {
 public:
  void push(char32_t c, const doc::CharPropsRef& props) {
    const uint64_t len = append(c);
    if (!m_runs.empty() && m_runs.back().props == props) {
      m_runs.back().len += len;
      return;
    }
    m_runs.push_back(doc::Run{len, props});
  }
  /// Appends a character to the last run, whose properties it has.
  void extend(char32_t c) { m_runs.back().len += append(c); }
  bool empty() const { return m_text.empty(); }
  bool has_runs() const { return !m_runs.empty(); }

  uint64_t append(char32_t c) {
    if (c < 0x80) {
      m_text.push_back(static_cast<char>(c));
      return 1;
    }
    const size_t before = m_text.size();
    unicode::append_utf8(m_text, c);
    return m_text.size() - before;
  }

  // Paragraphs share their properties with the paragraph before when they
  // are equal, as most are: a long file then holds one copy, not one each.
  doc::Paragraph finish(doc::ParaProps props, doc::CharProps mark) {
    doc::Paragraph p;
    p.text = std::move(m_text);
    p.runs = std::move(m_runs);
    if (!(*m_last_props == props)) m_last_props = doc::ParaPropsRef(std::move(props));
    if (!(*m_last_mark == mark)) m_last_mark = doc::CharPropsRef(std::move(mark));
    p.props = m_last_props;
    p.mark = m_last_mark;
    m_text.clear();
    m_runs.clear();
    return p;
  }

 private:
  std::string m_text;
  std::vector<doc::Run> m_runs;
  doc::ParaPropsRef m_last_props;
  doc::CharPropsRef m_last_mark;
};

// The cache key of a character's formatting: its character modifiers and its piece.
struct FormatKey {
  const uint8_t* chpx = nullptr;
  size_t chpx_size = 0;
  size_t piece = SIZE_MAX;
  friend bool operator==(const FormatKey&, const FormatKey&) = default;
};

class Walker {
 public:
  Walker(const WalkContext& context, ParagraphBudget& budget, WalkTally& tally)
      : m_cx(context), m_budget(budget), m_tally(tally) {}

  std::expected<std::vector<ParaOut>, DocbinError> run(uint32_t first, uint32_t end) {
    end = std::min(end, m_cx.pieces.last_cp());
    std::vector<ParaOut> out;
    uint32_t h = first;
    while (h < end) {
      const CharAt at = m_cx.pieces.char_at(m_cx.word, h);
      if (!at.found) {
        h = at.next;
        if (at.next == NO_CP) break;
        continue;
      }
      char32_t shown = 0;
      switch (role_of(at.c, shown)) {
        case Role::Drop: break;
        case Role::Text:
          if (m_fields.shows()) push_text(h, at.piece, shown);
          break;
        case Role::ParagraphEnd:
        case Role::CellEnd: {
          const bool cell = at.c == 0x07;
          if (cell) ++m_tally.cell_marks;
          if (m_budget.made >= m_budget.limit)
            return std::unexpected(DocbinError::limit(::fmt::format("more than {} paragraphs", m_budget.limit)));
          ++m_budget.made;
          out.push_back(paragraph_end(h, cell));
          break;
        }
        case Role::Picture: ++m_tally.pictures; break;
        case Role::Drawing: ++m_tally.drawings; break;
        case Role::NoteRef: break;
        case Role::FieldBegin:
          ++m_tally.fields;
          m_fields.begin();
          break;
        case Role::FieldSeparator: m_fields.separate(); break;
        case Role::FieldEnd: m_fields.end(); break;
      }
      h = saturating_add(h, at.covers);
    }
    if (!m_build.empty()) {
      if (m_budget.made >= m_budget.limit)
        return std::unexpected(DocbinError::limit(::fmt::format("more than {} paragraphs", m_budget.limit)));
      ++m_budget.made;
      out.push_back(ParaOut{m_build.finish({}, {}), false, end});
    }
    return out;
  }

 private:
  static uint32_t saturating_add(uint32_t a, uint32_t b) {
    const uint64_t sum = uint64_t{a} + b;
    return sum > NO_CP ? NO_CP : static_cast<uint32_t>(sum);
  }

  void push_text(uint32_t h, size_t piece, char32_t c) {
    const uint32_t fc = m_cx.pieces.fc_in_piece(piece, h).value_or(0);
    // One page lookup per run of equal character formatting.
    if (fc < m_chpx.from || fc >= m_chpx.to) m_chpx = m_cx.chpx.chpx_run(m_cx.word, fc);
    const auto grpprl = m_chpx.grpprl;
    const FormatKey key{grpprl.data(), grpprl.size(), piece};
    if (m_build.has_runs() && key == m_last_key) {
      m_build.extend(c);
      return;
    }
    m_last_key = key;
    doc::CharProps props = char_props(grpprl, m_cx.fonts, m_default);
    apply_piece_prm(props, m_cx.pieces.piece_prm(h));
    // Runs with equal properties share one copy, across paragraphs too.
    if (!(*m_run_props == props)) m_run_props = doc::CharPropsRef(std::move(props));
    m_build.push(c, m_run_props);
  }

  void apply_piece_prm(doc::CharProps& props, const PiecePrm& prm) const {
    if (prm.kind == PiecePrm::Kind::List) {
      if (!prm.grpprl || prm.grpprl->size() < 2) return;
      SprmCursor cursor(*prm.grpprl);
      for (Sprm sprm; cursor.next(sprm);) {
        if (sprm.group() == SprmGroup::Character) fmt::apply_char(props, sprm, m_default, m_cx.fonts);
      }
    } else if (prm.kind == PiecePrm::Kind::Short) {
      const uint16_t op = short_prm_sprm(prm.isprm);
      if (op == 0) return;
      const std::array<uint8_t, 1> operand = {prm.value};
      fmt::apply_char(props, Sprm{op, operand}, m_default, m_cx.fonts);
    }
  }

  ParaOut paragraph_end(uint32_t h, bool cell) {
    const uint32_t fc = m_cx.pieces.fc_of_cp(h).value_or(0);
    const Papx papx = m_cx.papx.papx(m_cx.word, fc);
    doc::ParaProps props;
    if (papx.istd < m_cx.style_ids.size() && !m_cx.style_ids[papx.istd].empty()) props.style = m_cx.style_ids[papx.istd];
    std::optional<uint8_t> level;
    int32_t list = 0;
    SprmCursor cursor(papx.grpprl);
    for (Sprm sprm; cursor.next(sprm);) {
      if (sprm.op == SPRM_LIST_LEVEL) {
        level = std::min<uint8_t>(sprm.operand[0], 8);
      } else if (sprm.op == SPRM_LIST_REF) {
        list = sprm.operand.size() >= 2 ? static_cast<int16_t>(sprm.operand[0] | (sprm.operand[1] << 8)) : 0;
      } else if (sprm.group() == SprmGroup::Paragraph) {
        fmt::apply_para(props, sprm);
      }
    }
    const int32_t magnitude = list < 0 ? -list : list;
    if (magnitude >= 1 && magnitude <= MAX_LIST_REF) {
      props.numbering = doc::NumRef{static_cast<uint32_t>(magnitude), level.value_or(0)};
      ++m_tally.list_paragraphs;
    }
    doc::CharProps mark = char_props(m_cx.chpx.chpx(m_cx.word, fc), m_cx.fonts, m_default);
    m_last_key = {};
    return ParaOut{m_build.finish(std::move(props), std::move(mark)), cell, saturating_add(h, 1)};
  }

  const WalkContext& m_cx;
  ParagraphBudget& m_budget;
  WalkTally& m_tally;
  const doc::CharProps m_default{};
  ParaBuild m_build;
  FieldState m_fields;
  FormatKey m_last_key;
  doc::CharPropsRef m_run_props;
  ChpxRun m_chpx;
};

}  // namespace

doc::CharProps char_props(std::span<const uint8_t> grpprl, std::span<const std::string> fonts,
                          const doc::CharProps& base) {
  doc::CharProps out = base;
  SprmCursor cursor(grpprl);
  for (Sprm sprm; cursor.next(sprm);) {
    if (sprm.group() == SprmGroup::Character) fmt::apply_char(out, sprm, base, fonts);
  }
  return out;
}

std::expected<std::vector<ParaOut>, DocbinError> walk(const WalkContext& context, uint32_t first, uint32_t end,
                                                      ParagraphBudget& budget, WalkTally& tally) {
  return Walker(context, budget, tally).run(first, end);
}

}  // namespace brivel::docbin
