// Sections: the page setup of a `w:sectPr` and the header and footer parts
// it names, each distinct part made into a story once.

#include "docx/read/sections.h"

#include "docx/read/reader.h"
#include "docx/units.h"
#include "docx/xml/parse.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace brivel::docx::read {

namespace {

// Reads one `w:sectPr` into page setup and a list of header and footer references, then ties those
// references to story parts. `props::sectpr` walks the children in document order and uses the
// helpers here; it touches no reader state, so it also serves the old properties inside a tracked
// change. `Reader::read_section` resolves each reference through the relationships, reuses an id
// from `story_parts` or adds a part, and has `read_story_part` fill it. A part's blocks may lead
// to further sections, so the two can recurse; the early entry in `story_parts` and
// `story_part_depth` bound that.
constexpr uint32_t MAX_COLUMNS = 45;
constexpr float MIN_PAGE_SIDE = 36;
constexpr float MAX_LINE_PITCH = 1584;
constexpr float DEFAULT_LINE_PITCH = 18;
constexpr int64_t MAX_CHAR_SPACE = 6'488'064;

bool off_text(std::string_view v) { return v == "0" || v == "off" || v == "false"; }

// An absent attribute and one that is not a number both give nullopt, so callers keep their
// default in either case.
std::optional<int64_t> int_attr(const El& el, std::string_view name) {
  const auto v = el.attr(name);
  return v ? units::int_of(*v) : std::nullopt;
}

void page_size(const El& el, doc::SectionProps& s) {
  // A side below the minimum is ignored, not raised to it: the earlier value stays.
  if (const auto w = units::tw(el, "w:w"); w && *w >= MIN_PAGE_SIDE) s.page_w = *w;
  if (const auto h = units::tw(el, "w:h"); h && *h >= MIN_PAGE_SIDE) s.page_h = *h;
  // An explicit orientation wins even if the sides disagree. Without one the sides just read
  // decide: 842 by 595 is landscape, a square page is not.
  if (const auto orient = el.attr("w:orient")) s.landscape = *orient == "landscape";
  else s.landscape = s.page_w > s.page_h;
}

void page_margins(const El& el, doc::SectionProps& s) {
  const std::pair<std::string_view, float*> fields[] = {
      {"w:top", &s.margin_top},   {"w:bottom", &s.margin_bottom}, {"w:left", &s.margin_left},
      {"w:right", &s.margin_right}, {"w:header", &s.header},       {"w:footer", &s.footer},
      {"w:gutter", &s.gutter},
  };
  for (const auto& [name, field] : fields) {
    // Starting from the present value means an absent attribute still goes through the cap below.
    // A negative margin loses its sign, so -72 is stored as 72.
    float v = *field;
    if (const auto read = units::tw(el, name)) v = std::fabs(*read);
    // The page as it stands now: a page size given after the margins does
    // not cap them again.
    *field = std::min(v, std::max(s.page_w, s.page_h));
  }
}

doc::Columns columns(const El& el) {
  doc::Columns c;
  if (const auto num = int_attr(el, "w:num")) {
    // Zero and negative counts become one column and large ones are capped: -3 gives 1, 60 gives
    // 45.
    const int64_t n = std::max<int64_t>(*num, 0);
    c.count = static_cast<uint32_t>(std::clamp<int64_t>(n == 0 ? 1 : n, 1, MAX_COLUMNS));
  }
  if (const auto space = units::tw(el, "w:space")) c.space = std::max(*space, 0.0f);
  if (const auto sep = el.attr("w:sep")) c.separator = !off_text(*sep);
  // The `w:col` list counts only when equal widths are switched off outright; with the attribute
  // absent the list is ignored.
  if (const auto equal = el.attr("w:equalWidth"); equal && off_text(*equal)) {
    for (const El& col : el.children("w:col")) {
      if (c.widths.size() == MAX_COLUMNS) break;
      const auto width = units::tw(col, "w:w"), space = units::tw(col, "w:space");
      c.widths.emplace_back(std::max(width.value_or(0), 0.0f), std::max(space.value_or(0), 0.0f));
    }
    // The widths read overrule `w:num`: a count of 2 with three `w:col` children gives 3. With no
    // `w:col` at all the earlier count stands.
    if (!c.widths.empty()) c.count = static_cast<uint32_t>(c.widths.size());
  }
  return c;
}

doc::LineNumbering line_numbers(const El& el) {
  doc::LineNumbering l;
  if (const auto by = int_attr(el, "w:countBy")) l.count_by = static_cast<uint32_t>(std::clamp<int64_t>(*by, 1, 100));
  // The model's start is one above the attribute's: 0 becomes 1. Clamping comes before the
  // addition, so the largest result is 32768.
  if (const auto start = int_attr(el, "w:start"))
    l.start = static_cast<uint32_t>(std::clamp<int64_t>(*start, 0, 32767) + 1);
  if (const auto distance = units::tw(el, "w:distance")) l.distance = std::max(*distance, 0.0f);
  const auto restart = el.attr("w:restart");
  // An absent attribute equals neither name, so it leaves the default restart, as an unknown word
  // does.
  if (restart == std::optional<std::string_view>("newSection")) l.restart = doc::LineNumberRestart::Section;
  else if (restart == std::optional<std::string_view>("continuous")) l.restart = doc::LineNumberRestart::Continuous;
  return l;
}

doc::DocGrid doc_grid(const El& el) {
  doc::DocGrid g;
  if (const auto type = el.attr("w:type")) g.type = doc::doc_grid_type_from_ooxml(*type).value_or(doc::DocGridType::Default);
  const auto pitch = units::tw(el, "w:linePitch");
  // An absent, infinite, zero or negative pitch falls back to the default, while one that is
  // merely too large is capped: 0 gives 18, 2000 gives 1584.
  g.line_pitch = pitch && std::isfinite(*pitch) && *pitch > 0 ? std::min(*pitch, MAX_LINE_PITCH) : DEFAULT_LINE_PITCH;
  if (const auto space = int_attr(el, "w:charSpace"))
    g.char_space = static_cast<int32_t>(std::clamp<int64_t>(*space, -MAX_CHAR_SPACE, MAX_CHAR_SPACE));
  return g;
}

doc::SectionStart section_start(std::string_view v) {
  if (v == "continuous") return doc::SectionStart::Continuous;
  if (v == "evenPage") return doc::SectionStart::EvenPage;
  if (v == "oddPage") return doc::SectionStart::OddPage;
  if (v == "nextColumn") return doc::SectionStart::NextColumn;
  return doc::SectionStart::NextPage;
}

// Where the page borders stand: what they are measured from, on which
// pages, in front of or behind the text. A value not named is left unset.
void page_border_placement(const El& el, doc::SectionProps& s) {
  // The position of a name in its array is cast to the enum value, so each array must keep the
  // order of its enum. An unknown name leaves the value unset, like an absent one.
  const auto pick = [](std::optional<std::string_view> value, const auto& names, auto& out) {
    out.reset();
    if (!value) return;
    for (size_t i = 0; i < names.size(); ++i)
      if (names[i] == *value) out = static_cast<typename std::remove_reference_t<decltype(out)>::value_type>(i);
  };
  pick(el.attr("w:offsetFrom"), doc::PAGE_BORDER_OFFSET_NAMES, s.page_border_offset);
  pick(el.attr("w:display"), doc::PAGE_BORDER_DISPLAY_NAMES, s.page_border_display);
  pick(el.attr("w:zOrder"), doc::PAGE_BORDER_Z_ORDER_NAMES, s.page_border_z_order);
}

}  // namespace

