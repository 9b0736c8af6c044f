#include "engine/cmd/tools/accessibility.h"

#include "base/ascii.h"
#include "doc/block/block.h"
#include "doc/document/document.h"
#include "doc/document/lookup.h"
#include "doc/graphics/freeform.h"
#include "doc/style/style_sheet.h"
#include "doc/table/table.h"
#include "doc/text/paragraph.h"
#include "engine/cmd/positions.h"
#include "engine/session.h"
#include "unicode/properties.h"
#include "unicode/unicode.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <fmt/format.h>

namespace brivel::engine::cmd::accessibility {
namespace {

using doc::InlineObject;

// Empty after trimming white space: nothing but white space, which the
// first character that is not tells without reading the rest. A printable
// ASCII character (most texts start with one) is never white space.
bool blank(std::string_view text) {
  if (!text.empty() && text[0] > ' ' && text[0] < 0x7F) return false;
  return unicode::trim_start(text).empty();
}

// Every byte below 0x80, eight at a time.
bool is_ascii(std::string_view text) {
  constexpr uint64_t HIGH_BITS = 0x8080808080808080;
  uint64_t seen = 0;
  size_t k = 0;
  for (; k + sizeof seen <= text.size(); k += sizeof seen) {
    uint64_t word;
    std::memcpy(&word, text.data() + k, sizeof word);
    seen |= word;
  }
  for (; k < text.size(); ++k) seen |= static_cast<unsigned char>(text[k]);
  return (seen & HIGH_BITS) == 0;
}

constexpr std::string_view CLICK_HERE = "click here";

// How far the search for CLICK_HERE may move on when the byte under the
// words' last letter is this one, either case (Horspool's rule): to the
// next place where it lines up with the same letter earlier in the words,
// or past it when there is none.
constexpr std::array<uint8_t, 256> CLICK_HERE_SHIFT = [] {
  std::array<uint8_t, 256> shift{};
  shift.fill(static_cast<uint8_t>(CLICK_HERE.size()));
  for (size_t j = 0; j + 1 < CLICK_HERE.size(); ++j) {
    const auto distance = static_cast<uint8_t>(CLICK_HERE.size() - 1 - j);
    const char c = CLICK_HERE[j];
    shift[static_cast<unsigned char>(c)] = distance;
    if (c >= 'a' && c <= 'z') shift[static_cast<unsigned char>(c - 'a' + 'A')] = distance;
  }
  return shift;
}();

// ASCII text lower-cased contains "click here", compared in place.
bool says_ascii_click_here(std::string_view text) {
  const size_t n = CLICK_HERE.size();
  for (size_t at = 0; at + n <= text.size();) {
    const char last = text[at + n - 1];
    if (ascii::to_lower(last) == CLICK_HERE.back()) {
      size_t j = 0;
      while (j + 1 < n && ascii::to_lower(text[at + j]) == CLICK_HERE[j]) ++j;
      if (j + 1 == n) return true;
    }
    at += CLICK_HERE_SHIFT[static_cast<unsigned char>(last)];
  }
  return false;
}

// The text lower-cased contains "click here". Only the full lower-casing
// can make those letters of other characters (the Kelvin sign is a "k"),
// so ASCII text alone takes the short way.
bool says_click_here(std::string_view text) {
  if (is_ascii(text)) return says_ascii_click_here(text);
  return unicode::to_lower(text).find(CLICK_HERE) != std::string::npos;
}

bool linked(const doc::Paragraph& para) {
  return std::any_of(para.runs.begin(), para.runs.end(), [](const doc::Run& r) { return r.props->link; });
}

json::Value path_json(const doc::Path& path) {
  json::Value out = json::Value::array();
  for (uint32_t k : path.indices) out.push(json::Value(k));
  return out;
}

doc::Pos body_pos(const doc::Path& path, uint64_t off) { return doc::Pos{doc::StoryRef::body(), path, off}; }

json::Value action(std::string_view label, std::string_view command, json::Value params) {
  return json::Value::object(
      {{"command", json::Value(command)}, {"label", json::Value(label)}, {"params", std::move(params)}});
}

json::Value issue(std::string_view kind, std::string_view rule, std::string title) {
  return json::Value::object(
      {{"issue", json::Value(std::move(title))}, {"kind", json::Value(kind)}, {"rule", json::Value(rule)}});
}

// The placement, alternative text and "what" of the objects the rules
// look at; nothing for other kinds.
struct ObjectFacts {
  const doc::Float* placement = nullptr;
  std::string_view alt;
  std::string_view what;
  bool graphic = false;
};

std::optional<ObjectFacts> object_facts(const InlineObject& object) {
  if (const auto* image = object.as<InlineObject::Image>()) {
    return ObjectFacts{&image->float_, image->alt, image->embedded ? "object" : "picture", false};
  }
  if (const auto* graphic = object.as<InlineObject::Graphic>()) {
    return ObjectFacts{&graphic->float_, graphic->alt, "chart", true};
  }
  if (const auto* shape = object.as<InlineObject::Shape>()) {
    return ObjectFacts{&shape->float_, shape->float_.alt.text, shape->story ? "textBox" : "shape", false};
  }
  if (const auto* group = object.as<InlineObject::Group>()) {
    return ObjectFacts{&group->float_, group->float_.alt.text, "group", false};
  }
  return std::nullopt;
}

// A text box whose story holds a table or text speaks for itself.
bool text_box_with_content(const doc::Document& document, const InlineObject::Shape& shape) {
  if (!shape.story) return false;
  auto part = document.parts.find(*shape.story);
  if (part == document.parts.end()) return false;
  for (const Arc<doc::Block>& block : part->second.blocks) {
    if (block->is_table()) return true;
    if (const doc::Paragraph* para = block->para(); para && !blank(para->plain_text())) return true;
  }
  return false;
}

bool cell_blank(const doc::Cell& cell) {
  for (const Arc<doc::Block>& block : cell.blocks) {
    const doc::Paragraph* para = block->para();
    if (!para || !blank(para->text)) return false;
  }
  return true;
}

double luminance(doc::Rgb c) {
  auto channel = [](uint8_t v) {
    const double s = v / 255.0;
    return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * channel(c.r) + 0.7152 * channel(c.g) + 0.0722 * channel(c.b);
}

int rank(const json::Value& issue) {
  const json::Value* kind = issue.get("kind");
  const std::string* text = kind ? kind->as_string() : nullptr;
  if (text && *text == "error") return 0;
  if (text && *text == "warning") return 1;
  return 2;
}

constexpr doc::Rgb WHITE{0xFF, 0xFF, 0xFF};

// Asks for the cache line holding `at`; only a hint, nothing is read, so
// `at` may point anywhere. Written as an instruction of its own because
// g++ 12 deletes __builtin_prefetch as dead code where it sits under a
// branch, as most of the fetching ahead below does.
inline void fetch(const void* at) {
#if defined(__GNUC__) && defined(__x86_64__)
  asm volatile("prefetcht0 (%0)" : : "r"(at));
#else
  __builtin_prefetch(at);
#endif
}

// Asks for the lines of the bytes [at, at + size) of a record of at most
// three lines: its first line, the next and the one holding its last byte
// (a record seldom starts at a line's start, so even a small one may end
// on a line of its own). Asking twice for a line costs next to nothing.
inline void fetch_record(const void* at, size_t size) {
  const char* p = static_cast<const char*>(at);
  fetch(p);
  fetch(p + 64);
  fetch(p + size - 1);
}

// Asks for what the rules read of a block's text, runs and paragraph
// format, once its record is at hand.
void fetch_members(const doc::Block& block) {
  const doc::Paragraph* para = block.para();
  if (!para) return;
  if (!para->text.empty()) fetch_record(para->text.data(), para->text.size());
  if (!para->runs.empty()) fetch_record(para->runs.data(), para->runs.size() * sizeof(doc::Run));
  // The style and the outline level lie on different lines of a
  // paragraph's format.
  const doc::ParaProps* props = para->props.get();
  fetch(&props->style);
  fetch(&props->outline_level);
}

// The runs of a paragraph whose formats are fetched ahead; a paragraph of
// many runs has the rest of them read as the rules reach them.
constexpr size_t RUNS_AHEAD = 16;

// Asks for what the rules read of the formats of a block's runs and of its
// paragraph style's name, once its runs and paragraph format are at hand.
void fetch_formats(const doc::Block& block) {
  const doc::Paragraph* para = block.para();
  if (!para) return;
  // What the contrast rule reads of a run's format (its character style,
  // size, weight, colour, highlight and shading) lies within the record's
  // first bytes, which may straddle two lines.
  const size_t runs = std::min(para->runs.size(), RUNS_AHEAD);
  for (size_t k = 0; k < runs; ++k) {
    const doc::CharProps* props = para->runs[k].props.get();
    fetch(props);
    fetch(reinterpret_cast<const char*>(&props->shading + 1) - 1);
  }
  if (para->props->style) fetch(&*para->props->style);
}

// The cells of a table hold short lists of their own, which fetching ahead
// along a list does not reach into, and a cell's first paragraph lies at
// the end of a chain of records. So the first blocks of a table's cells
// are looked up together (the lookups overlap, as none waits for another)
// and then asked for a stage at a time, each stage for every cell.
void fetch_cells(const doc::Table& table) {
  constexpr size_t MOST = 64;
  std::array<const doc::Block*, MOST> firsts;
  size_t count = 0;
  for (const doc::Row& row : table.rows) {
    for (const doc::Cell& cell : row.cells) {
      if (count == MOST) break;
      if (!cell.blocks.empty()) firsts[count++] = cell.blocks.front().get();
    }
  }
  for (size_t k = 0; k < count; ++k) fetch_record(firsts[k], sizeof(doc::Block));
  for (size_t k = 0; k < count; ++k) fetch_members(*firsts[k]);
  for (size_t k = 0; k < count; ++k) fetch_formats(*firsts[k]);
}

// Fetches what the rules will read of the blocks a few steps ahead of a
// walk over one list, in three stages: a block's own record; the text,
// runs and paragraph format it points to; what the rules read of the
// formats the runs point to. Each stage reads only what the one before it
// fetched some steps earlier, so the walk itself seldom waits for memory.
// The blocks ahead are found in the list's chunks directly, the next
// chunk's start included.
class Ahead {
 public:
  explicit Ahead(const doc::BlockList& blocks) : m_blocks(blocks) {
    // A short list (a table cell's) is over before fetching could help.
    if (blocks.size() > FORMATS) enter(0);
  }

  // One step of the walk; the steps go through the list in order.
  void step() {
    if (!m_here.blocks) return;
    if (const doc::Block* block = ahead(BLOCKS)) fetch_record(block, sizeof(doc::Block));
    if (const doc::Block* block = ahead(MEMBERS)) fetch_members(*block);
    if (const doc::Block* block = ahead(FORMATS)) fetch_formats(*block);
    if (++m_off == m_here.size) enter(m_chunk + 1);
  }

 private:
  // How far ahead of the walk each stage is.
  static constexpr size_t BLOCKS = 12;
  static constexpr size_t MEMBERS = 6;
  static constexpr size_t FORMATS = 3;

  void enter(size_t chunk) {
    m_chunk = chunk;
    m_off = 0;
    const size_t count = m_blocks.chunk_count();
    m_here = chunk < count ? m_blocks.chunk(chunk) : doc::BlockList::ChunkView{};
    m_next = chunk + 1 < count ? m_blocks.chunk(chunk + 1) : doc::BlockList::ChunkView{};
  }

  // The block `distance` steps ahead, if it lies in this chunk or the next.
  const doc::Block* ahead(size_t distance) const {
    size_t at = m_off + distance;
    if (at < m_here.size) return m_here.blocks[at].get();
    at -= m_here.size;
    return at < m_next.size ? m_next.blocks[at].get() : nullptr;
  }

  const doc::BlockList& m_blocks;
  size_t m_chunk = 0;
  size_t m_off = 0;
  doc::BlockList::ChunkView m_here;
  doc::BlockList::ChunkView m_next;
};

}  // namespace

double contrast_ratio(doc::Rgb a, doc::Rgb b) {
  const double la = luminance(a);
  const double lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

Checker::Checker(const doc::Document& document) : m_doc(document) {}

void Checker::add(json::Value issue) {
  if (m_issues.size() < ISSUES_HELD) m_issues.push_back(std::move(issue));
}

// Only as many as could ever be kept after the paragraphs' issues.
void Checker::add_table(json::Value issue) {
  if (m_table_issues.size() < ISSUES_HELD) m_table_issues.push_back(std::move(issue));
}

void Checker::run() {
  doc::Path path;
  walk(m_doc.body, path, nullptr, 0);
  blank_run(m_blank_run);
  m_blank_run.clear();
  for (json::Value& found : m_table_issues) add(std::move(found));
  m_table_issues.clear();
  if (blank(m_doc.core.title)) {
    json::Value found = issue("tip", "docTitle", "Document has no title");
    found.set("fix", json::Value("file.properties {title}"));
    add(std::move(found));
  }
}

// The body's paragraphs in reading order, cells included, as far down as
// the document's own paragraph walk goes.
void Checker::walk(const doc::BlockList& blocks, doc::Path& path, Around* around, uint32_t depth) {
  if (depth > doc::MAX_WALK_DEPTH) return;
  // Each paragraph's records (the block, its text, runs and formats) lie
  // apart in memory, and in a long document nearly every one is a cache
  // miss. They are fetched in stages a few paragraphs ahead of the rules:
  // the block first, then what it points to, then the formats its runs
  // point to, each stage reading only what an earlier one fetched. Stepping
  // iterators along finds each block without a search of the list's chunks.
  Ahead ahead(blocks);
  auto it = blocks.begin();
  for (size_t i = 0; i < blocks.size(); ++i, ++it) {
    ahead.step();
    path.push(static_cast<uint32_t>(i));
    const doc::Block& block = **it;
    if (const doc::Paragraph* para = block.para()) {
      paragraph(path, *para, around);
    } else if (const doc::Table* t = block.table()) {
      fetch_cells(*t);
      Around inner{t, nullptr, path.size(), false};
      for (size_t r = 0; r < t->rows.size(); ++r) {
        for (size_t c = 0; c < t->rows[r].cells.size(); ++c) {
          inner.cell = &t->rows[r].cells[c];
          path.push(static_cast<uint32_t>(r));
          path.push(static_cast<uint32_t>(c));
          walk(inner.cell->blocks, path, &inner, depth + 1);
          path.pop();
          path.pop();
        }
      }
    }
    path.pop();
  }
}

void Checker::paragraph(const doc::Path& path, const doc::Paragraph& para, Around* around) {
  // Tables are remembered in the order their first paragraph is met.
  if (around && !around->remembered) {
    around->remembered = true;
    doc::Path table_path{std::vector<uint32_t>(path.indices.begin(), path.indices.begin() + around->table_path)};
    table(table_path, *around->table);
  }
  objects(path, para);
  const bool top_blank = path.size() == 1 && blank(para.text);
  if (top_blank && (m_blank_run.empty() || path[0] == m_blank_run.back()[0] + 1)) {
    m_blank_run.push_back(path);
  } else {
    blank_run(m_blank_run);
    m_blank_run.clear();
    if (top_blank) m_blank_run.push_back(path);
  }
  const StyleMemo& memo = memo_of(*para.props);
  heading(path, para, outline_of(*para.props, memo));
  link_text(path, para);
  contrast(path, para, memo, around);
}

const Checker::StyleMemo& Checker::memo_of(const doc::ParaProps& props) {
  if (m_last && m_last->first == props.style) return m_last->second;
  // No style (the default paragraph style) and a style of an empty id
  // (one the style sheet does not have) resolve apart, so they are kept
  // apart.
  std::optional<std::string> key;
  if (props.style) key = *props.style;
  auto it = m_styles.find(key);
  if (it == m_styles.end()) {
    doc::ParaProps bare;
    bare.style = props.style;
    const doc::ResolvedPara resolved = m_doc.styles->resolve_para(bare);
    std::optional<std::string_view> style;
    if (props.style) style = *props.style;
    StyleMemo memo{{resolved.outline_level, resolved.shading},
                   m_doc.styles->resolve_char(style, doc::CharProps{}).color.is_auto()};
    it = m_styles.emplace(std::move(key), memo).first;
  }
  m_last = &*it;
  return it->second;
}

// Layers only override what they set, each field on its own: a paragraph
// that does not set a fact itself has its style's. The two facts are read
// apart, as each lies in its own part of a paragraph's record and only a
// paragraph some run of which is judged for contrast needs its shading.
std::optional<uint8_t> Checker::outline_of(const doc::ParaProps& props, const StyleMemo& memo) {
  if (!props.outline_level) return memo.facts.outline_level;
  return m_doc.styles->resolve_para(props).outline_level;
}

std::optional<doc::Rgb> Checker::shading_of(const doc::ParaProps& props, const StyleMemo& memo) {
  if (!props.shading) return memo.facts.shading;
  return m_doc.styles->resolve_para(props).shading;
}

double Checker::ratio(doc::Rgb text, doc::Rgb background) {
  const uint64_t key = (uint64_t{text.r} << 40) | (uint64_t{text.g} << 32) | (uint64_t{text.b} << 24) |
                       (uint64_t{background.r} << 16) | (uint64_t{background.g} << 8) | background.b;
  // A few slots by the key's hash, a slot holding the last pair that fell
  // in it (keys stored one up, so that no key matches an empty slot).
  RatioSlot& slot = m_ratios[(key * 0x9E3779B97F4A7C15u) >> (64 - RATIO_SLOTS_LOG2)];
  if (slot.key != key + 1) slot = RatioSlot{key + 1, contrast_ratio(text, background)};
  return slot.value;
}

void Checker::objects(const doc::Path& path, const doc::Paragraph& para) {
  // Anchors without objects anchor nothing.
  if (para.objects.empty()) return;
  for (uint64_t off : para.object_offsets()) {
    const auto anchored = para.object_at(off);
    if (!anchored) continue;
    const InlineObject& object = *anchored->first;
    const std::optional<ObjectFacts> facts = object_facts(object);
    if (!facts || object.is_decorative()) continue;
    const auto* shape = object.as<InlineObject::Shape>();
    // An ink drawing is handwriting, not a picture to describe.
    if (shape && shape->freeform && (*shape->freeform)->ink) continue;
    auto place = [&](json::Value found) {
      found.set("where", path_json(path));
      found.set("pos", pos_json(body_pos(path, off)));
      found.set("select", json::Value::object({{"anchor", pos_json(body_pos(path, off))},
                                               {"focus", pos_json(body_pos(path, off + 3))}}));
      found.set("what", json::Value(facts->what));
      add(std::move(found));
    };
    const bool described = !blank(facts->alt) || !blank(facts->placement->alt.title);
    if (!described && !(shape && text_box_with_content(m_doc, *shape))) {
      json::Value found = issue("error", "altText",
                                facts->graphic ? "Chart or diagram has no alternative text" : "Missing alternative text");
      found.set("fix", json::Value("Describe it in the Alt Text pane (object.altText), or mark it decorative"));
      found.set("action", action("Mark as decorative", "object.altText",
                                 json::Value::object({{"decorative", json::Value(true)}})));
      place(std::move(found));
    }
    if (facts->placement->wrap != doc::Wrap::Inline) {
      json::Value found = issue("tip", "floating", "Object isn't in line with text, so its reading order is unclear");
      found.set("fix", json::Value("Place it in line with text (Layout › Wrap Text)"));
      found.set("action",
                action("In Line with Text", "arrange.wrap", json::Value::object({{"wrap", json::Value("inline")}})));
      place(std::move(found));
    }
  }
}

void Checker::blank_run(const std::vector<doc::Path>& run) {
  if (run.size() < 3) return;
  json::Value found = issue("tip", "blankParagraphs", fmt::format("{} empty paragraphs in a row", run.size()));
  found.set("fix", json::Value("Use Space Before/After (Layout › Paragraph) or a page break instead of empty paragraphs"));
  found.set("where", path_json(run.front()));
  found.set("pos", pos_json(body_pos(run.front(), 0)));
  add(std::move(found));
}

void Checker::heading(const doc::Path& path, const doc::Paragraph& para, std::optional<uint8_t> outline_level) {
  if (!outline_level) return;
  // Object anchors are not ASCII, so ASCII text is its own plain text and
  // needs no copy.
  if (is_ascii(para.text) ? blank(para.text) : blank(para.plain_text())) return;
  const uint8_t level = *outline_level;
  if (m_previous_heading && level > *m_previous_heading + 1) {
    json::Value found = issue("warning", "headingOrder",
                              fmt::format("Heading level skipped (Heading {} after Heading {})", level + 1,
                                          *m_previous_heading + 1));
    found.set("fix", json::Value("Use the next heading level down, so the outline has no gaps"));
    found.set("where", path_json(path));
    found.set("pos", pos_json(body_pos(path, 0)));
    add(std::move(found));
  }
  m_previous_heading = level;
}

void Checker::link_text(const doc::Path& path, const doc::Paragraph& para) {
  // ASCII text is searched first, in place, as its runs' links would each
  // be read from their formatting; other text needs its plain text made,
  // which only a paragraph with a link is worth. (Object anchors are not
  // ASCII, so ASCII text is its own plain text.)
  if (is_ascii(para.text)) {
    if (!says_ascii_click_here(para.text) || !linked(para)) return;
  } else if (!linked(para) || !says_click_here(para.plain_text())) {
    return;
  }
  json::Value found = issue("tip", "linkText", "Link text \"click here\" isn't descriptive");
  found.set("where", path_json(path));
  found.set("pos", pos_json(body_pos(path, 0)));
  add(std::move(found));
}

// The fields of the run's own record first, the style names last.
bool Checker::LookKey::matches(std::optional<std::string_view> para, const doc::CharProps& run) const {
  return run.color == color && run.size == size && run.bold == bold && run.highlight == highlight &&
         run.shading == shading && run.style == run_style && para == para_style;
}

// A run's facts come from its lower layers (named by the two styles) with
// its own colour, highlight, shading, size and weight laid over them; no
// other field of its own changes them, so runs equal in those share one
// resolution.
Checker::RunLook Checker::look_of(std::optional<std::string_view> para_style, const doc::CharProps& run) {
  constexpr size_t KEPT = 32;
  // The search starts at the one used last, which the next run mostly
  // looks like; the entries stay where they are.
  const size_t count = m_looks.size();
  for (size_t k = 0, at = m_look_last; k < count; ++k, at = at + 1 == count ? 0 : at + 1) {
    if (!m_looks[at].first.matches(para_style, run)) continue;
    m_look_last = at;
    return m_looks[at].second;
  }
  const doc::ResolvedChar chr = m_cache.chr(*m_doc.styles, para_style, {}, run);
  RunLook look{chr.color.rgb(), chr.highlight ? chr.highlight : chr.shading, chr.size, chr.bold};
  LookKey key{para_style ? std::optional<std::string>(*para_style) : std::nullopt,
              run.style,
              run.color,
              run.highlight,
              run.shading,
              run.size,
              run.bold};
  if (count < KEPT) {
    m_looks.emplace_back(std::move(key), look);
    m_look_last = count;
  } else {
    // Full: the entries are replaced in turn.
    m_looks[m_look_next] = {std::move(key), look};
    m_look_last = m_look_next;
    m_look_next = (m_look_next + 1) % KEPT;
  }
  return look;
}

void Checker::contrast(const doc::Path& path, const doc::Paragraph& para, const StyleMemo& memo,
                       const Around* around) {
  std::optional<std::string_view> style;
  if (para.props->style) style = *para.props->style;
  // What lies behind the text: the innermost cell's shading, else its
  // table's, else the page colour, else white; the paragraph's own shading
  // over that. Worked out for the first run judged, as most paragraphs
  // have none.
  std::optional<doc::Rgb> background;
  auto background_of = [&] {
    if (background) return *background;
    std::optional<doc::Rgb> behind;
    if (around) behind = around->cell->props.shading ? around->cell->props.shading : around->table->props.shading;
    if (!behind) behind = m_doc.settings.page_color;
    const std::optional<doc::Rgb> shading = shading_of(*para.props, memo);
    background = shading ? *shading : behind.value_or(WHITE);
    return *background;
  };
  // Runs cover the text in order by their lengths (clamped to the text).
  // The first run that is visible, not blank and too faint is reported; of
  // those tests the ones reading only the run's colour and size come
  // first, so that the rest of its format and its text are read only for a
  // run that fails them.
  const std::string_view all(para.text);
  uint64_t start = 0;
  for (const doc::Run& run : para.runs) {
    const uint64_t from = std::min<uint64_t>(start, all.size());
    const uint64_t to = std::min<uint64_t>(from + std::min<uint64_t>(run.len, all.size()), all.size());
    start = run.len > UINT64_MAX - start ? UINT64_MAX : start + run.len;
    const doc::CharProps& own = *run.props;
    // A run that sets no colour of its own keeps its paragraph style's.
    if (!own.color && !own.style && memo.automatic) continue;
    const RunLook look = look_of(style, own);
    if (!look.colour) continue;
    const doc::Rgb back = look.back ? *look.back : background_of();
    const double r = ratio(*look.colour, back);
    const double needed = look.size >= 18 || (look.bold && look.size >= 14) ? 3.0 : 4.5;
    if (r >= needed) continue;
    if (own.hidden == true) continue;
    if (blank(all.substr(from, to - from))) continue;
    json::Value found = issue(r < 3.0 ? "warning" : "tip", "contrast",
                              fmt::format("Text is hard to read: contrast {:.1f}:1, {}:1 needed", r, needed));
    found.set("fix", json::Value("Use a darker or lighter text colour, or change the shading behind it"));
    found.set("where", path_json(path));
    found.set("pos", pos_json(body_pos(path, 0)));
    add(std::move(found));
    return;
  }
}

void Checker::table(const doc::Path& path, const doc::Table& t) {
  auto at_cell = [&](json::Value found, uint32_t row, uint32_t cell) {
    doc::Path first = path;
    first.push(row);
    first.push(cell);
    first.push(0);
    found.set("where", path_json(path));
    found.set("pos", pos_json(body_pos(first, 0)));
    add_table(std::move(found));
  };
  const bool described = (t.props.caption && !blank(*t.props.caption)) ||
                         (t.props.description && !blank(*t.props.description));
  if (!described) {
    json::Value found = issue("warning", "tableAltText", "Table has no alternative text");
    found.set("fix", json::Value("Give it a title or description (table.altText)"));
    at_cell(std::move(found), 0, 0);
  }
  if (t.rows.size() >= 2 && !t.rows[0].props.header) {
    json::Value found = issue("warning", "tableHeader", "Table has no header row");
    found.set("fix", json::Value("Repeat the first row as a header row (table.repeatHeader)"));
    found.set("action", action("Repeat Header Rows", "table.repeatHeader",
                               json::Value::object({{"value", json::Value(true)}})));
    at_cell(std::move(found), 0, 0);
  }
  std::vector<std::vector<bool>> blanks(t.rows.size());
  bool all_blank = true;
  size_t widest = 0;
  bool merged = false;
  for (size_t r = 0; r < t.rows.size(); ++r) {
    const doc::Row& row = t.rows[r];
    widest = std::max(widest, row.cells.size());
    for (const doc::Cell& cell : row.cells) {
      const bool b = cell_blank(cell);
      blanks[r].push_back(b);
      all_blank = all_blank && b;
      merged = merged || cell.span() > 1 || cell.props.vmerge != doc::VMerge::None;
    }
  }
  if (!all_blank && t.rows.size() != 1) {
    for (size_t r = 0; r < blanks.size(); ++r) {
      if (blanks[r].empty() || !std::all_of(blanks[r].begin(), blanks[r].end(), [](bool b) { return b; })) continue;
      json::Value found = issue("warning", "blankRow", fmt::format("Row {} of a table is empty: it looks like spacing", r + 1));
      found.set("fix", json::Value("Delete the row and use cell margins or spacing instead"));
      at_cell(std::move(found), static_cast<uint32_t>(r), 0);
    }
    if (widest >= 2) {
      const size_t columns = std::min<size_t>(widest, 63);
      for (size_t c = 0; c < columns; ++c) {
        bool empty = true;
        for (const std::vector<bool>& row : blanks) {
          if (c < row.size() && !row[c]) empty = false;
        }
        if (!empty) continue;
        json::Value found =
            issue("warning", "blankColumn", fmt::format("Column {} of a table is empty: it looks like spacing", c + 1));
        found.set("fix", json::Value("Delete the column and use cell margins instead"));
        at_cell(std::move(found), 0, static_cast<uint32_t>(c));
      }
    }
  }
  if (merged) {
    json::Value found = issue("tip", "mergedCells", "Table has merged cells, which screen readers can lose track of");
    found.set("fix", json::Value("Split the merged cells (Table Layout › Merge)"));
    at_cell(std::move(found), 0, 0);
  }
}

std::vector<json::Value> check(const doc::Document& document) {
  Checker checker(document);
  checker.run();
  std::vector<json::Value>& issues = checker.issues();
  std::stable_sort(issues.begin(), issues.end(),
                   [](const json::Value& a, const json::Value& b) { return rank(a) < rank(b); });
  if (issues.size() > ISSUES_RETURNED) issues.resize(ISSUES_RETURNED);
  return std::move(issues);
}

}  // namespace brivel::engine::cmd::accessibility

namespace brivel::engine::cmd::tools {

CmdResult<json::Value> accessibility(Session& session, const json::Value&) {
  std::vector<json::Value> issues = accessibility::check(session.doc);
  const bool ok = issues.empty();
  json::Value list = json::Value::array();
  for (json::Value& found : issues) list.push(std::move(found));
  return json::Value::object({{"issues", std::move(list)}, {"ok", json::Value(ok)}});
}

}  // namespace brivel::engine::cmd::tools
