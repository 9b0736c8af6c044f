#include "docbin/walk.h"

#include "docbin/field.h"
#include "docbin/fkp.h"
#include "docbin/fmt.h"
#include "docbin/media.h"
#include "docbin/piece.h"
#include "docbin/sprm.h"
#include "docbin/stsh.h"
#include "doc/text/link.h"
#include "unicode/unicode.h"

#include <algorithm>

#include <array>
#include <fmt/format.h>

namespace brivel::docbin {
namespace {

constexpr uint16_t SPRM_LIST_LEVEL = 0x260A;
constexpr uint16_t SPRM_LIST_REF = 0x460B;
constexpr int32_t MAX_LIST_REF = 2046;
// The character style every run has without naming one.
constexpr std::string_view DEFAULT_RUN_STYLE = "Default Paragraph Font";
constexpr uint16_t SPRM_FIELD_DATA = 0x0806;
constexpr uint16_t SPRM_PICTURE_AT = 0x6A03;
constexpr uint16_t SPRM_CHAR_STYLE = 0x4A30;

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
  /// Anchors an object with default formatting.
  void push_object(doc::InlineObject object) {
    push(0xFFFC, m_plain);
    m_objects.push_back(std::move(object));
  }
  bool empty() const { return m_text.empty() && m_objects.empty(); }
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
    p.objects = std::move(m_objects);
    m_text.clear();
    m_runs.clear();
    m_objects.clear();
    return p;
  }