std::pair<doc::SectionProps, std::vector<HfRef>> props::sectpr(const El& el) {
  doc::SectionProps s;
  std::vector<HfRef> refs;
  for (const El& c : el.els()) {
    const std::string_view n = c.name;
    if (n == "w:type") s.start = section_start(c.attr("w:val").value_or(""));
    else if (n == "w:pgSz") page_size(c, s);
    else if (n == "w:pgMar") page_margins(c, s);
    else if (n == "w:cols") s.columns = columns(c);
    else if (n == "w:headerReference" || n == "w:footerReference") {
      // A reference without an id could not be resolved later, so it is dropped here.
      if (const auto rid = c.attr("r:id"))
        refs.push_back(HfRef{std::string(c.attr("w:type").value_or("default")), std::string(*rid),
                             n == "w:footerReference"});
    } else if (n == "w:titlePg") s.title_page = units::on_off(c);
    else if (n == "w:pgNumType") {
      // A later `w:pgNumType` without a start clears an earlier start, but an earlier format stays
      // unless a new one is given.
      s.page_num_start.reset();
      if (const auto start = int_attr(c, "w:start"))
        s.page_num_start = static_cast<uint32_t>(
            std::clamp<int64_t>(*start, 0, std::numeric_limits<uint32_t>::max()));
      if (const auto fmt = c.attr("w:fmt")) s.page_num_format = doc::num_format_from_ooxml(*fmt);
    } else if (n == "w:lnNumType") s.line_numbers = line_numbers(c);
    else if (n == "w:pgBorders") {
      s.page_borders = props::borders(c);
      page_border_placement(c, s);
    }
    else if (n == "w:vAlign") {
      // "both" is stored as centred; an absent or unknown value means top.
      const auto v = c.attr("w:val").value_or("");
      s.valign = v == "center" || v == "both" ? doc::VAlign::Center
                 : v == "bottom"              ? doc::VAlign::Bottom
                                              : doc::VAlign::Top;
    } else if (n == "w:bidi") s.rtl = units::on_off(c);
    else if (n == "w:textDirection") s.text_direction = doc::text_direction_from_ooxml(c.attr("w:val").value_or(""));
    else if (n == "w:docGrid") s.doc_grid = doc_grid(c);
    else if (n == "w:footnotePr") s.footnote_pr = props::note_pr(c, true);
    else if (n == "w:endnotePr") s.endnote_pr = props::note_pr(c, true);
  }
  return {std::move(s), std::move(refs)};
}

