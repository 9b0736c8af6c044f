// Headers, footers and page numbers: the default header or footer of the
// caret's section made on demand and filled from a text or a design, the
// caret moved into it and back, the references of every section removed,
// and the page number as a header or footer line or a field at the caret.
//
// Editing a header is no mode of its own: it means the caret stands in the
// header's story. Parts are never deleted here, only the sections'
// references to them.

#include "base/try.h"
#include "doc/block/block.h"
#include "doc/document/document.h"
#include "engine/cmd/builtin_styles.h"
#include "engine/cmd/insert/handlers.h"
#include "engine/cmd/positions.h"
#include "engine/cmd/sections.h"
#include "engine/cmd/text_edit.h"
#include "engine/p.h"
#include "engine/session.h"

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace brivel::engine::cmd::insert {
namespace {

constexpr std::string_view TYPE_HERE = "[Type here]";
constexpr std::string_view NO_TITLE = "[Document title]";
constexpr std::string_view PAGE_OF = "Page  of ";
// Where the page's own number goes in PAGE_OF: after "Page ".
constexpr uint64_t PAGE_AT = 5;

std::string_view style_of(bool header) { return header ? "Header" : "Footer"; }

doc::Paragraph styled_para(std::string_view text, bool header) {
  return doc::Paragraph::with_text(text, doc::CharProps{}).styled(std::string(style_of(header)));
}

// A document read from a file may lack the style: it is copied in from the
// built-in sheet, so the saved file defines what its paragraphs name.
void use_style(Session& session, bool header) { use_builtin_style(session.doc, style_of(header)); }

doc::InlineObject::Field field_of(std::string_view instr) {
  doc::InlineObject::Field field;
  field.instr = std::string(instr);
  field.result = "1";
  return field;
}

// The page setup the caret's section keeps, to change: the section the
// caret's body block belongs to, or for another story the section that
// shows it.
doc::SectionProps& caret_section_mut(Session& session) {
  doc::Document& d = session.doc;
  const doc::Pos& focus = session.sel.focus;
  if (focus.story.is_body()) {
    size_t block = focus.path.empty() ? 0 : focus.path[0];
    if (block >= d.body.size()) block = 0;
    return d.section_mut(block);
  }
  const size_t index = section_index_of(d, focus);
  const auto sections = d.sections();
  if (index + 1 >= sections.size()) return d.last_section;
  return d.section_mut(sections[index].first);
}

doc::HeaderSet& set_of(doc::SectionProps& section, bool header) {
  return header ? section.headers : section.footers;
}
const doc::HeaderSet& set_of(const doc::SectionProps& section, bool header) {
  return header ? section.headers : section.footers;
}

// Replaces the part's content by one paragraph and anchors the objects at
// their byte offsets (ascending) in it, each with its own properties.
struct Placed {
  uint64_t off;
  std::string_view instr;
  bool bold;
};

[[nodiscard]] CmdResult<void> fill_part(Session& session, uint32_t id, doc::Paragraph para,
                                        std::span<const Placed> fields) {
  const doc::StoryRef story = doc::StoryRef::part(id);
  doc::BlockList blocks;
  blocks.push_back(doc::para_block(std::move(para)));
  if (auto set = session.doc.set_story(story, std::move(blocks)); !set) {
    return std::unexpected(CmdError::from(set.error()));
  }
  // Each anchor moves the later offsets on by its own length.
  uint64_t shift = 0;
  for (const Placed& f : fields) {
    doc::CharProps props;
    if (f.bold) props.bold = true;
    const doc::Pos at{story, doc::Path::top(0), f.off + shift};
    if (auto put = session.doc.insert_object(at, field_of(f.instr), props); !put) {
      return std::unexpected(CmdError::from(put.error()));
    }
    shift += doc::OBJECT_ANCHOR.size();
  }
  return {};
}

bool has_refs(const doc::HeaderSet& set) { return set.default_ || set.first || set.even; }

// The paths of the paragraphs inside the table's cells (at any depth) that
// end a section naming a header (footer).
void breaks_in_table(const doc::Table& table, bool header, doc::Path& path, std::vector<doc::Path>& out) {
  for (size_t r = 0; r < table.rows.size(); ++r) {
    path.push(static_cast<uint32_t>(r));
    const auto& cells = table.rows[r].cells;
    for (size_t c = 0; c < cells.size(); ++c) {
      path.push(static_cast<uint32_t>(c));
      const doc::BlockList& blocks = cells[c].blocks;
      for (size_t k = 0; k < blocks.size(); ++k) {
        path.push(static_cast<uint32_t>(k));
        if (const doc::Paragraph* para = blocks[k]->para()) {
          if (para->section && has_refs(set_of(*para->section, header))) out.push_back(path);
        } else if (const doc::Table* inner = blocks[k]->table()) {
          breaks_in_table(*inner, header, path, out);
        }
        path.pop();
      }
      path.pop();
    }
    path.pop();
  }
}

// Clears the header or footer references of every section: the document's
// last section and each section break in the body, inside tables too.
// The body's own index of breaks and tables finds them, and only the
// paragraphs that change are taken for change, so the rest of the body
// stays shared with the undo history.
void clear_refs(doc::Document& d, bool header) {
  set_of(d.last_section, header) = {};
  const doc::BlockList& body = d.body;
  for (size_t k = body.next_section_break(0); k < body.size(); k = body.next_section_break(k + 1)) {
    if (has_refs(set_of(*body[k]->para()->section, header))) set_of(*d.body[k].make_mut().para()->section, header) = {};
  }
  std::vector<doc::Path> in_tables;
  for (size_t k = body.next_table(0); k < body.size(); k = body.next_table(k + 1)) {
    doc::Path path = doc::Path::top(static_cast<uint32_t>(k));
    breaks_in_table(*body[k]->table(), header, path, in_tables);
  }
  for (const doc::Path& at : in_tables) {
    auto para = d.para_mut(doc::StoryRef::body(), at);
    if (para && (*para)->section) set_of(*(*para)->section, header) = {};
  }
}

}  // namespace

HfPart hf_part(Session& session, bool header) {
  doc::SectionProps& section = caret_section_mut(session);
  std::optional<uint32_t>& ref = set_of(section, header).default_;
  if (ref && session.doc.parts.contains(*ref)) return {*ref, false};

  use_style(session, header);
  doc::BlockList blocks;
  blocks.push_back(doc::para_block(styled_para("", header)));
  auto added = session.doc.add_part(header ? doc::PartKind::Header : doc::PartKind::Footer, std::move(blocks));
  if (!added) return {std::unexpected(CmdError::from(added.error())), false};
  // Adding a part leaves the sections alone; the reference is looked up
  // again rather than kept across the change.
  set_of(caret_section_mut(session), header).default_ = *added;
  return {*added, true};
}

CmdResult<json::Value> header_footer(Session& session, const json::Value& params, bool header) {
  const HfPart got = hf_part(session, header);
  const uint32_t id = TRY(got.id);
  const doc::StoryRef story = doc::StoryRef::part(id);

  if (p::str(params, "text") || p::str(params, "preset")) use_style(session, header);
  if (const auto text = p::str(params, "text")) {
    // Every line feed ends a paragraph; no piece is dropped, so a final
    // line feed gives a last empty paragraph.
    doc::BlockList blocks;
    size_t begin = 0;
    while (true) {
      const size_t end = text->find('\n', begin);
      blocks.push_back(doc::para_block(styled_para(text->substr(begin, end - begin), header)));
      if (end == std::string_view::npos) break;
      begin = end + 1;
    }
    if (auto set = session.doc.set_story(story, std::move(blocks)); !set) {
      return std::unexpected(CmdError::from(set.error()));
    }
  } else if (const auto preset = p::str(params, "preset")) {
    if (*preset == "title") {
      const std::string& title = session.doc.core.title;
      doc::Paragraph para = styled_para(title.empty() ? NO_TITLE : std::string_view(title), header);
      para.props.make_mut().align = doc::Align::Center;
      TRY(fill_part(session, id, std::move(para), {}));
    } else if (*preset == "blankThree") {
      const std::string three = std::string(TYPE_HERE) + "\t" + std::string(TYPE_HERE) + "\t" + std::string(TYPE_HERE);
      TRY(fill_part(session, id, styled_para(three, header), {}));
    } else if (*preset == "pageNumber") {
      doc::Paragraph para = styled_para("", header);
      para.props.make_mut().align = doc::Align::Center;
      const Placed page[] = {{0, "PAGE", false}};
      TRY(fill_part(session, id, std::move(para), page));
    } else {
      TRY(fill_part(session, id, styled_para(TYPE_HERE, header), {}));
    }
  }

  session.sel = Selection::caret(session.doc.start_of(story));
  return json::Value::object({{"story", json::Value(uint64_t{id})}});
}

CmdResult<json::Value> edit_hf(Session& session, bool header) {
  const HfPart got = hf_part(session, header);
  const uint32_t id = TRY(got.id);
  // Only a part made here is a change: moving the caret into one that was
  // there leaves no undo step and does not mark the document modified.
  if (!got.created) session.unchanged = true;
  session.sel = Selection::caret(session.doc.end_of(doc::StoryRef::part(id)));
  return json::Value::object({{"story", json::Value(uint64_t{id})}});
}

CmdResult<json::Value> header(Session& session, const json::Value& params) {
  return header_footer(session, params, true);
}
CmdResult<json::Value> footer(Session& session, const json::Value& params) {
  return header_footer(session, params, false);
}
CmdResult<json::Value> edit_header(Session& session, const json::Value&) { return edit_hf(session, true); }
CmdResult<json::Value> edit_footer(Session& session, const json::Value&) { return edit_hf(session, false); }

CmdResult<json::Value> close_header(Session& session, const json::Value&) {
  session.sel = Selection::caret(session.doc.start_of(doc::StoryRef::body()));
  return sel_result(session);
}

namespace {

// A caret left in a header or footer that no section shows any more would
// put what is typed next where no page and no save ever shows it: it goes
// back to the body, as closing the header does.
void leave_removed(Session& session, bool header) {
  const doc::StoryRef story = session.sel.focus.story;
  if (story.kind != doc::StoryRef::Kind::Part) return;
  const auto part = session.doc.parts.find(story.id);
  if (part == session.doc.parts.end()) return;
  if (part->second.kind != (header ? doc::PartKind::Header : doc::PartKind::Footer)) return;
  session.sel = Selection::caret(session.doc.start_of(doc::StoryRef::body()));
}

}  // namespace

CmdResult<json::Value> remove_header(Session& session, const json::Value&) {
  clear_refs(session.doc, true);
  leave_removed(session, true);
  return sel_result(session);
}

CmdResult<json::Value> remove_footer(Session& session, const json::Value&) {
  // Every section's footers go, as every section's headers go with
  // remove_header: "Remove Footer" leaves no earlier section's footer.
  clear_refs(session.doc, false);
  leave_removed(session, false);
  return sel_result(session);
}

CmdResult<json::Value> page_number(Session& session, const json::Value& params) {
  const std::string_view position = p::str(params, "position").value_or("bottom");
  if (position == "current") {
    // The formatting is taken before the selection goes, so the number
    // looks like the text it replaces.
    const doc::CharProps props = content_props(session);
    const doc::Pos at = TRY(delete_for_insert(session));
    auto after = session.doc.insert_object(at, field_of("PAGE"), props);
    if (!after) return std::unexpected(CmdError::from(after.error()));
    session.sel = Selection::caret(*after);
    return sel_result(session);
  }

  const bool header = position == "top";
  const std::string_view align = p::str(params, "align").value_or("center");
  const bool of_pages = p::str(params, "format").value_or("").find("of") != std::string_view::npos;

  const HfPart got = hf_part(session, header);
  const uint32_t id = TRY(got.id);
  use_style(session, header);
  doc::Paragraph para = styled_para(of_pages ? PAGE_OF : "", header);
  {
    doc::ParaProps& props = para.props.make_mut();
    props.align = align == "left" ? doc::Align::Left : align == "right" ? doc::Align::Right : doc::Align::Center;
    // One clear stop: the paragraph's own list replaces the style's, and a
    // clear stop is dropped when resolved, so no stop of the style is left.
    props.tabs = std::vector<doc::TabStop>{doc::TabStop{0, doc::TabAlign::Clear, doc::TabLeader::None}};
  }
  if (of_pages) {
    const Placed fields[] = {{PAGE_AT, "PAGE", true}, {PAGE_OF.size(), "NUMPAGES", true}};
    TRY(fill_part(session, id, std::move(para), fields));
  } else {
    const Placed fields[] = {{0, "PAGE", false}};
    TRY(fill_part(session, id, std::move(para), fields));
  }
  return json::Value::object({{"story", json::Value(uint64_t{id})}});
}

}  // namespace brivel::engine::cmd::insert
