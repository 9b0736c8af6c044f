// The Insert module's table and its simplest commands: breaks and blank
// pages, drop caps, the horizontal line and the text of another file.

#include "engine/cmd/insert/insert.h"

#include "base/try.h"
#include "doc/document/document.h"
#include "doc/edit/fragment.h"
#include "doc/props/border.h"
#include "engine/cmd/insert/bring.h"
#include "engine/cmd/insert/carry.h"
#include "engine/cmd/insert/handlers.h"
#include "engine/cmd/note_places.h"
#include "engine/cmd/para/para.h"
#include "engine/cmd/paste/paste.h"
#include "engine/cmd/positions.h"
#include "engine/cmd/text_edit.h"
#include "engine/io/io.h"
#include "engine/p.h"
#include "engine/session.h"

#include <array>
#include <cmath>
#include <map>
#include <optional>

namespace brivel::engine::cmd::insert {
namespace {

constexpr std::string_view PAGE_BREAK = "\f";
constexpr uint8_t MAX_DROP_LINES = 10;
constexpr uint8_t DEFAULT_DROP_LINES = 3;
constexpr float HORIZONTAL_LINE_WIDTH = 1.5f;

// "lines": a whole number of 0 or more (a fraction cut off), at most 10;
// anything else, a negative or endless number included, gives 3.
uint8_t drop_lines(const json::Value& params) {
  const json::Value* value = p::get(params, "lines");
  if (!value || !value->is_number()) return DEFAULT_DROP_LINES;
  if (value->is_integer()) {
    const std::optional<uint64_t> n = value->as_u64();
    if (!n) return DEFAULT_DROP_LINES;
    return static_cast<uint8_t>(std::min<uint64_t>(*n, MAX_DROP_LINES));
  }
  const double v = *value->as_f64();
  // -0 is not below zero and counts as 0.
  if (!std::isfinite(v) || v < 0) return DEFAULT_DROP_LINES;
  return static_cast<uint8_t>(std::min<double>(std::trunc(v), MAX_DROP_LINES));
}

constexpr std::string_view NONE = "{}";
constexpr std::string_view PAGES = "Insert › Pages";
constexpr std::string_view LINKS = "Insert › Links";
constexpr std::string_view TEXT = "Insert › Text";
constexpr std::string_view QUICK_PARTS = "Insert › Text › Quick Parts";

constexpr std::string_view ILLUSTRATIONS = "Insert › Illustrations";
constexpr std::string_view HEADER_FOOTER = "Insert › Header & Footer";

// The rows of this module in their places among the Insert tab's commands.
const std::array<CommandSpec, 28> SPECS = {{
    {"insert.pageBreak", "Page Break", PAGES, "", NONE, always, page_break, true, RECORDED},
    {"insert.blankPage", "Blank Page", PAGES, "", NONE, always, blank_page, true, RECORDED},
    {"insert.coverPage", "Cover Page", PAGES, "", R"~({"title"?: string, "subtitle"?: string, "author"?: string})~",
     always, cover_page, true, refused("inserting a cover page")},
    {"insert.table", "Table", "Insert › Tables", "", R"~({"rows": n, "cols": n, "style"?: string})~", always, table,
     true, RECORDED},
    {"insert.picture", "Pictures", ILLUSTRATIONS, "",
     R"~({"path"?: string, "data"?: base64, "width"?: pt, "alt"?: string})~", always, picture, true, RECORDED},
    {"insert.icon", "Icons", ILLUSTRATIONS, "",
     R"~({"id"?: string (omit to list the library), "color"?: "RRGGBB", "size"?: pt, "query"?: string, "category"?: string})~",
     always, icon, true, RECORDED},
    {"insert.shape", "Shapes", ILLUSTRATIONS, "",
     R"~({"kind": "rectangle|roundedRectangle|ellipse|triangle|diamond|line|arrow|star|heart|straightConnector|elbowConnector|curvedConnector", "width"?: pt, "height"?: pt, "fill"?: "RRGGBB", "stroke"?: "RRGGBB", "arrow"?: "none"|"start"|"end"|"both" (lines and connectors; glue a connector's ends with shape.connect)})~",
     always, shape, true, RECORDED},
    {"insert.textBox", "Text Box", TEXT, "", R"~({"text"?: string, "width"?: pt, "height"?: pt})~", outside_text_box,
     text_box, true, RECORDED},
    {"insert.link", "Link", LINKS, "Mod+K", R"~({"url": string, "text"?: string})~", always, link, true, RECORDED},
    {"insert.removeLink", "Remove Hyperlink", LINKS, "", NONE, always, remove_link, true, refused("removing a link")},
    {"insert.bookmark", "Bookmark", LINKS, "Mod+Shift+F5", R"~({"name": string})~", always, bookmark, true, outside(Untracked::Bookmarks)},
    {"insert.header", "Header", HEADER_FOOTER, "", R"~({"text"?: string, "preset"?: "blank|blankThree|title"})~",
     always, header, true, outside(Untracked::HeadersFooters)},
    {"insert.footer", "Footer", HEADER_FOOTER, "", R"~({"text"?: string, "preset"?: "blank|blankThree|pageNumber"})~",
     always, footer, true, outside(Untracked::HeadersFooters)},
    {"insert.pageNumber", "Page Number", HEADER_FOOTER, "",
     R"~({"position"?: "top|bottom|current", "align"?: "left|center|right", "format"?: "x of y"})~", always,
     page_number, true, outside(Untracked::HeadersFooters)},
    // Editing a header may make its part and the section's reference: a
    // change with its undo step, or none when the part was there.
    {"insert.editHeader", "Edit Header", "Insert › Header & Footer › Header", "", NONE, always, edit_header, true, outside(Untracked::HeadersFooters)},
    {"insert.editFooter", "Edit Footer", "Insert › Header & Footer › Footer", "", NONE, always, edit_footer, true, outside(Untracked::HeadersFooters)},
    {"insert.closeHeader", "Close Header and Footer", "Header & Footer", "", NONE, always, close_header, false},
    {"insert.removeHeader", "Remove Header", "Insert › Header & Footer › Header", "", NONE, always, remove_header,
     true, outside(Untracked::HeadersFooters)},
    {"insert.removeFooter", "Remove Footer", "Insert › Header & Footer › Footer", "", NONE, always, remove_footer,
     true, outside(Untracked::HeadersFooters)},
    {"insert.dateTime", "Date & Time", TEXT, "", R"~({"format"?: "M/d/yyyy", "update"?: bool})~", always, date_time,
     true, RECORDED},
    {"insert.symbol", "Symbol", "Insert › Symbols", "",
     R"~({"char": string, "font"?: family (the symbol's own font)})~", always, symbol, true, RECORDED},
    {"insert.field", "Field", QUICK_PARTS, "Mod+F9", R"~({"instr": string, "result"?: string})~", always, field,
     true, RECORDED},
    {"insert.dateField", "Insert Date Field", QUICK_PARTS, "Alt+Shift+D", NONE, always, date_field, true, RECORDED},
    {"insert.timeField", "Insert Time Field", QUICK_PARTS, "Alt+Shift+T", NONE, always, time_field, true, RECORDED},
    {"insert.pageField", "Insert Page Field", QUICK_PARTS, "Alt+Shift+P", NONE, always, page_field, true, RECORDED},
    {"insert.dropCap", "Drop Cap", TEXT, "", R"~({"lines"?: n (0 = none)})~", always, drop_cap, true, RECORDED},
    {"insert.horizontalLine", "Horizontal Line", "Home › Paragraph › Borders", "", NONE, always, horizontal_line,
     true, RECORDED},
    {"insert.textFromFile", "Text from File", "Insert › Text › Object", "", R"~({"path": string})~", always,
     text_from_file, true, refused("inserting text from a file")},
}};

}  // namespace

std::span<const CommandSpec> specs() { return SPECS; }

doc::CharProps content_props(Session& session) { return inserted_props(session); }

CmdResult<json::Value> page_break(Session& session, const json::Value&) {
  TRY(insert_text(session, PAGE_BREAK, true));
  return sel_result(session);
}

CmdResult<json::Value> blank_page(Session& session, const json::Value&) {
  // A break, Enter, and a second break at the start of the new paragraph:
  // that paragraph is the blank page, and the caret stays on it. Under
  // tracking all three are one insertion, which Reject All takes away.
  TRY(insert_text(session, PAGE_BREAK, true));
  const doc::Pos kept = TRY(split_para_as(session, session.sel.focus, true));
  doc::CharProps second;
  if (session.doc.settings.track_changes) second.ins = new_revision(session, doc::RevisionKind::Insert);
  if (auto done = session.doc.insert_text(kept, PAGE_BREAK, second); !done) {
    return std::unexpected(CmdError::from(done.error()));
  }
  session.sel = Selection::caret(kept);
  return sel_result(session);
}

CmdResult<json::Value> drop_cap(Session& session, const json::Value& params) {
  const uint8_t lines = drop_lines(params);
  // 0 is kept as 0, which means no dropped capital.
  return para::fmt(session, [lines](doc::ParaProps& props) { props.drop_cap = lines; });
}

CmdResult<json::Value> horizontal_line(Session& session, const json::Value&) {
  return para::fmt(session, [](doc::ParaProps& props) {
    doc::Borders line;
    line.bottom = doc::Border{doc::BorderStyle::Single, HORIZONTAL_LINE_WIDTH, std::nullopt, 0};
    props.borders = line;
  });
}

CmdResult<json::Value> text_from_file(Session& session, const json::Value& params) {
  const std::string path(TRY(p::req_str(params, "path")));
  // Through the session's file access: a server confines it to its folder.
  auto opened = io::open_path_with(session.files, path, std::nullopt);
  if (!opened) return std::unexpected(CmdError::failed(std::move(opened).error()));

  // The body with the text boxes, notes and comments it shows and the
  // headers and footers of its section breaks; the file's styles and last
  // page setup stay behind. Its pictures come along under names of this
  // document's picture store, so that a picture never shows another one of
  // the same name; its lists come as lists of their own (or continue this
  // document's where they are its own), its tracked changes keep who made
  // them and its bookmarks keep names of their own.
  doc::Document source = std::move(opened->doc);
  std::vector<std::string> said = std::move(opened->warnings);
  source.styles.make_mut().styles.clear();
  bring_revisions(session.doc, source);
  for (std::string& line : rename_clashing_bookmarks(session.doc, source)) said.push_back(std::move(line));
  const std::vector<uint32_t> own_lists = shared_lists(session.doc, source);
  const doc::PartMap parts = source.parts;
  const doc::CommentMap comments = source.comments;
  source.parts.erase_if([](const auto& entry) { return entry.second.kind != doc::PartKind::TextBox; });
  doc::Fragment fragment = paste::adopt(session, std::move(source), own_lists);

  const doc::Pos at = TRY(delete_for_insert(session));
  for (std::string& line : fit_notes_to(session.doc, at.story, fragment)) said.push_back(std::move(line));
  for (std::string& line : fit_comments_to(session.doc, at.story, fragment)) said.push_back(std::move(line));
  for (std::string& line : fit_sections_to(at.story, fragment)) said.push_back(std::move(line));
  TRY(carry_stories(session, fragment, parts, comments));
  auto after = session.doc.insert_fragment(at, fragment);
  if (!after) return std::unexpected(CmdError::from(after.error()));
  session.sel = Selection::caret(*after);

  json::Value result = sel_result(session);
  // What the reader passed over, or what could not go here, is said, as
  // opening the file would say it.
  if (!said.empty()) {
    json::Value warnings = json::Value::array();
    for (std::string& w : said) warnings.push(json::Value(std::move(w)));
    result.set("warnings", std::move(warnings));
  }
  return result;
}

}  // namespace brivel::engine::cmd::insert