doc::SectionProps Reader::read_section(const El& el, const Rels& rels) {
  auto [s, refs] = props::sectpr(el);
  // Only the old page setup is kept; the references beside it are dropped, so a tracked change
  // adds no header parts. A change without an inner `w:sectPr` records a default section as the
  // old state.
  if (const El* change = el.child("w:sectPrChange")) {
    doc::SectionProps old;
    if (const El* before = change->child("w:sectPr")) old = props::sectpr(*before).first;
    s.fmt_change = doc::PropChange<doc::SectionProps>{
        revision_named(doc::RevisionKind::Format, *change, std::nullopt), Box<doc::SectionProps>(std::move(old))};
  }
  for (const HfRef& ref : refs) {
    const Rel* rel = rels.by_id(ref.rid);
    // An unknown or external target leaves its slot in the header set unset.
    if (!rel || rel->external) continue;
    const std::string& name = rel->target;
    uint32_t id = 0;
    // Sections that name the same part share one id, and its content is read once.
    if (const auto known = story_parts.find(name); known != story_parts.end()) {
      id = known->second;
    } else {
      // Skips this reference only: a later one may name a part already known, which needs no new
      // room.
      if (!story_room(ref.footer ? "footers" : "headers")) continue;
      const auto made = doc.add_part(ref.footer ? doc::PartKind::Footer : doc::PartKind::Header, {});
      if (!made) continue;
      id = *made;
      // Entered before the part is read, so a part that names itself (or a
      // part that names it back) is not read again.
      story_parts.emplace(name, id);
      read_story_part(id, name);
    }
    // Any kind other than "first" and "even" lands in the default slot, and when two references
    // share a slot the later one wins.
    doc::HeaderSet& set = ref.footer ? s.footers : s.headers;
    if (ref.kind == "first") set.first = id;
    else if (ref.kind == "even") set.even = id;
    else set.default_ = id;
  }
  return std::move(s);
}

void Reader::read_story_part(uint32_t id, const std::string& name) {
  // A header may hold a section break naming another header, and so on:
  // past this nesting the part keeps its one empty paragraph, so a chain of
  // parts cannot exhaust the stack.
  if (story_part_depth >= MAX_STORY_PART_NESTING) return;
  const std::string_view lost = doc.parts.at(id).kind == doc::PartKind::Footer ? "footer not read" : "header not read";
  const auto bytes = pkg().get(name);
  if (!bytes) {
    // A part that is simply missing is passed over silently; only recorded damage is reported.
    if (const auto damage = pkg().damage(name)) unreadable_part(name, *damage, lost);
    return;
  }
  xml::Leniency noted;
  const auto root = xml::parse_noting(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()), noted);
  if (!root) {
    unreadable_part(name, root.error(), lost);
    return;
  }
  say_read_past(name, noted, doc.parts.at(id).kind == doc::PartKind::Footer ? "footer" : "header");
  const ReadingPart reading(*this, noted.undeclared_attributes);
  // Relationship ids are local to a part, so the blocks need this part's own table and not the one
  // `read_section` was given.
  const Rels part_rels = rels_of(name);
  ++story_part_depth;
  StoryCtx ctx;
  doc::BlockList blocks;
  read_blocks(ctx, *root, part_rels, blocks, 0);
  // Both calls may still add to `blocks`, so they come before the charge and the move.
  flush_pending(ctx, blocks);
  close_fields(ctx, blocks);
  --story_part_depth;
  charge_story(blocks);
  if (blocks.empty()) return;
  // Looked up again by id, as reading the blocks can add parts to the same container.
  if (doc.parts.contains(id)) doc.parts.mut().at(id).blocks = std::move(blocks);
}

}  // namespace brivel::docx::read
