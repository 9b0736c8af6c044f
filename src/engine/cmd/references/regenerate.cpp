// Regenerating the entries of the table of contents.

#include "engine/cmd/references/references.h"

#include "base/ascii.h"
#include "base/try.h"
#include "doc/document/document.h"
#include "engine/cmd/builtin_styles.h"
#include "engine/cmd/field_code.h"
#include "engine/cmd/references/support.h"
#include "engine/cmd/sections.h"
#include "engine/page_layout.h"
#include "engine/session.h"
#include "layout/page/placed.h"

#include <algorithm>
#include <fmt/format.h>

namespace brivel::engine::cmd::references {
namespace {

// Also the fallback when a level switch has no argument or an unreadable one.
constexpr LevelRange ALL_LEVELS{1, 9};
// Outline levels are stored from zero: 0 to 8 stand for table levels 1 to 9, and 9 marks a
// paragraph as body text.
constexpr uint8_t BODY_TEXT = 9;
constexpr std::string_view TOC_PREFIX = "_Toc";

// One line of the table before it is written. The block is a body index counted while no entry
// paragraphs are present, the offset is the byte position whose page is looked up, and the level
// is zero-based, so level 0 is styled "TOC1". The link stays empty unless place_bookmarks fills it
// with "#" and a bookmark name.
struct TocEntry {
  uint32_t block = 0;
  std::string text;
  uint64_t offset = 0;
  uint8_t level = 0;
  std::optional<std::string> link;
};

struct StylePair {
  std::string name;
  uint8_t level = 1;
};

// What the instruction asks for.
struct TocSwitches {
  std::optional<LevelRange> headings;  // \o
  bool outline = false;                // \u
  std::vector<StylePair> styles;       // \t
  // Three states matter: no value means TC fields are not gathered, an empty string accepts every
  // identifier, and other text must match.
  std::optional<std::string> tc_id;    // \f (empty: any identifier)
  LevelRange tc_levels = ALL_LEVELS;   // \l
  bool links = false;                  // \h
  std::optional<LevelRange> no_pages;  // \n
  std::string separator = "\t";        // \p
};

LevelRange range_or_all(const FieldCode& code, char32_t letter) {
  const auto argument = code.arg(letter);
  if (!argument) return ALL_LEVELS;
  return level_range(*argument).value_or(ALL_LEVELS);
}

// Reads a flat list of alternating names and levels: "Title,1;Sub,2" gives Title at 1 and Sub at
// 2.
std::vector<StylePair> style_pairs(std::string_view text) {
  std::vector<std::string_view> pieces;
  size_t start = 0;
  // Runs one step past the last character so that the final piece, which has no separator after
  // it, is stored too.
  for (size_t k = 0; k <= text.size(); ++k) {
    if (k == text.size() || text[k] == ',' || text[k] == ';') {
      pieces.push_back(trim_field_space(text.substr(start, k - start)));
      start = k + 1;
    }
  }
  std::vector<StylePair> pairs;
  // Going by twos keeps names and levels aligned even when a pair is skipped for an unreadable
  // level. A last name without a level is dropped, and levels are clamped, so 0 becomes 1 and 12
  // becomes 9.
  for (size_t k = 0; k + 1 < pieces.size(); k += 2) {
    const auto level = read_u8(pieces[k + 1]);
    if (!level) continue;
    pairs.push_back({std::string(pieces[k]), static_cast<uint8_t>(std::clamp<uint8_t>(*level, 1, 9))});
  }
  return pairs;
}

TocSwitches read_switches(const FieldCode& code) {
  TocSwitches s;
  if (code.has('o')) s.headings = range_or_all(code, 'o');
  s.outline = code.has('u');
  if (const auto pairs = code.arg('t')) s.styles = style_pairs(*pairs);
  // Upper-cased here and again in gather_tc_fields, so identifiers compare without regard to case.
  // A bare switch gives the empty string.
  if (code.has('f')) s.tc_id = ascii_upper(code.arg('f').value_or(""));
  if (code.has('l')) s.tc_levels = range_or_all(code, 'l');
  s.links = code.has('h');
  if (code.has('n')) s.no_pages = range_or_all(code, 'n');
  if (code.has('p')) s.separator = code.arg('p').value_or("");
  return s;
}

// Each form feed is one byte, so the count is also the byte offset of the first character after
// the breaks. Entries take their page from there, because the heading's words stand after the
// break.
size_t leading_breaks(std::string_view text) {
  size_t n = 0;
  while (n < text.size() && text[n] == '\f') ++n;
  return n;
}

// Keeps an entry on one line. Breaks and tabs become spaces rather than vanishing, so words don't
// run together and a tab in the heading can't take the tab stop meant for the page number.
std::string entry_text(std::string text) {
  for (char& c : text) {
    if (c == '\f' || c == '\n' || c == '\t') c = ' ';
  }
  return std::string(trim_field_space(text));
}

bool in_range(uint8_t level, const LevelRange& range) { return range.first <= level && level <= range.second; }

// The paragraph's own level in the table, or nothing when it is no entry.
std::optional<uint8_t> para_level(const doc::Document& d, const doc::Paragraph& para, std::string_view style,
                                  const TocSwitches& s) {
  // The sources are tried in a fixed order: listed styles first, then the paragraph's own outline
  // level, then heading styles. Within the list the first match wins, by style name without regard
  // to case or by exact style id.
  std::optional<uint8_t> listed;
  for (const StylePair& pair : s.styles) {
    const doc::Style* named = d.styles->get(style);
    if ((named && ascii::iequals(named->name, pair.name)) || pair.name == style) {
      listed = pair.level;
      break;
    }
  }
  const std::optional<uint8_t> own = para.props->outline_level;
  // An explicit body-text level shuts out the outline and heading rules below. A "Heading2"
  // paragraph that add_text set to level 0 therefore stays out of the table, unless its style is
  // listed.
  if (s.outline && own == BODY_TEXT) return listed;
  if (listed) return listed;
  // Only the upper end of the heading range limits outline levels. With "1-3", a stored level of 2
  // gives 3 and is taken, while 3 gives 4 and falls through to the heading rule.
  const uint8_t heading_hi = s.headings ? s.headings->second : 9;
  if (s.outline && own && *own < BODY_TEXT && *own + 1 <= heading_hi) return static_cast<uint8_t>(*own + 1);
  if (s.headings) {
    std::optional<uint8_t> level = heading_style_level(para);
    if (!level) {
      // Resolves the style alone, without the paragraph's own formatting, so a style with outline
      // level 1 counts as level 2. A body-text style yields 10, which lies outside every level
      // range.
      doc::ParaProps only_style;
      only_style.style = para.props->style;
      const auto outline = d.styles->resolve_para_in(only_style, nullptr).outline_level;
      if (outline) level = static_cast<uint8_t>(std::min<int>(*outline + 1, UINT8_MAX));
    }
    if (level && in_range(*level, *s.headings)) return level;
  }
  return std::nullopt;
}

// The caller must have checked that tc_id holds a value, since it is dereferenced here. Accepted
// fields are appended in the order they stand in the paragraph.
void gather_tc_fields(const doc::Paragraph& para, uint32_t block, const TocSwitches& s,
                      std::vector<TocEntry>& out) {
  const std::vector<uint64_t> anchors = para.object_offsets();
  for (size_t k = 0; k < anchors.size() && k < para.objects.size(); ++k) {
    const auto* field = para.objects[k].as<doc::obj::Field>();
    if (!field) continue;
    const FieldCode code = FieldCode::parse(field->instr);
    if (code.name != "TC") continue;
    const std::string id = ascii_upper(code.arg('f').value_or(""));
    uint8_t level = 1;
    if (const auto given = code.arg('l')) {
      // A missing, unreadable or zero level leaves 1, and larger ones stop at 9: "12" gives 9, but
      // "300" doesn't fit in a byte and so gives 1.
      if (const auto n = read_u8(trim_field_space(*given)); n && *n != 0) level = std::min<uint8_t>(*n, 9);
    }
    const std::string text(code.args.empty() ? std::string_view() : trim_field_space(code.args[0]));
    // A TC field without an identifier counts as "C", so a table asking for C takes both the
    // marked and the unmarked ones.
    if (!s.tc_id->empty() && *s.tc_id != (id.empty() ? "C" : id)) continue;
    if (!in_range(level, s.tc_levels) || text.empty()) continue;
    out.push_back({block, text, anchors[k], static_cast<uint8_t>(level - 1), std::nullopt});
  }
}

// Walks the top-level body blocks in order, so entries come out in reading order, with a
// paragraph's own entry ahead of its TC fields. Blocks that are not paragraphs are passed over.
std::vector<TocEntry> gather(const doc::Document& d, const TocSwitches& s) {
  std::vector<TocEntry> entries;
  for (size_t k = 0; k < d.body.size(); ++k) {
    const doc::Paragraph* para = d.body[k]->para();
    if (!para) continue;
    const std::string_view style = para->props->style ? std::string_view(*para->props->style) : "Normal";
    // Keeps the table from listing itself: this covers its "TOCHeading" title as well as entry
    // paragraphs.
    if (style.starts_with("TOC")) continue;
    const uint32_t block = static_cast<uint32_t>(k);
    if (const auto level = para_level(d, *para, style, s)) {
      std::string text = entry_text(para->plain_text());
      if (!text.empty()) {
        entries.push_back({block, std::move(text), leading_breaks(para->text), static_cast<uint8_t>(*level - 1),
                           std::nullopt});
      }
    }
    if (s.tc_id && !para->objects.empty()) gather_tc_fields(*para, block, s, entries);
  }
  return entries;
}

// The largest number of the body's "_Toc" bookmarks, padded or not.
uint64_t largest_toc_number(const doc::Document& d) {
  uint64_t largest = 0;
  for (const auto& [name, pos] : d.bookmarks()) {
    if (!name.starts_with(TOC_PREFIX)) continue;
    // Leading zeros don't matter, so "_Toc000000012" counts as 12. Names with anything but a
    // number after the prefix are ignored.
    if (const auto n = read_unsigned(std::string_view(name).substr(TOC_PREFIX.size()), UINT64_MAX)) {
      largest = std::max(largest, *n);
    }
  }
  return largest;
}

uint64_t add_saturating(uint64_t a, uint64_t b) { return a > UINT64_MAX - b ? UINT64_MAX : a + b; }

// Gives each entry a link target at the start of its paragraph. Only inline objects are inserted,
// so the block indices in the entries stay valid.
[[nodiscard]] CmdResult<void> place_bookmarks(Session& session, std::vector<TocEntry>& entries) {
  doc::Document& d = session.doc;
  std::optional<uint64_t> largest;
  for (TocEntry& entry : entries) {
    const doc::Paragraph* para = d.body.size() > entry.block ? d.body[entry.block]->para() : nullptr;
    if (!para) return std::unexpected(CmdError::failed("heading is gone"));
    const uint64_t start = leading_breaks(para->text);
    // A "_Toc" bookmark already standing there is reused, which keeps its name the same from one
    // regeneration to the next. It also lets two entries from one paragraph share a bookmark.
    if (const auto at = para->object_at(start)) {
      const auto* mark = at->first->as<doc::obj::BookmarkStart>();
      if (mark && mark->name.size() >= TOC_PREFIX.size() && mark->name.starts_with(TOC_PREFIX)) {
        entry.link = "#" + mark->name;
        continue;
      }
    }
    // The bookmarks are scanned once, and only when a new name is needed; after that the number
    // just counts up. A largest number of 12 gives "_Toc000000013".
    if (!largest) largest = largest_toc_number(d);
    largest = add_saturating(*largest, 1);
    const std::string name = fmt::format("_Toc{:09}", *largest);
    // The end mark goes in first. Inserting the start mark shifts everything behind it by three
    // bytes, so in the other order this saved offset would no longer be the end of the text.
    const uint64_t old_end = para->text.size();
    const auto end_done = d.insert_object(doc::Pos::body(entry.block, old_end), doc::obj::BookmarkEnd{name},
                                          doc::CharProps{});
    if (!end_done) return std::unexpected(CmdError::from(end_done.error()));
    const auto start_done = d.insert_object(doc::Pos::body(entry.block, start), doc::obj::BookmarkStart{name},
                                            doc::CharProps{});
    if (!start_done) return std::unexpected(CmdError::from(start_done.error()));
    // The selection keeps its place in the heading's text.
    for (doc::Pos* end : {&session.sel.anchor, &session.sel.focus}) {
      // An end at offset 0 stays in front of the new mark. With start 0, an end at 5 moves to 8
      // and so stays beside the same character.
      if (!end->story.is_body() || end->path != doc::Path::top(entry.block) || end->off == 0) continue;
      if (end->off >= start && end->off <= old_end) end->off = add_saturating(end->off, ANCHOR_BYTES);
    }
    entry.link = "#" + name;
  }
  return {};
}

doc::Paragraph entry_paragraph(const TocEntry& entry, std::optional<uint64_t> page, const TocSwitches& s,
                               float tab_pos, doc::TabLeader tab_leader) {
  std::string text = entry.text;
  if (page) text += s.separator + std::to_string(*page);
  doc::CharProps run;
  if (entry.link) run.link = *entry.link;
  doc::Paragraph para = doc::Paragraph::with_text(text, run).styled(fmt::format("TOC{}", entry.level + 1));
  // The mark gets default properties, so a link stays on the entry's text.
  para.mark = doc::CharPropsRef();
  // A right tab stop is set only when there is a page number and a tab to reach it. A separator of
  // a single space needs none.
  if (page && s.separator.find('\t') != std::string::npos) {
    para.props.make_mut().tabs = std::vector<doc::TabStop>{{tab_pos, doc::TabAlign::Right, tab_leader}};
  }
  return para;
}

// Prefers the number the page carries, which can differ from its position when numbering restarts.
// Failing that it uses the zero-based page index plus one, and 1 when there is no layout or the
// position has no place in it.
uint64_t shown_page(const PageLayout* laid, const doc::Pos& pos) {
  if (!laid) return 1;
  const auto place = laid->caret_on(pos, 0);
  if (!place || place->page >= laid->page_count()) return 1;
  if (const layout::page::DocLayout* pages = laid->doc_layout(); pages && place->page < pages->pages.size()) {
    return pages->pages[place->page].number;
  }
  return place->page + 1;
}

// The code here edits the document directly, so the change count and the dirty flag are moved by
// hand, before each layout request and after the last edit.
void bump(Session& session) {
  ++session.changes;
  session.dirty = true;
}

}  // namespace

CmdResult<void> regenerate_toc(Session& session, uint8_t leader_code) {
  // Comes first because toc_range recognises only simple fields.
  TRY(range_toc_to_field(session));
  doc::Document& d = session.doc;
  const auto range = toc_range(d.body);
  if (!range) return {};
  const auto [start, end] = *range;
  const doc::Paragraph& field_para = *d.body[start]->para();
  const FieldCode code = FieldCode::parse(toc_field(field_para.objects).value_or(""));

  doc::TabLeader tab_leader = doc::TabLeader::Dot;
  // Has to be settled before the old entries are removed, since the leader to keep is read from
  // the last tab stop of the first one. A table without entries, or whose first entry has no tab
  // stops, falls back to dots.
  if (leader_code != KEEP_LEADER) {
    tab_leader = static_cast<doc::TabLeader>(std::min<uint8_t>(leader_code, 4));
  } else if (start < end) {
    const doc::Paragraph* first = d.body[start + 1]->para();
    if (first && first->props->tabs && !first->props->tabs->empty()) tab_leader = first->props->tabs->back().leader;
  }
  // Removes from the bottom up so the remaining indices stay right, and stops short of the field
  // paragraph itself.
  for (size_t k = end; k > start; --k) {
    auto removed = d.remove_block(doc::StoryRef::body(), doc::Path::top(static_cast<uint32_t>(k)));
    if (!removed) return std::unexpected(CmdError::from(removed.error()));
  }
  const float tab_pos = text_width(session) - 0.5f;
  const TocSwitches s = read_switches(code);
  // Runs after the removal, so the block numbers count a body without entries. Bookmarks follow
  // before the first layout because they add to the text of the headings.
  std::vector<TocEntry> entries = gather(d, s);
  if (s.links) TRY(place_bookmarks(session, entries));

  const size_t n = entries.size();
  for (size_t pass = 0; pass < 2; ++pass) {
    bump(session);
    const std::shared_ptr<const PageLayout> laid = session.layout();
    // The layout above was taken while the first pass's entries were still in the body, and the
    // shared pointer keeps it for the lookups below. Removing the same index n times works because
    // the next entry moves up each time.
    if (pass == 1) {
      for (size_t k = 0; k < n; ++k) {
        auto removed = d.remove_block(doc::StoryRef::body(), doc::Path::top(static_cast<uint32_t>(start + 1)));
        if (!removed) return std::unexpected(CmdError::from(removed.error()));
      }
    }
    // In the second pass the layout includes n entry paragraphs, so blocks behind the table sit n
    // further down. With the field at block 2 and five entries, a heading gathered at block 10 is
    // looked up at 15, while one at block 1 stays at 1.
    const size_t shift = pass == 0 ? 0 : n;
    // A document from elsewhere may lack the entry styles it is given.
    if (pass == 0) {
      for (const TocEntry& entry : entries) use_builtin_style(d, fmt::format("TOC{}", entry.level + 1));
    }
    for (size_t k = 0; k < n; ++k) {
      const TocEntry& entry = entries[k];
      const size_t block = entry.block > start ? entry.block + shift : entry.block;
      const uint64_t page = shown_page(laid.get(), doc::Pos::body(static_cast<uint32_t>(block), entry.offset));
      const bool shown = !s.no_pages || !in_range(static_cast<uint8_t>(entry.level + 1), *s.no_pages);
      doc::Paragraph para = entry_paragraph(entry, shown ? std::optional(page) : std::nullopt, s, tab_pos, tab_leader);
      auto inserted = d.insert_block(doc::StoryRef::body(), doc::Path::top(static_cast<uint32_t>(start + 1 + k)),
                                     doc::Block(std::move(para)));
      if (!inserted) return std::unexpected(CmdError::from(inserted.error()));
    }
  }
  bump(session);
  return {};
}

}  // namespace brivel::engine::cmd::references
