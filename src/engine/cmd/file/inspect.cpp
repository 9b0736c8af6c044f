// The read-only queries for programs that drive the engine (an assistant
// over MCP, the command line's `inspect`), and replacing the body with text.

#include "engine/cmd/file/file.h"

#include "base/try.h"
#include "doc/document/document.h"
#include "doc/style/resolved.h"
#include "engine/cmd/format/state.h"
#include "engine/cmd/positions.h"
#include "engine/cmd/text_edit.h"
#include "engine/p.h"
#include "engine/session.h"
#include "json/codec.h"

#include <algorithm>

namespace brivel::engine::cmd::file {
namespace {

// Describes the open document as JSON, from the whole body down to one paragraph or the selection,
// and can replace the body with plain text. inspect walks the body's blocks, has paragraph_record
// or table_record build each entry, and then adds parts, sections, selection and undo state.
// Blocks and runs beyond the limits are left out with no mark in the answer, so a long document
// may be described only in part. set_text is the one handler here that assigns to the session.
constexpr size_t MAX_BLOCKS = 2000;
constexpr size_t MAX_RUNS = 50;
constexpr uint32_t MAX_SPAN = 63;

json::Value paragraph_record(const doc::Paragraph& para, size_t index, bool with_text) {
  json::Value r = json::Value::object();
  r.set("index", json::Value(static_cast<uint64_t>(index)));
  r.set("type", json::Value("paragraph"));
  // A paragraph that names no style answers "Normal", so the key is present in each paragraph
  // record.
  r.set("style", json::Value(para.props->style ? *para.props->style : std::string("Normal")));
  // Taken from the stored text and given even when `text` is left out, so a caller can still see
  // which paragraphs are empty.
  r.set("len", json::Value(static_cast<uint64_t>(para.text.size())));
  if (with_text) r.set("text", json::Value(para.plain_text()));
  // Number 0 means "no list", as in WordprocessingML, so such a paragraph gets no `list` key.
  if (para.props->numbering && para.props->numbering->num != 0) {
    r.set("list", json::Value::object({{"num", json::Value(para.props->numbering->num)},
                                       {"level", json::Value(static_cast<unsigned>(para.props->numbering->level))}}));
  }
  // Left out when the properties equal the defaults, so a missing key means nothing is set
  // directly on the paragraph.
  if (!(para.props == doc::ParaProps{})) r.set("props", json::to_value(para.props));
  json::Value runs = json::Value::array();
  size_t listed = 0;
  for (const doc::RunRange& run : para.run_ranges()) {
    // Skipped before the limit is tested, so plain runs do not use it up: of 120 runs with every
    // second one plain, 50 of the 60 formatted ones are listed.
    if (run.props->is_empty()) continue;
    if (listed == MAX_RUNS) break;
    runs.push(json::Value::object({{"start", json::Value(run.range.start)},
                                   {"end", json::Value(run.range.end)},
                                   {"props", json::to_value(*run.props)}}));
    ++listed;
  }
  if (listed > 0) r.set("runs", std::move(runs));
  if (!para.objects.empty()) {
    json::Value objects = json::Value::array();
    for (const doc::InlineObject& object : para.objects) objects.push(json::to_value(object));
    r.set("objects", std::move(objects));
  }
  if (para.section) r.set("sectionBreak", json::Value(true));
  return r;
}

// A cell's text: its paragraphs joined with "\n"; nested tables left out.
std::string cell_text(const doc::Cell& cell) {
  std::string out;
  bool first = true;
  for (const auto& block : cell.blocks) {
    const doc::Paragraph* para = block->para();
    if (!para) continue;
    // A flag and not a test for empty `out`, because an empty first paragraph still counts: ""
    // followed by "a" gives a line break and then "a".
    if (!first) out.push_back('\n');
    out += para->plain_text();
    first = false;
  }
  return out;
}

json::Value table_record(const doc::Table& table, size_t index) {
  json::Value r = json::Value::object();
  r.set("index", json::Value(static_cast<uint64_t>(index)));
  r.set("type", json::Value("table"));
  r.set("rows", json::Value(static_cast<uint64_t>(table.rows.size())));
  uint64_t cols = table.grid.size();
  json::Value cells = json::Value::array();
  for (const doc::Row& row : table.rows) {
    uint64_t width = 0;
    json::Value texts = json::Value::array();
    for (const doc::Cell& cell : row.cells) {
      // A span of 0 counts as 1 and a span above MAX_SPAN as 63, so one odd cell cannot distort
      // the column count.
      width += std::clamp<uint32_t>(cell.span(), 1, MAX_SPAN);
      texts.push(json::Value(cell_text(cell)));
    }
    // The widest of the grid and the rows wins: a grid of 3 with a row of two cells that span 2
    // each gives 4 columns. `cells` still has one text per cell, so a row's array can be shorter
    // than `cols`.
    cols = std::max(cols, width);
    cells.push(std::move(texts));
  }
  r.set("cols", json::Value(cols));
  r.set("style", table.props.style ? json::Value(*table.props.style) : json::Value());
  r.set("cells", std::move(cells));
  return r;
}

}  // namespace

CmdResult<json::Value> inspect(Session& session, const json::Value& params) {
  const json::Value* text = p::get(params, "text");
  // Only an explicit false turns the text off; a missing value or one of another type leaves it
  // on. It applies to body paragraphs: table cells, parts and the selection give their text
  // regardless.
  const bool with_text = !(text && text->is_bool() && !text->bool_value());
  const doc::Document& d = session.doc;

  json::Value blocks = json::Value::array();
  // `i` is the block's place in the body and the limit counts blocks visited, so each `index`
  // matches the body even if a block gets no entry.
  for (size_t i = 0; i < d.body.size() && i < MAX_BLOCKS; ++i) {
    const doc::Block& block = *d.body[i];
    if (const doc::Paragraph* para = block.para()) {
      blocks.push(paragraph_record(*para, i, with_text));
    } else if (const doc::Table* table = block.table()) {
      blocks.push(table_record(*table, i));
    }
  }

  json::Value parts = json::Value::array();
  for (const auto& [id, part] : d.parts) {
    parts.push(json::Value::object({{"id", json::Value(id)},
                                    {"kind", json::to_value(part.kind)},
                                    {"text", json::Value(d.plain_text(doc::StoryRef::part(id)))}}));
  }

  json::Value sections = json::Value::array();
  for (const auto& [end_block, props] : d.sections()) {
    sections.push(json::Value::object(
        {{"endBlock", json::Value(static_cast<uint64_t>(end_block))}, {"props", json::to_value(*props)}}));
  }

  json::Value result = json::Value::object();
  result.set("blocks", std::move(blocks));
  result.set("parts", std::move(parts));
  json::Value sel = sel_result(session);
  sel.set("text", json::Value(session.selected_text()));
  result.set("selection", std::move(sel));
  // The page count comes from page layout, which this build does not have.
  result.set("pages", json::Value());
  result.set("words", json::Value(d.word_count()));
  result.set("sections", std::move(sections));
  result.set("comments", json::Value(static_cast<uint64_t>(d.comments.size())));
  result.set("trackChanges", json::Value(d.settings.track_changes));
  result.set("properties", json::to_value(d.core));
  // As Undo and Redo answer: a step that would lift the document's
  // protection is not taken back by them.
  result.set("canUndo", json::Value(!session.undo_stack.empty() && !session.step_lifts_protection(false)));
  // The argument tells the check which way the step goes: false for Undo above, true for Redo
  // here.
  result.set("canRedo", json::Value(!session.redo_stack.empty() && !session.step_lifts_protection(true)));
  return result;
}

CmdResult<json::Value> document_text(Session& session, const json::Value& params) {
  const doc::StoryRef story = story_param(session, params);
  return json::Value::object({{"text", json::Value(session.doc.plain_text(story))}});
}

CmdResult<json::Value> paragraph(Session& session, const json::Value& params) {
  // The path used when the call gives none: index 0 of the chosen story.
  doc::Path path{0};
  if (const json::Value* value = p::get(params, "path")) {
    auto indices = json::from_value<std::vector<uint32_t>>(*value);
    if (!indices) return std::unexpected(p::nested_error("path", indices.error()));
    path = doc::Path(std::move(*indices));
  }
  const doc::StoryRef story = story_param(session, params);
  const doc::Paragraph* para = session.doc.para(story, path);
  // A path that leads to no paragraph is an error, so a caller never gets an empty record that
  // looks like an empty paragraph.
  if (!para) return std::unexpected(CmdError::bad_params("no paragraph there"));
  // The answer holds both views: `paragraph` has what is set on the paragraph itself, `resolved`
  // what results once its styles are applied.
  const doc::ResolvedPara resolved = session.doc.styles->resolve_para_in(para->props, nullptr);
  return json::Value::object({{"paragraph", json::to_value(*para)}, {"resolved", json::to_value(resolved)}});
}

CmdResult<json::Value> selection(Session& session, const json::Value&) {
  json::Value result = sel_result(session);
  result.set("text", json::Value(session.selected_text()));
  result.set("format", format::state(session));
  return result;
}

CmdResult<json::Value> set_text(Session& session, const json::Value& params) {
  auto text = p::req_str(params, "text");
  if (!text) return std::unexpected(text.error());
  doc::Document from = doc::Document::from_text(*text);
  // Only the body is taken from the new document; the parts, styles, comments and settings of the
  // open one are not assigned.
  session.doc.body = std::move(from.body);
  // The old selection pointed into the body that was just replaced. The caret is set after the
  // assignment because start_of has to look at the new body.
  session.sel = Selection::caret(session.doc.start_of(doc::StoryRef::body()));
  return sel_result(session);
}

}  // namespace brivel::engine::cmd::file
