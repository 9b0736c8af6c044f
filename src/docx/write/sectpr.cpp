// Section properties: a section's page setup as w:sectPr, with the header
// and footer references that name the header and footer parts.

#include "docx/write/parts.h"
#include "docx/write/rels.h"
#include "docx/write/story.h"

#include "doc/document/document.h"
#include "docx/uris.h"
#include "docx/xml/writer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

namespace brivel::docx::write {

namespace {

constexpr uint32_t MAX_COLUMNS = 45;
constexpr uint32_t MAX_COUNT_BY = 100;
// Caps both the start of line numbering and the start of note numbering.
constexpr uint32_t MAX_NUMBER = 32767;
constexpr int32_t MAX_CHAR_SPACE = 6488064;

std::string num(uint64_t v) { return std::to_string(v); }

// Writes up to three references, and gives a header or footer part its file name the first time a
// section uses it. Names are kept in wr.hf_parts, so later sections with the same part refer to
// the same file.
void references(Writer& wr, W& w, const doc::HeaderSet& set, bool footer_slots, PartRels& rels) {
  const std::array<std::pair<const std::optional<uint32_t>*, std::string_view>, 3> slots = {{
      {&set.default_, "default"},
      {&set.first, "first"},
      {&set.even, "even"},
  }};
  for (const auto& [slot, type] : slots) {
    if (!*slot) continue;
    const uint32_t id = **slot;
    // An id that is not in the document, or that belongs to another kind of part, is skipped
    // without a reference. A header part in a footer slot is accepted, because the slot and not
    // the part's kind decides how it is written.
    const auto part = wr.doc.parts.find(id);
    if (part == wr.doc.parts.end()) continue;
    if (part->second.kind != doc::PartKind::Header && part->second.kind != doc::PartKind::Footer) continue;
    // The key is the part together with the slot's kind: one part used both as header and as
    // footer gets two entries and two files.
    const auto known = std::find_if(wr.hf_parts.begin(), wr.hf_parts.end(), [&](const Writer::HfPart& e) {
      return e.part == id && e.footer == footer_slots;
    });
    std::string name;
    if (known != wr.hf_parts.end()) {
      name = known->name;
    } else {
      // Numbers run separately for each kind. With header1, footer1 and header2 already listed,
      // the next header is header3 and the next footer is footer2. This relies on entries being
      // only appended; removing one would let a number be given twice.
      const auto same_kind = std::count_if(wr.hf_parts.begin(), wr.hf_parts.end(),
                                           [&](const Writer::HfPart& e) { return e.footer == footer_slots; });
      name = std::string(footer_slots ? "footer" : "header") + num(static_cast<uint64_t>(same_kind) + 1) + ".xml";
      wr.hf_parts.push_back({name, id, footer_slots});
    }
    // Known parts need this too, since the reference points to the part through a relationship id
    // and not through its name.
    const std::string rid = rels.add(footer_slots ? uri::REL_FOOTER : uri::REL_HEADER, name, false);
    w.empty(footer_slots ? "w:footerReference" : "w:headerReference", {{"w:type", type}, {"r:id", rid}});
  }
}

void line_numbers(W& w, const doc::LineNumbering& ln) {
  static constexpr std::array<std::string_view, 3> RESTART = {"newPage", "newSection", "continuous"};
  const std::string count_by = num(std::clamp<uint32_t>(ln.count_by, 1, MAX_COUNT_BY));
  // The model's start is one higher than the written value, so 1 becomes 0 and 5 becomes 4. Zero
  // is handled apart because subtracting from an unsigned zero would wrap around to a huge number.
  const std::string start = num(std::min<uint32_t>(ln.start == 0 ? 0 : ln.start - 1, MAX_NUMBER));
  std::vector<xml::AttrPair> attrs = {{"w:countBy", count_by},
                                      {"w:start", start},
                                      {"w:restart", RESTART[static_cast<size_t>(ln.restart)]}};
  std::string distance;
  if (ln.distance > 0) {  // false for NaN as well
    // An infinite distance is brought down to the limit here, and 12 points come out as 240. For
    // zero, negative or NaN the attribute is left out.
    distance = twips(std::min<double>(ln.distance, 14400), 0, 14400);
    attrs.emplace_back("w:distance", distance);
  }
  w.empty("w:lnNumType", attrs);
}

void columns(W& w, const doc::Columns& c) {
  const uint32_t n = std::clamp<uint32_t>(c.count, 1, MAX_COLUMNS);
  const std::string space = twips(c.space, 0, 14400);
  const std::string count = num(n);
  // Widths count only when there is exactly one for each column after clamping. A count of 3 with
  // two widths, or 50 widths with the count cut to 45, falls back to equal columns.
  const bool explicit_widths = !c.widths.empty() && c.widths.size() == n;
  std::vector<xml::AttrPair> attrs = {{"w:space", space}, {"w:num", count}};
  if (c.separator) attrs.emplace_back("w:sep", "1");
  if (!explicit_widths) {
    w.empty("w:cols", attrs);
    return;
  }
  // Equal width is the default, so it must be switched off for the widths of the single columns to
  // apply.
  attrs.emplace_back("w:equalWidth", "0");
  w.open("w:cols", attrs);
  for (const auto& [width, after] : c.widths)
    w.empty("w:col", {{"w:w", twips(width, 0, 14400)}, {"w:space", twips(after, 0, 14400)}});
  w.close("w:cols");
}

void doc_grid(W& w, const doc::DocGrid& g) {
  std::vector<xml::AttrPair> attrs;
  if (g.type != doc::DocGridType::Default) attrs.emplace_back("w:type", doc::DOC_GRID_TYPE_NAMES[static_cast<size_t>(g.type)]);
  // Handled before twips(), which would turn NaN into 0 and infinity into the upper limit. The
  // fallback 360 is 18 points, and finite values are held between 1 and 1584 points.
  const std::string pitch = std::isfinite(g.line_pitch) ? twips(g.line_pitch, 1, 1584) : std::string("360");
  attrs.emplace_back("w:linePitch", pitch);
  const std::string space = std::to_string(std::clamp(g.char_space, -MAX_CHAR_SPACE, MAX_CHAR_SPACE));
  if (g.char_space != 0) attrs.emplace_back("w:charSpace", space);
  w.empty("w:docGrid", attrs);
}

}  // namespace

// The references come first, as the schema demands. A tracked change holds the old properties in a
// nested w:sectPr made by the same body function but without references, which the schema does not
// allow there. When fmt_change is set, its `old` must be set as well, since it is dereferenced
// unchecked.
void Writer::sectpr(W& w, const doc::SectionProps& section, PartRels& rels) {
  w.open("w:sectPr");
  references(*this, w, section.headers, false, rels);
  references(*this, w, section.footers, true, rels);
  story::sectpr_body(w, section);
  if (section.fmt_change) {
    props::open_change(w, "w:sectPrChange", change_attrs(section.fmt_change->rev));
    w.open("w:sectPr");
    story::sectpr_body(w, *section.fmt_change->old);
    w.close("w:sectPr");
    w.close("w:sectPrChange");
  }
  w.close("w:sectPr");
}

namespace story {

// The schema fixes the order of these children, so a new property has to go in at its place in the
// sequence and not at the end.
void sectpr_body(W& w, const doc::SectionProps& s) {
  if (!s.footnote_pr.is_empty()) {
    w.open("w:footnotePr");
    note_pr_inner(w, s.footnote_pr);
    w.close("w:footnotePr");
  }
  if (!s.endnote_pr.is_empty()) {
    w.open("w:endnotePr");
    note_pr_inner(w, s.endnote_pr);
    w.close("w:endnotePr");
  }
  w.val("w:type", doc::SECTION_START_NAMES[static_cast<size_t>(s.start)]);

  // A Letter page of 612 by 792 points gives 12240 by 15840.
  const std::string page_w = twips(s.page_w, 36, 14400);
  const std::string page_h = twips(s.page_h, 36, 14400);
  std::vector<xml::AttrPair> size = {{"w:w", page_w}, {"w:h", page_h}};
  // Only marks the orientation. Width and height are written as they stand, so a landscape section
  // must already hold the larger one as its width.
  if (s.landscape) size.emplace_back("w:orient", "landscape");
  w.empty("w:pgSz", size);

  // Only top and bottom may go below zero: in WordprocessingML a negative value fixes where the
  // text begins or ends, however tall the header or footer is.
  const std::string top = twips(s.margin_top, -14400, 14400);
  const std::string right = twips(s.margin_right, 0, 14400);
  const std::string bottom = twips(s.margin_bottom, -14400, 14400);
  const std::string left = twips(s.margin_left, 0, 14400);
  const std::string header = twips(s.header, 0, 14400);
  const std::string footer = twips(s.footer, 0, 14400);
  const std::string gutter = twips(s.gutter, 0, 14400);
  w.empty("w:pgMar", {{"w:top", top},
                      {"w:right", right},
                      {"w:bottom", bottom},
                      {"w:left", left},
                      {"w:header", header},
                      {"w:footer", footer},
                      {"w:gutter", gutter}});

  if (s.page_borders) {
    // Page borders have no between or inside edges.
    doc::Borders sides = *s.page_borders;
    // `sides` is a copy, so clearing edges here leaves the section's own borders untouched.
    sides.between.reset();
    sides.inside_v.reset();
    // Unset, the borders are measured from the text, as before these were
    // kept.
    props::ChangeAttrs placement;
    if (s.page_border_z_order)
      placement.emplace_back("w:zOrder", doc::PAGE_BORDER_Z_ORDER_NAMES[static_cast<size_t>(*s.page_border_z_order)]);
    if (s.page_border_display)
      placement.emplace_back("w:display", doc::PAGE_BORDER_DISPLAY_NAMES[static_cast<size_t>(*s.page_border_display)]);
    placement.emplace_back("w:offsetFrom",
                           doc::PAGE_BORDER_OFFSET_NAMES[static_cast<size_t>(
                               s.page_border_offset.value_or(doc::PageBorderOffset::Text))]);
    props::borders(w, "w:pgBorders", sides, std::nullopt, placement);
  }
  if (s.line_numbers) line_numbers(w, *s.line_numbers);
  // Decimal numbering without a start of its own is the default and needs no element. The start is
  // optional, not a plain number, so an explicit start of 0 is still written.
  if (s.page_num_start || s.page_num_format != doc::NumFormat::Decimal) {
    std::vector<xml::AttrPair> attrs = {{"w:fmt", doc::ooxml(s.page_num_format)}};
    const std::string start = s.page_num_start ? num(*s.page_num_start) : std::string();
    if (s.page_num_start) attrs.emplace_back("w:start", start);
    w.empty("w:pgNumType", attrs);
  }
  columns(w, s.columns);
  // Other alignments write nothing and leave the reader's default, top. The text direction below
  // works in the same way.
  if (s.valign == doc::VAlign::Center) w.val("w:vAlign", "center");
  if (s.valign == doc::VAlign::Bottom) w.val("w:vAlign", "bottom");
  if (s.title_page) w.empty("w:titlePg");
  if (s.text_direction == doc::TextDirection::Down) w.val("w:textDirection", "tbRl");
  if (s.text_direction == doc::TextDirection::Up) w.val("w:textDirection", "btLr");
  if (s.rtl) w.empty("w:bidi");
  if (s.doc_grid) doc_grid(w, *s.doc_grid);
}

// Writes only the children; the caller opens and closes the wrapper. Sections and the document
// settings both use it. Each unset option is left out, and a start of 0 is raised to 1.
void note_pr_inner(W& w, const doc::NoteProps& options) {
  if (options.pos) w.val("w:pos", doc::NOTE_POS_NAMES[static_cast<size_t>(*options.pos)]);
  if (options.num_fmt) w.val("w:numFmt", doc::ooxml(*options.num_fmt));
  if (options.num_start) w.val("w:numStart", num(std::clamp<uint32_t>(*options.num_start, 1, MAX_NUMBER)));
  if (options.num_restart) w.val("w:numRestart", doc::NOTE_RESTART_NAMES[static_cast<size_t>(*options.num_restart)]);
}

}  // namespace story

}  // namespace brivel::docx::write