 private:
  std::string m_text;
  std::vector<doc::Run> m_runs;
  std::vector<doc::InlineObject> m_objects;
  const doc::CharPropsRef m_plain;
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
      place_marks(h);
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
          if (at.c == 0x0C && ends_section(h)) {
            if (m_budget.made >= m_budget.limit)
              return std::unexpected(DocbinError::limit(::fmt::format("more than {} paragraphs", m_budget.limit)));
            ++m_budget.made;
            out.push_back(paragraph_end(h, false));
          } else {
            push_text(h, at.piece, shown);
          }
          break;
        case Role::ParagraphEnd:
        case Role::CellEnd: {
          if (m_budget.made >= m_budget.limit)
            return std::unexpected(DocbinError::limit(::fmt::format("more than {} paragraphs", m_budget.limit)));
          ++m_budget.made;
          out.push_back(paragraph_end(h, at.c == 0x07));
          break;
        }
        case Role::Picture:
          if (!is_field_data(h, at.piece)) picture();
          break;
        case Role::Drawing: anchored(h); break;
        case Role::NoteRef: note_ref(h); break;
        case Role::FieldBegin:
          if (!m_field) {
            m_field.emplace();
          } else if (m_field->depth < UINT32_MAX) {
            ++m_field->depth;
          }
          break;
        case Role::FieldSeparator:
          if (m_field && m_field->depth == 1 && !m_field->result) m_field->result.emplace();
          break;
        case Role::FieldEnd:
          if (!m_field) break;
          if (m_field->depth >= 2) {
            --m_field->depth;
          } else {
            finish_field();
          }
          break;
      }
      h = saturating_add(h, at.covers);
    }
    if (m_field) {
      ++m_tally.unterminated_fields;
      m_field.reset();
    }
    if (!m_build.empty()) {
      if (m_budget.made >= m_budget.limit)
        return std::unexpected(DocbinError::limit(::fmt::format("more than {} paragraphs", m_budget.limit)));
      ++m_budget.made;
      out.push_back(ParaOut{m_build.finish({}, {}), std::nullopt, end});
    }
    return out;
  }

 private:
  static uint32_t saturating_add(uint32_t a, uint32_t b) {
    const uint64_t sum = uint64_t{a} + b;
    return sum > NO_CP ? NO_CP : static_cast<uint32_t>(sum);
  }

  // Whether the character at h is the last of a section that is followed by another.
  bool ends_section(uint32_t h) const {
    return h < NO_CP && std::binary_search(m_cx.section_ends.begin(), m_cx.section_ends.end(), h + 1);
  }

  // Every bookmark boundary up to CP h not placed yet, in list order.
  void place_marks(uint32_t h) {
    while (m_next_mark < m_cx.marks.size() && m_cx.marks[m_next_mark].first <= h) {
      const notes::Mark& mark = m_cx.marks[m_next_mark++].second;
      if (mark.kind == notes::Mark::Kind::Start) {
        push_object(doc::InlineObject::BookmarkStart{mark.name});
      } else {
        push_object(doc::InlineObject::BookmarkEnd{mark.name});
      }
    }
  }

  // A picture character marked as holding field data (a hyperlink's object
  // in the Data stream) is part of its field's code, not a picture.
  bool is_field_data(uint32_t h, size_t piece) {
    (void)key_of(h, piece);
    SprmCursor cursor(m_chpx.grpprl);
    for (Sprm sprm; cursor.next(sprm);) {
      if (sprm.op == SPRM_FIELD_DATA && sprm.operand[0] != 0) return true;
    }
    return false;
  }

  // The picture of the character whose modifiers is_field_data has just
  // read: its Data-stream offset is one of them. One that cannot be read
  // is left out (the store counts it).
  void picture() {
    std::optional<uint32_t> offset;
    SprmCursor cursor(m_chpx.grpprl);
    for (Sprm sprm; cursor.next(sprm);) {
      if (sprm.op == SPRM_PICTURE_AT)
        offset = uint32_t{sprm.operand[0]} | uint32_t{sprm.operand[1]} << 8 | uint32_t{sprm.operand[2]} << 16 |
                 uint32_t{sprm.operand[3]} << 24;
    }
    if (!m_cx.pictures || !offset) {
      ++m_tally.pictures;
      return;
    }
    auto found = m_cx.pictures->get(m_cx.data, *offset);
    if (!found) return;
    doc::obj::Image image;
    image.media = found->name;
    image.w = found->w;
    image.h = found->h;
    image.alt = found->alt;
    image.crop = found->crop;
    push_object(doc::InlineObject(std::move(image)));
  }

  // Every floating object anchored at h, in the list's order.
  void anchored(uint32_t h) {
    auto at = std::lower_bound(m_cx.anchors.begin(), m_cx.anchors.end(), h,
                               [](const drawing::Anchored& a, uint32_t cp) { return a.first < cp; });
    if (at == m_cx.anchors.end() || at->first != h) {
      if (!std::binary_search(m_cx.dropped_anchors.begin(), m_cx.dropped_anchors.end(), h)) ++m_tally.drawings;
      return;
    }
    for (; at != m_cx.anchors.end() && at->first == h; ++at) push_object(at->second);
  }

  void note_ref(uint32_t h) {
    const auto found = std::lower_bound(m_cx.notes.begin(), m_cx.notes.end(), h,
                                        [](const NoteAt& note, uint32_t cp) { return note.ref < cp; });
    if (found == m_cx.notes.end() || found->ref != h) return;
    push_object(doc::InlineObject::NoteRef{found->kind, found->part, {}});
  }

  void push_object(doc::InlineObject object) {
    m_build.push_object(std::move(object));
    m_last_key = {};
  }

  FormatKey key_of(uint32_t h, size_t piece) {
    const uint32_t fc = m_cx.pieces.fc_in_piece(piece, h).value_or(0);
    // One page lookup per run of equal character formatting.
    if (fc < m_chpx.from || fc >= m_chpx.to) m_chpx = m_cx.chpx.chpx_run(m_cx.word, fc);
    return FormatKey{m_chpx.grpprl.data(), m_chpx.grpprl.size(), piece};
  }

  // The formatting of the characters of `key`; runs with equal properties
  // share one copy, across paragraphs too.
  const doc::CharPropsRef& props_of(const FormatKey& key, uint32_t h) {
    if (key == m_props_key) return m_run_props;
    m_props_key = key;
    doc::CharProps props = run_props(m_chpx.grpprl);
    apply_piece_prm(props, m_cx.pieces.piece_prm(h));
    if (!(*m_run_props == props)) m_run_props = doc::CharPropsRef(std::move(props));
    return m_run_props;
  }

  void push_text(uint32_t h, size_t piece, char32_t c) {
    // A field's code keeps only its characters.
    if (m_field && !m_field->result) {
      unicode::append_utf8(m_field->code, c);
      return;
    }
    const FormatKey key = key_of(h, piece);
    if (!m_field && m_build.has_runs() && key == m_last_key) {
      m_build.extend(c);
      return;
    }
    const doc::CharPropsRef& props = props_of(key, h);
    if (m_field) {
      m_field->result->push(c, props);
      return;
    }
    m_last_key = key;
    m_build.push(c, props);
  }

  // The outermost field is complete: a hyperlink becomes its linked result
  // text, any other field one field object.
  void finish_field() {
    field::FieldBuild built = std::move(*m_field);
    m_field.reset();
    m_last_key = {};
    const std::string instruction(field::trim(built.code));
    field::FieldResult result;
    if (built.result) result = std::move(*built.result);
    if (const auto target = field::hyperlink_target(instruction)) {
      // A target that could run code or reach a local file keeps its text
      // without the link.
      const bool safe = doc::link::is_safe_href(*target);
      if (!safe && !target->empty() && !result.chars.empty()) ++m_tally.unsafe_links;
      for (size_t r = 0; r < result.runs.size(); ++r) {
        const size_t from = result.runs[r].first;
        const size_t to = r + 1 < result.runs.size() ? result.runs[r + 1].first : result.chars.size();
        doc::CharPropsRef props = result.runs[r].second;
        if (safe) {
          doc::CharProps with_link = *props;
          with_link.link = *target;
          props = doc::CharPropsRef(std::move(with_link));
        }
        for (size_t k = from; k < to; ++k) m_build.push(result.chars[k], props);
      }
      return;
    }
    std::string text;
    for (char32_t c : result.chars) unicode::append_utf8(text, c);
    push_object(doc::InlineObject::Field{instruction, std::move(text), false, false});
  }

  // A run's own modifiers and its character style. The style's formatting
  // stays in the style sheet (the run names it, as a DOCX run does); its
  // values are the base that a toggle such as "not bold" reverses.
  doc::CharProps run_props(std::span<const uint8_t> grpprl) const {
    std::optional<uint16_t> istd;
    SprmCursor styles(grpprl);
    for (Sprm sprm; styles.next(sprm);) {
      if (sprm.op == SPRM_CHAR_STYLE && sprm.operand.size() >= 2)
        istd = static_cast<uint16_t>(sprm.operand[0] | (sprm.operand[1] << 8));
    }
    doc::CharProps out = m_default;
    const doc::CharProps* base = &m_default;
    if (istd && *istd < m_cx.styles.size() && *istd < m_cx.style_ids.size() && m_cx.styles[*istd].kind == 2 &&
        !m_cx.style_ids[*istd].empty() && m_cx.style_ids[*istd] != DEFAULT_RUN_STYLE) {
      out.style = m_cx.style_ids[*istd];
      if (*istd < m_cx.style_chars.size()) base = &m_cx.style_chars[*istd];
    }
    SprmCursor cursor(grpprl);
    for (Sprm sprm; cursor.next(sprm);) {
      if (sprm.group() == SprmGroup::Character) fmt::apply_char(out, sprm, *base, m_cx.fonts);
    }
    return out;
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
    if (magnitude >= 1 && magnitude <= MAX_LIST_REF)
      props.numbering = doc::NumRef{static_cast<uint32_t>(magnitude), level.value_or(0)};
    table::RowInfo row = table::decode(papx.grpprl);
    row.cell_end = cell;
    OptBox<table::RowInfo> kept;
    if (row != table::RowInfo{}) kept = std::move(row);
    doc::CharProps mark = run_props(m_cx.chpx.chpx(m_cx.word, fc));
    m_last_key = {};
    return ParaOut{m_build.finish(std::move(props), std::move(mark)), std::move(kept), saturating_add(h, 1)};
  }

  const WalkContext& m_cx;
  ParagraphBudget& m_budget;
  WalkTally& m_tally;
  const doc::CharProps m_default{};
  ParaBuild m_build;
  std::optional<field::FieldBuild> m_field;
  size_t m_next_mark = 0;
  // The key of the last run pushed to the paragraph (which `extend` grows).
  FormatKey m_last_key;
  // The key whose properties m_run_props holds.
  FormatKey m_props_key;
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
