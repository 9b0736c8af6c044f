// Generated lists (bibliographies, tables of captions and of authorities)
// and the refresh of citation results.

#include "engine/cmd/citations/citations.h"

#include "doc/document/document.h"
#include "engine/cmd/builtin_styles.h"
#include "engine/cmd/index/index.h"
#include "engine/cmd/sections.h"
#include "engine/cmd/text_edit.h"
#include "engine/session.h"
#include "unicode/unicode.h"

#include <algorithm>
#include <map>
#include <unordered_map>

namespace brivel::engine::cmd::citations {
namespace {

// Keeps generated lists and citation results in step with the document. update_generated walks the
// top-level blocks, and for a paragraph holding a list field it clears the old entries below,
// builds new ones through entries_for and inserts them; index fields are handed to the index
// module. Lists that show pages depend on a current layout, so the session's change count is
// raised before pages are read, and the entries are read again once they are in place.
// generated_list inserts a new field and then runs the same update. refresh_citations works apart
// from this, rewriting the results of citation fields.
constexpr std::string_view ENTRY_STYLE = "ListEntry";
constexpr float HANGING = 36;

enum class ListKind : uint8_t { None, Bibliography, Captions, Authorities, Index };

// Tests prefixes after leading space, with case counting. A "TOC" counts here just when "\c"
// follows it after one space, so an ordinary table of contents gives None and is left alone.
ListKind list_kind(std::string_view instr) {
  instr = unicode::trim_start(instr);
  if (instr.starts_with("BIBLIOGRAPHY")) return ListKind::Bibliography;
  if (instr.starts_with("TOC \\c")) return ListKind::Captions;
  if (instr.starts_with("TOA")) return ListKind::Authorities;
  if (instr.starts_with("INDEX")) return ListKind::Index;
  return ListKind::None;
}

// The text between the first double quote and the next one (or the end).
std::optional<std::string_view> quoted_part(std::string_view instr) {
  const size_t open = instr.find('"');
  if (open == std::string_view::npos) return std::nullopt;
  instr.remove_prefix(open + 1);
  return instr.substr(0, instr.find('"'));
}

// The instruction of the paragraph's first list field, if any.
const doc::obj::Field* list_field(const doc::Paragraph& para) {
  for (const doc::InlineObject& object : para.objects) {
    const auto* field = object.as<doc::obj::Field>();
    if (field && list_kind(field->instr) != ListKind::None) return field;
  }
  return nullptr;
}

// The style alone marks an entry. A paragraph given this style by hand directly below a list is
// therefore removed at the next update.
bool is_entry(const doc::Block& block) {
  const doc::Paragraph* para = block.para();
  return para && para->props->style && *para->props->style == ENTRY_STYLE;
}


// The change count is what tells the session that its layout is out of date. Page lookups after an
// edit need this call first, or they read the pages of the earlier document.
void mark_changed(Session& session) {
  ++session.changes;
  session.dirty = true;
}

// Makes lines such as "Figure 2: Map", a tab and the page number, in document order. The quoted
// label chooses the captions by prefix, and an instruction without quotes lists figures.
std::vector<Entry> caption_entries(Session& session, std::string_view instr) {
  const std::string label(quoted_part(instr).value_or("Figure"));
  std::vector<Entry> out;
  const doc::Document& d = session.doc;
  for (const doc::Path& path : d.para_paths(doc::StoryRef::body())) {
    const doc::Paragraph* para = d.para(doc::StoryRef::body(), path);
    if (!para || !para->props->style || *para->props->style != "Caption") continue;
    std::string text = para->plain_text();
    if (!text.starts_with(label)) continue;
    const uint32_t page = page_of(session, doc::Pos{doc::StoryRef::body(), path, 0});
    text += '\t';
    text += std::to_string(page);
    out.push_back({std::move(text), false});
  }
  return out;
}

// Groups the TA fields by their quoted text, one entry for each distinct text. The map gives the
// entries in byte order of that text; pages stay in the order first met, without repeats. A text
// marked on pages 3, 3 and 5 ends in "3, 5".
std::vector<Entry> authority_entries(Session& session) {
  std::map<std::string, std::vector<uint32_t>> groups;
  const doc::Document& d = session.doc;
  for (const doc::Path& path : d.para_paths(doc::StoryRef::body())) {
    const doc::Paragraph* para = d.para(doc::StoryRef::body(), path);
    if (!para || para->objects.empty()) continue;
    const std::vector<uint64_t> anchors = para->object_offsets();
    for (uint64_t at : anchors) {
      const auto object = para->object_at(at);
      const auto* field = object ? object->first->as<doc::obj::Field>() : nullptr;
      if (!field || !unicode::trim_start(field->instr).starts_with("TA")) continue;
      const std::string text(quoted_part(field->instr).value_or(""));
      // Asks for the page of the field's own anchor, not of the paragraph start, since a long
      // paragraph can run over a page break.
      const uint32_t page = page_of(session, doc::Pos{doc::StoryRef::body(), path, at});
      std::vector<uint32_t>& pages = groups[text];
      if (std::find(pages.begin(), pages.end(), page) == pages.end()) pages.push_back(page);
    }
  }
  std::vector<Entry> out;
  for (const auto& [text, pages] : groups) {
    std::string line = text + "\t";
    for (size_t k = 0; k < pages.size(); ++k) {
      if (k > 0) line += ", ";
      line += std::to_string(pages[k]);
    }
    out.push_back({std::move(line), false});
  }
  return out;
}

doc::Paragraph entry_paragraph(const Entry& entry, float tab_pos) {
  doc::Paragraph para = doc::Paragraph::with_text(entry.text, doc::CharProps{}).styled(std::string(ENTRY_STYLE));
  if (entry.hanging) {
    doc::ParaProps& props = para.props.make_mut();
    props.indent_left = HANGING;
    // The negative first-line indent cancels the left one, so the first line starts at the margin
    // and later lines are set in.
    props.indent_first = -HANGING;
  }
  // The tab separates text from page numbers; its right-aligned stop lines the numbers up at the
  // edge, with dots leading to them.
  if (entry.text.find('\t') != std::string::npos) {
    para.props.make_mut().tabs = std::vector<doc::TabStop>{{tab_pos, doc::TabAlign::Right, doc::TabLeader::Dot}};
  }
  return para;
}

}  // namespace

bool ensure_entry_style(doc::Document& d) {
  // An existing style is left as it is, so changes made to it survive updates.
  if (d.styles->get(ENTRY_STYLE)) return false;
  doc::Style style;
  style.id = ENTRY_STYLE;
  style.name = "List Entry";
  style.kind = doc::StyleKind::Paragraph;
  style.based_on = "Normal";
  style.para.space_after = 4;
  style.hidden = true;
  style.quick = false;
  style.builtin = false;
  style.locked = false;
  d.styles.make_mut().upsert(std::move(style));
  return true;
}

std::vector<Entry> entries_for(Session& session, std::string_view instr) {
  switch (list_kind(instr)) {
    case ListKind::Bibliography: {
      const CiteStyle& style = style_or_first(session.citation_style);
      const bool hanging = style.form.kind != FormKind::Numeric;
      std::vector<Entry> out;
      const std::vector<size_t> order = bib_order(session.doc, style.order);
      for (size_t k = 0; k < order.size(); ++k) {
        // Entries are numbered from 1 in bibliography order, the same numbering refresh_citations
        // gives the citations.
        out.push_back({entry(session.doc.sources[order[k]], style.name, k + 1), hanging});
      }
      return out;
    }
    case ListKind::Captions: return caption_entries(session, instr);
    case ListKind::Authorities: return authority_entries(session);
    // An index gets nothing here: update_generated has it rebuilt by index::rebuild.
    case ListKind::Index:
    case ListKind::None: break;
  }
  return {};
}

CmdResult<void> update_generated(Session& session) {
  doc::Document& d = session.doc;
  ensure_entry_style(d);
  const float tab_pos = text_width(session) - 0.5f;
  // The layout that gives page numbers must be of the document as it is
  // now: changes made earlier in this command are not counted yet.
  bool stale = true;
  // The size is read afresh on each turn because lists grow and shrink during the walk. New
  // entries are visited too, but they are plain text without a field and are passed over.
  for (size_t i = 0; i < d.body.size(); ++i) {
    const doc::Paragraph* para = d.body[i]->para();
    const doc::obj::Field* field = para ? list_field(*para) : nullptr;
    if (!field) continue;
    // Copied because the field belongs to the document, which the steps below change.
    const std::string instr = field->instr;
    const ListKind kind = list_kind(instr);
    if (kind == ListKind::Index) {
      auto rebuilt = index::rebuild(session, i, index::KEEP_LEADER);
      if (!rebuilt) return std::unexpected(std::move(rebuilt).error());
      stale = true;
      continue;
    }
    // One path serves the whole removal: when a block goes, the one after it slides into its
    // place. The loop stops at the first block that is not an entry.
    const doc::Path next = doc::Path::top(static_cast<uint32_t>(i + 1));
    while (i + 1 < d.body.size() && is_entry(*d.body[i + 1])) {
      auto removed = d.remove_block(doc::StoryRef::body(), next);
      if (!removed) return std::unexpected(CmdError::from(removed.error()));
      stale = true;
    }
    // A bibliography shows no pages and needs no layout. For the other lists the count is raised
    // just when something changed since the last reading, which spares a new layout for the same
    // document.
    if (kind != ListKind::Bibliography && stale) {
      mark_changed(session);
      stale = false;
    }
    const std::vector<Entry> entries = entries_for(session, instr);
    for (size_t k = 0; k < entries.size(); ++k) {
      auto inserted = d.insert_block(doc::StoryRef::body(), doc::Path::top(static_cast<uint32_t>(i + 1 + k)),
                                     doc::Block(entry_paragraph(entries[k], tab_pos)));
      if (!inserted) return std::unexpected(CmdError::from(inserted.error()));
      stale = true;
    }
    // The pages were read with the old entries gone and the new ones not
    // yet there; a list before its targets moves them by its own length.
    // Read them again with the entries in place, as the table of contents
    // does, so that each entry names the page its target ends up on.
    if (kind != ListKind::Bibliography && !entries.empty()) {
      mark_changed(session);
      stale = false;
      const std::vector<Entry> again = entries_for(session, instr);
      // Compares the two readings entry by entry and replaces those that differ, for example where
      // a caption moved from page 2 to page 3 because the list now stands before it. The bound on
      // both lengths keeps the index inside the entries just inserted.
      for (size_t k = 0; k < again.size() && k < entries.size(); ++k) {
        if (again[k] == entries[k]) continue;
        d.body[i + 1 + k] = doc::make_block(doc::Block(entry_paragraph(again[k], tab_pos)));
        stale = true;
      }
    }
  }
  mark_changed(session);
  return {};
}

CmdResult<void> generated_list(Session& session, std::string_view instr, std::string_view title) {
  auto at = delete_for_insert(session);
  if (!at) return std::unexpected(std::move(at).error());
  const doc::Pos p = *at;
  // A list belongs to the main text's own paragraphs: its entries follow
  // its field paragraph as blocks of the body.
  if (!p.story.is_body() || p.path.size() != 1) return std::unexpected(CmdError::failed("lists go in the main text"));
  doc::Document& d = session.doc;
  doc::Paragraph list;
  if (!title.empty()) {
    use_builtin_style(d, "Heading1");
    list = doc::Paragraph::with_text(title, doc::CharProps{}).styled("Heading1");
  }
  // The field goes after the title in the same paragraph, so title and list stay together. Its
  // result is empty, since the entries are paragraphs of their own.
  auto placed = list.insert_object(list.text.size(), doc::obj::Field{std::string(instr), "", false, false},
                                   doc::CharPropsRef());
  if (!placed) return std::unexpected(CmdError::from(placed.error()));
  const doc::Paragraph* here = d.para(p.story, p.path);
  uint32_t index = p.path[0];
  // Text at the caret is split there, and the list goes in before the paragraph the split returns.
  // An empty paragraph is not split; the list goes in before it, and it stays as the paragraph
  // after the entries.
  if (!here || !here->text.empty()) {
    auto split = d.split_paragraph(p);
    if (!split) return std::unexpected(CmdError::from(split.error()));
    index = split->path[0];
  }
  auto inserted = d.insert_block(doc::StoryRef::body(), doc::Path::top(index), doc::Block(std::move(list)));
  if (!inserted) return std::unexpected(CmdError::from(inserted.error()));
  return update_generated(session);
}

// Works in two passes: the first computes the new texts and notes those that differ, the second
// writes them. Paragraphs whose citations are already right are not opened for writing. It does
// not raise the session's change count itself.
CmdResult<void> refresh_citations(Session& session) {
  doc::Document& d = session.doc;
  const CiteStyle& style = style_or_first(session.citation_style);
  const std::vector<size_t> order = bib_order(d, style.order);
  // The keys are views of the tags in the document's sources, so the sources must not change while
  // the maps are in use. emplace keeps the first of several sources sharing a tag.
  std::unordered_map<std::string_view, size_t> source_of;
  for (size_t k = 0; k < d.sources.size(); ++k) source_of.emplace(d.sources[k].tag, k);
  // The number of a tag: the first place in the order of a source with it.
  std::unordered_map<std::string_view, size_t> number_of;
  for (size_t k = 0; k < order.size(); ++k) number_of.emplace(d.sources[order[k]].tag, k + 1);

  std::vector<std::pair<doc::Path, std::vector<std::pair<size_t, std::string>>>> changed;
  for (const doc::Path& path : d.para_paths(doc::StoryRef::body())) {
    const doc::Paragraph* para = d.para(doc::StoryRef::body(), path);
    if (!para) continue;
    std::vector<std::pair<size_t, std::string>> results;
    for (size_t k = 0; k < para->objects.size(); ++k) {
      const auto* field = para->objects[k].as<doc::obj::Field>();
      if (!field) continue;
      const auto ref = citation_ref(field->instr);
      if (!ref) continue;
      const auto source = source_of.find(ref->tag);
      if (source == source_of.end()) continue;
      const auto number = number_of.find(ref->tag);
      // A source that is not in the order gets the number after the last: with five in the order,
      // 6.
      const size_t n = number == number_of.end() ? order.size() + 1 : number->second;
      std::string text = cite(d.sources[source->second], style.name, n, ref->pages);
      if (text != field->result) results.emplace_back(k, std::move(text));
    }
    if (!results.empty()) changed.emplace_back(path, std::move(results));
  }
  for (auto& [path, results] : changed) {
    auto para = d.para_mut(doc::StoryRef::body(), path);
    if (!para) return std::unexpected(CmdError::from(para.error()));
    for (auto& [k, text] : results) {
      // The noted object index still holds, because the second pass changes results and neither
      // adds nor removes objects.
      if (auto* field = (*para)->objects[k].as<doc::obj::Field>()) field->result = std::move(text);
    }
    (*para)->rev = doc::para::next_rev();
  }
  return {};
}

CmdResult<void> update_citations(Session& session) {
  // Citations go first because a new result can be longer or shorter and move text to another
  // page, which the lists must then show.
  auto refreshed = refresh_citations(session);
  if (!refreshed) return refreshed;
  return update_generated(session);
}

}  // namespace brivel::engine::cmd::citations
