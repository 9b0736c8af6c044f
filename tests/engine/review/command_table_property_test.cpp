// Every command that changes the document, held to the rule of tracked
// edits: made with Track Changes on, Accept All gives what the same edit
// gives untracked and Reject All the document as it was; or the command
// refuses, saying it can't be tracked, and leaves the document as it was.
//
// The commands come from the command table, not from a list kept here:
// each has a set-up below that makes it apply (where the selection stands,
// the kind of object it acts on, its parameters, steps before and after
// it). A command that joins the table without a set-up fails the first
// test, so none is added untested. Each command is then made alone over
// a document with headings carrying bookmarks, a comment, fields, a
// footnote, a link, a table and one object of each kind; and random
// sequences of commands run over that document, over the same with a
// table and paragraphs deleted whole under tracking, and over headings
// with bookmarks, a save as Word and a reopening now and then among them;
// each command of a sequence takes its texts, links and field codes at
// random from what its listing gives them (see drawn_params).
// Documents are compared whole, as the document file holds them: every
// story, note, section, table, cell, equation, setting and definition.
//
// What a command changes outside tracking comes from the command table
// (its tracking rule): Accept All must still give the untracked edit
// whole, and Reject All gives the original but for what that kind of
// change leaves out, named in one list (left_out).
//
// BRIVEL_REVIEW_COMMANDS_SEQUENCES=n runs n sequences per fixture (the
// default keeps the suite quick); BRIVEL_REVIEW_COMMANDS_SEED=s replays one
// seed; BRIVEL_REVIEW_COMMANDS_SKIP=k starts after the first k sequences
// (to share a long run between processes);
// BRIVEL_REVIEW_COMMANDS_FIXTURE=name one fixture;
// BRIVEL_REVIEW_COMMANDS_ONLY=id sequences of that command alone;
// BRIVEL_REVIEW_COMMANDS_KNOWN=1 brings in the commands whose faults are
// known and being mended (each names its fault below);
// BRIVEL_REVIEW_COMMANDS_SHOW_ALL=1 shows every failing seed.

#include "harness.h"
#include "whole_document.h"

#include "engine/cmd/objects/objects.h"
#include "engine/cmd/table/table.h"
#include "engine/command.h"
#include "engine/page_layouter.h"
#include "json/reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fmt/format.h>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace brivel::engine::command_table_test {
namespace {

using namespace answers;

// ------------------------------------------------------------ set-ups

/// Where the selection stands when a command runs, in the paragraphs a
/// reader sees.
enum class At : uint8_t {
  Caret,     // a caret in a paragraph outside tables
  Words,     // a range inside one paragraph
  Across,    // a range from one paragraph into a later one of its block list
  Cell,      // a caret in a table cell
  Cells,     // a range from one cell into the next
  Heading,   // a caret in a heading
  Whole,     // the document selected whole
  Object,    // the anchor of an object selected
  InObject,  // a caret just after an object's anchor
};

struct CommandSetUp {
  std::string id;
  At at = At::Caret;
  std::string params = "{}";
  /// For At::Object and At::InObject: the object's kind ("image", "shape",
  /// "graphic", "group", "equation", "field", "controlStart", ...); empty:
  /// any.
  std::string object;
  /// Steps run in both sessions where the selection stands, before the
  /// command and after it (a clipboard filled, a view switched).
  Steps before;
  Steps after;
  /// Steps run first in both sessions with tracking off, as if the
  /// document had come so: what the command needs that tracking refuses
  /// to make (a table of contents to update, a control to set). What
  /// Reject All must give is the document after them; such a command is
  /// made alone only.
  Steps given;
  /// Parameters that depend on the session (a place on its pages); each
  /// session gets its own.
  std::function<std::string(Session&)> params_for;
  /// Made alone only, never among random edits: answering changes and
  /// switching tracking off change what the two sessions are compared by.
  bool only_alone = false;
  /// A set-up that finds no place where the command applies yet, and why;
  /// reported on every run until it does.
  std::string unproven;
  /// A fault of this command under tracking that is being mended
  /// elsewhere; the command runs only with BRIVEL_REVIEW_COMMANDS_KNOWN.
  std::string known;
  /// Steps before the command whose parameters depend on the session (a
  /// place on its pages), made for each session before any of them runs;
  /// after `before`.
  std::function<Steps(Session&)> before_for;

  CommandSetUp with(std::function<std::string(Session&)> make) && {
    params_for = std::move(make);
    return std::move(*this);
  }
  CommandSetUp of(std::string kind) && {
    object = std::move(kind);
    return std::move(*this);
  }
  CommandSetUp pre(Steps steps) && {
    before = std::move(steps);
    return std::move(*this);
  }
  CommandSetUp pre(std::function<Steps(Session&)> make) && {
    before_for = std::move(make);
    return std::move(*this);
  }
  CommandSetUp in(Steps steps) && {
    given = std::move(steps);
    only_alone = true;
    return std::move(*this);
  }
  CommandSetUp post(Steps steps) && {
    after = std::move(steps);
    return std::move(*this);
  }
  CommandSetUp alone() && {
    only_alone = true;
    return std::move(*this);
  }
  CommandSetUp unsure(std::string why) && {
    unproven = std::move(why);
    return std::move(*this);
  }
  CommandSetUp fault(std::string what) && {
    known = std::move(what);
    return std::move(*this);
  }
};

CommandSetUp S(std::string id, At at = At::Caret, std::string params = "{}") {
  return CommandSetUp{std::move(id), at, std::move(params), {}, {}, {}, {}, {}, false, {}, {}, {}};
}

// The border between the first two cells of the first table laid out, as
// the eraser's point or (with `drag`) a drag of it to the right.
std::string border(Session& s, bool drag) {
  const auto laid = s.layout();
  const layout::page::DocLayout* d = laid ? laid->doc_layout() : nullptr;
  if (!d) return "{}";
  // The first page that draws two cells of a table, wherever the layout
  // puts the table.
  for (size_t page = 0; page < d->pages.size(); ++page) {
    const std::vector<cmd::table::CellBox> cells = cmd::table::cell_boxes(d->pages[page].items);
    if (cells.size() < 2) continue;
    const float x = cells[0].rect.x + cells[0].rect.w;
    const float y = cells[0].rect.y + cells[0].rect.h / 2;
    if (drag) return fmt::format(R"({{"page":{},"x":{},"y":{},"toX":{},"toY":{}}})", page, x, y, x + 20, y);
    return fmt::format(R"({{"page":{},"x":{},"y":{}}})", page, x, y);
  }
  return "{}";
}

// A pen stroke for a new table from the caret, where each session's own
// pages show it, leftwards past the text's left edge and 100 pt down: the
// tracked pages show deleted text too, so that one page point lies in
// other text on the two, and the caret lies further right on a line that
// shows deleted text before it. Wider than the text, the table is as wide
// as the text and not indented on both, and the stroke's middle lies
// beside the text, in no table.
std::string pencil_box(Session& s) {
  const auto laid = s.layout();
  const layout::page::DocLayout* d = laid ? laid->doc_layout() : nullptr;
  const auto caret = laid ? laid->caret_on(s.sel.focus, s.caret_page) : std::nullopt;
  if (!d || !caret || caret->page >= d->pages.size()) return R"({"page":0,"x0":100,"y0":560,"x1":300,"y1":660})";
  const geom::Rect& body = d->pages[caret->page].body;
  const float x0 = caret->x;
  // In whole points, so that the stroke's height is exactly 100 on both.
  const float y0 = std::round(caret->y + caret->height / 2);
  return fmt::format(R"({{"page":{},"x0":{},"y0":{},"x1":{},"y1":{}}})", caret->page, x0, y0,
                     body.x - body.w - 40, y0 + 100);
}

// Ink goes where the body's text begins on the first page of each
// session's own pages: the tracked pages show deleted text too, so that
// one page point lies in other text on the two. The points are offsets
// from there along the text's lines and the way they follow each other
// (down the page; leftwards and rightwards in text turned either way), as
// the JSON array of page points.
geom::Point ink_at(Session& s, float along, float across) {
  geom::Point origin{72, 72};
  uint8_t turn = 0;
  const auto laid = s.layout();
  const layout::page::DocLayout* d = laid ? laid->doc_layout() : nullptr;
  if (d && !d->pages.empty()) {
    for (const layout::page::Placed& item : d->pages[0].items) {
      const auto* lines = std::get_if<layout::page::Lines>(&item.item);
      if (!lines || !lines->story.is_body() || lines->path.size() > 3 || lines->first_line != 0) continue;
      origin = lines->origin;
      turn = lines->turn;
      break;
    }
  }
  if (turn == 1) return {origin.x - across, origin.y + along};
  if (turn == 2) return {origin.x + across, origin.y - along};
  return {origin.x + along, origin.y + across};
}

std::string ink_points(Session& s, std::initializer_list<std::pair<float, float>> offsets) {
  std::string out;
  for (const auto& [along, across] : offsets) {
    const geom::Point p = ink_at(s, along, across);
    out += fmt::format("{}[{},{}]", out.empty() ? "" : ",", p.x, p.y);
  }
  return "[" + out + "]";
}

// A link to the first empty text box that may take one, by its Selection
// Pane index: not one a chain already runs into or on from, nor one of the
// selected shape's own.
std::string empty_box(const Session& s) {
  const std::vector<cmd::objects::ObjRef> all = cmd::objects::all_objects(s.doc);
  std::set<uint32_t> linked;
  for (const std::vector<uint32_t>& chain : s.doc.text_box_chains()) linked.insert(chain.begin(), chain.end());
  const doc::Pos selected = s.sel.ordered().first;
  for (size_t k = 0; k < all.size(); ++k) {
    if (all[k].first == selected) continue;
    for (const uint32_t story : all[k].second.text_boxes()) {
      const auto part = s.doc.parts.find(story);
      if (part == s.doc.parts.end() || linked.contains(story)) continue;
      bool empty = true;
      for (const auto& block : part->second.blocks) {
        if (const doc::Paragraph* p = block->para(); !p || !p->text.empty()) empty = false;
      }
      if (empty) return fmt::format(R"({{"target":{}}})", k);
    }
  }
  return "{}";
}

// The floating shape anchored nearest to the selected object in its
// paragraph (the rich document's rectangle, just before its picture),
// added to the selection, at its place in each session. Grouping keeps
// the distance the page shows between the two, and the tracked pages show
// deleted text too: of two objects placed up and down from different
// things (one from the margin, one from its paragraph) that distance is
// another on each session's pages, so only a shape placed from what the
// selected object is placed from is taken.
Steps add_nearest_floating(Session& s) {
  const auto [start, end] = s.sel.ordered();
  const doc::Paragraph* p = s.doc.para(start.story, start.path);
  if (!p) return {};
  const auto selected = p->object_at(start.off);
  const doc::Float* own = selected ? std::visit(
                                         [](const auto& k) -> const doc::Float* {
                                           if constexpr (requires { k.float_; }) return &k.float_;
                                           return nullptr;
                                         },
                                         selected->first->value)
                                   : nullptr;
  if (!own) return {};
  std::optional<uint64_t> nearest;
  const auto distance = [&](uint64_t k) { return k < start.off ? start.off - k : k - start.off; };
  size_t index = 0;
  for (size_t k = p->text.find(doc::OBJECT_ANCHOR); k != std::string::npos && index < p->objects.size();
       k = p->text.find(doc::OBJECT_ANCHOR, k + 1), ++index) {
    const auto* shape = p->objects[index].as<doc::InlineObject::Shape>();
    if (k == start.off || !shape || shape->float_.wrap == doc::Wrap::Inline) continue;
    if (shape->float_.v_rel != own->v_rel || shape->float_.v_align.has_value() != own->v_align.has_value()) continue;
    if (!nearest || distance(k) < distance(*nearest)) nearest = k;
  }
  if (!nearest) return {};
  std::string path;
  for (const uint32_t i : start.path.indices) path += (path.empty() ? "" : ",") + std::to_string(i);
  return {fmt::format(R"(select.addObject={{"pos":{{"story":"body","path":[{}],"off":{}}}}})", path, *nearest)};
}

// A connector's end dragged to a point below and right of where the
// selected connector stands, on each session's own pages: the tracked
// pages show deleted text too, so that one page point lies elsewhere
// beside it on the two. Moved by powers of two, the end's place is as
// exact on both, whatever their pages.
std::string beside_object(Session& s) {
  const auto laid = s.layout();
  const layout::page::DocLayout* d = laid ? laid->doc_layout() : nullptr;
  const auto hit = d ? d->object(s.sel.ordered().first, 0) : std::nullopt;
  if (!hit) return R"({"end":{"x":300,"y":300,"page":0}})";
  return fmt::format(R"({{"end":{{"x":{},"y":{},"page":{}}}}})", double{hit->rect.x} + 128, double{hit->rect.y} + 64,
                     hit->page);
}

// A 4 × 4 PNG.
constexpr std::string_view PNG = "iVBORw0KGgoAAAANSUhEUgAAAAQAAAAECAIAAAAmkwkpAAAAEElEQVR4nGM4IScHRwzEcQCxYxBBO0tjggAAAABJRU5ErkJggg==";

const std::vector<CommandSetUp>& set_ups() {
  static const std::vector<CommandSetUp> all = [] {
    const std::string picture = fmt::format(R"({{"data":"{}"}})", PNG);
    const auto data = [](std::string_view name) { return std::string(BRIVEL_REVIEW_DATA) + "/" + std::string(name); };
    const std::string FLOAT = R"(arrange.wrap={"wrap":"square"})";
    // A stroke, and one round a square, which Convert to Shapes takes for
    // one; a lasso round either.
    const auto INK = [](Session& s) {
      return fmt::format(R"({{"page":0,"points":{}}})", ink_points(s, {{0, 0}, {60, 40}, {100, 20}}));
    };
    const auto BOX_INK = [](Session& s) {
      return fmt::format(R"({{"page":0,"points":{}}})",
                         ink_points(s, {{0, 0}, {50, 0}, {100, 0}, {100, 50}, {100, 100}, {50, 100}, {0, 100}, {0, 50}, {0, 1}}));
    };
    const auto LASSO = [](Session& s) {
      return fmt::format(R"(draw.lasso={{"page":0,"points":{}}})", ink_points(s, {{-50, -50}, {200, -50}, {200, 200}, {-50, 200}}));
    };
    // A point on the stroke.
    const auto ON_INK = [](Session& s) {
      const geom::Point p = ink_at(s, 60, 40);
      return fmt::format(R"({{"page":0,"x":{},"y":{}}})", p.x, p.y);
    };
    const auto STROKE_THEN = [INK](std::function<std::string(Session&)> lasso) {
      return [INK, lasso](Session& s) {
        Steps steps{"draw.stroke=" + INK(s)};
        if (lasso) steps.push_back(lasso(s));
        return steps;
      };
    };
    const auto BOX_THEN_LASSO = [BOX_INK, LASSO](Session& s) { return Steps{"draw.stroke=" + BOX_INK(s), LASSO(s)}; };
    const std::string RECIPIENTS = R"(mailings.recipients={"csv":"Name,City\nAnn,Oslo\nBob,Rome"})";
    std::vector<CommandSetUp> v = {
        // ---- typing and deleting
        S("text.insert", At::Caret, R"({"text":"red fox "})"),
        S("text.backspace"),
        S("text.delete", At::Words),
        S("text.deleteWordBack"),
        S("text.deleteWordForward"),
        S("text.newParagraph"),
        S("text.lineBreak"),
        S("text.pageBreak"),
        S("text.columnBreak"),
        S("text.tab"),
        S("text.backTab", At::Cell),
        S("text.nbsp"),
        S("text.nbHyphen"),
        S("text.optionalHyphen"),
        S("text.emDash"),
        S("text.ellipsis"),
        S("text.copyright"),
        S("text.registered"),
        S("text.trademark"),
        S("text.toggleUnicode").pre({R"(text.insert={"text":"00e9"})"}),
        S("document.setText", At::Caret, R"({"text":"All new text."})"),
        // ---- the clipboard
        S("edit.cut", At::Words),
        S("edit.paste", At::Caret, R"({"text":"pasted words"})"),
        S("edit.pasteText", At::Caret, R"({"text":"plain words"})"),
        S("edit.pasteMerge", At::Caret, R"({"text":"merged words"})"),
        S("edit.pasteSpecial", At::Caret, R"({"as":"text","text":"special words"})"),
        S("edit.pasteAllClipboard", At::Words).pre({"edit.copy"}),
        S("edit.pasteClipboardItem", At::Words, R"({"index":0})").pre({"edit.copy"}),
        S("edit.pasteFormat", At::Words).pre({"format.bold", "edit.copyFormat"}),
        S("edit.replace", At::Caret, R"({"text":"the","with":"THE"})").pre({R"(edit.replace={"text":"the","with":"THE"})"}),
        S("edit.replaceAll", At::Caret, R"({"text":"the","with":"a"})"),
        // ---- character formatting
        S("format.bold", At::Words),
        S("format.italic", At::Words),
        S("format.underline", At::Words),
        S("format.doubleUnderline", At::Words),
        S("format.wordUnderline", At::Words),
        S("format.strikethrough", At::Words),
        S("format.doubleStrikethrough", At::Words),
        S("format.subscript", At::Words),
        S("format.superscript", At::Words),
        S("format.smallCaps", At::Words),
        S("format.allCaps", At::Words),
        S("format.hidden", At::Words),
        S("format.outline", At::Words),
        S("format.shadow", At::Words),
        S("format.emboss", At::Words),
        S("format.engrave", At::Words),
        S("format.border", At::Words),
        S("format.changeCase", At::Words, R"({"mode":"upper"})"),
        S("format.charStyle", At::Words, R"({"style":"Strong"})"),
        S("format.clear", At::Across).pre({"format.bold"}),
        S("format.resetChar", At::Words).pre({"format.italic"}),
        S("format.color", At::Words, R"({"color":"C00000"})"),
        S("format.font", At::Words, R"({"name":"Courier New"})"),
        S("format.size", At::Words, R"({"size":17})"),
        S("format.growFont", At::Words),
        S("format.shrinkFont", At::Words),
        S("format.growFont1", At::Words),
        S("format.shrinkFont1", At::Words),
        S("format.highlight", At::Words, R"({"color":"yellow"})"),
        S("format.shading", At::Words, R"({"color":"DDEEFF"})"),
        S("format.position", At::Words, R"({"points":3})"),
        S("format.scale", At::Words, R"({"percent":150})"),
        S("format.spacing", At::Words, R"({"points":2})"),
        S("format.set", At::Words, R"({"props":{"bold":true,"size":13}})"),
        S("format.enclose", At::Words, R"({"shape":"circle"})"),
        S("format.phonetic", At::Words, R"({"ruby":"rubi"})"),
        S("format.textEffects", At::Words, R"({"style":"outlined"})"),
        // ---- paragraphs
        S("para.align", At::Across, R"({"value":"right"})"),
        S("para.alignLeft", At::Caret).pre({"para.alignCenter"}),
        S("para.alignCenter"),
        S("para.alignRight"),
        S("para.justify"),
        S("para.distribute"),
        S("para.indent", At::Across),
        S("para.outdent").pre({"para.indent"}),
        S("para.indents", At::Caret, R"({"left":24,"firstLine":-12})"),
        S("para.hangingIndent"),
        S("para.removeHanging").pre({"para.hangingIndent"}),
        S("para.spacing", At::Caret, R"({"before":6,"after":18})"),
        S("para.addSpaceBefore"),
        S("para.removeSpaceAfter"),
        S("para.lineSpacing", At::Caret, R"({"value":2})"),
        S("para.single").pre({"para.double"}),
        S("para.oneAndHalf"),
        S("para.double"),
        S("para.keepLines"),
        S("para.keepNext"),
        S("para.widowControl"),
        S("para.pageBreakBefore"),
        S("para.ltr", At::Caret, R"({"value":false})"),
        S("para.rtl"),
        S("para.asianTypography", At::Caret, R"({"kinsoku":false})"),
        S("para.borders", At::Caret, R"({"kind":"all"})"),
        S("para.shading", At::Caret, R"({"color":"FFEEDD"})"),
        S("para.tabs", At::Caret, R"({"set":[{"pos":72,"align":"right"}]})"),
        S("para.set", At::Caret, R"({"props":{"align":"center","spaceBefore":9}})"),
        S("para.style", At::Across, R"({"style":"Heading2"})"),
        S("para.normal", At::Heading),
        S("para.heading1"),
        S("para.heading2"),
        S("para.heading3"),
        S("para.outlineLevel", At::Caret, R"({"level":2})"),
        S("para.reset").pre({"para.alignCenter"}),
        S("para.bullets", At::Across),
        S("para.numbering", At::Across),
        S("para.multilevel", At::Across),
        S("para.listLevel", At::Caret, R"({"level":1})").pre({"para.numbering"}),
        S("para.promote", At::Heading),
        S("para.demote", At::Heading),
        S("para.restartNumbering").pre({"para.numbering"}),
        S("para.setNumberingValue", At::Caret, R"({"value":5})").pre({"para.numbering"}),
        S("para.defineBullet", At::Caret, R"({"char":"*"})"),
        S("para.defineNumber", At::Caret, R"({"format":"upperRoman"})"),
        S("para.moveUp"),
        S("para.moveDown"),
        S("para.sort", At::Across),
        S("list.define", At::Caret, R"~({"levels":[{"format":"decimal","text":"%1)"}]})~"),
        // ---- styles and design
        S("styles.modify", At::Caret, R"({"style":"Heading1","chr":{"italic":true}})"),
        S("styles.rename", At::Caret, R"({"style":"Mine","name":"Yours"})").pre({R"(styles.create={"name":"Mine"})"}),
        S("styles.delete", At::Caret, R"({"style":"MyStyle"})").pre({R"(styles.create={"name":"MyStyle"})"}),
        S("styles.create", At::Caret, R"({"name":"Fresh style"})"),
        S("styles.addToGallery", At::Caret, R"({"style":"Quote"})"),
        S("styles.setVisibility", At::Caret, R"({"style":"Quote","hidden":true})"),
        S("styles.updateToMatch", At::Heading).pre({"format.bold"}),
        S("styles.inspectorClear", At::Caret, R"({"level":"paragraphFormatting"})").pre({"para.alignRight"}),
        S("styles.copyFrom", At::Caret, fmt::format(R"({{"path":"{}","styles":["Heading1"]}})", data("headings.docx"))),
        S("tools.attachTemplate", At::Caret, fmt::format(R"({{"path":"{}"}})", data("headings.docx"))),
        S("tools.detachTemplate"),
        S("tools.linkStyles", At::Caret, R"({"value":true})"),
        S("tools.updateStyles", At::Caret, fmt::format(R"({{"path":"{}"}})", data("headings.docx"))),
        S("design.effects", At::Caret, R"({"name":"Glow"})"),
        S("design.pageBorders", At::Caret, R"({"kind":"box"})"),
        S("design.pageColor", At::Caret, R"({"color":"FFFFEE"})"),
        S("design.paragraphSpacing", At::Caret, R"({"value":"open"})"),
        S("design.styleSet", At::Caret, R"({"name":"lines"})"),
        S("design.theme", At::Caret, R"({"name":"Studio"})"),
        S("design.themeColors", At::Caret, R"({"name":"Gallery"})"),
        S("design.themeFonts", At::Caret, R"({"heading":"Georgia","body":"Verdana"})"),
        S("design.watermark", At::Caret, R"({"text":"DRAFT"})"),
        // ---- page layout
        S("layout.break", At::Caret, R"({"kind":"nextPage"})"),
        S("layout.columns", At::Caret, R"({"count":2})"),
        S("layout.margins", At::Caret, R"({"preset":"narrow"})"),
        S("layout.orientation", At::Caret, R"({"value":"landscape"})"),
        S("layout.size", At::Caret, R"({"name":"A4"})"),
        S("layout.pageSetup", At::Caret, R"({"section":{"pageWidth":600}})"),
        S("layout.lineNumbers", At::Caret, R"({"value":"continuous"})"),
        S("layout.hyphenation", At::Caret, R"({"value":true})"),
        S("layout.documentGrid", At::Caret, R"({"type":"lines","linesPerPage":40})"),
        S("layout.pageNumberFormat", At::Caret, R"({"format":"upperRoman","start":3})"),
        S("layout.sectionRtl", At::Caret, R"({"value":true})"),
        S("layout.textDirection", At::Caret, R"({"value":"down"})"),
        S("layout.verticalAlign"),
        S("layout.differentFirstPage"),
        S("layout.differentOddEven"),
        S("layout.linkToPrevious", At::Caret, R"({"footer":true})"),
        // ---- headers, footers and notes
        S("insert.header", At::Caret, R"({"text":"Head text"})"),
        S("insert.footer", At::Caret, R"({"text":"Foot text"})"),
        S("insert.removeHeader").pre({R"(insert.header={"text":"Head"})"}),
        S("insert.removeFooter").pre({R"(insert.footer={"text":"Foot"})"}),
        S("insert.editHeader"),
        S("insert.editFooter"),
        S("insert.pageNumber", At::Caret, R"({"position":"bottom"})"),
        S("hf.position", At::Caret, R"({"header":30,"footer":30})"),
        S("references.footnote", At::Caret, R"({"text":"A new note."})"),
        S("references.endnote", At::Caret, R"({"text":"An end note."})"),
        S("references.convertNotes", At::Caret, R"({"to":"endnote"})"),
        S("references.noteOptions", At::Caret, R"({"kind":"footnote","numFmt":"lowerRoman"})"),
        // ---- inserting
        S("insert.table", At::Caret, R"({"rows":2,"cols":2})"),
        S("insert.picture", At::Caret, picture),
        S("insert.icon", At::Caret, R"({"id":"star"})"),
        S("insert.shape", At::Caret, R"({"kind":"ellipse"})"),
        S("insert.textBox", At::Caret, R"({"text":"boxed words"})"),
        S("insert.chart", At::Caret, R"({"type":"bar"})"),
        S("insert.smartArt", At::Caret),
        S("insert.canvas", At::Caret),
        S("insert.wordArt", At::Caret, R"({"text":"Art"})"),
        S("insert.equation", At::Caret, R"({"linear":"x^2"})"),
        S("insert.symbol", At::Caret, R"({"char":"§"})"),
        S("insert.horizontalLine"),
        S("insert.pageBreak"),
        S("insert.blankPage"),
        S("insert.coverPage", At::Caret, R"({"title":"Cover"})"),
        S("insert.link", At::Words, R"({"url":"https://example.invalid/new"})"),
        S("insert.removeLink", At::Words),
        S("insert.bookmark", At::Words, R"({"name":"fresh"})"),
        S("insert.field", At::Caret, R"({"instr":"PAGE","result":"1"})"),
        S("insert.dateField"),
        S("insert.timeField"),
        S("insert.pageField"),
        S("insert.dateTime", At::Caret, R"({"format":"yyyy-MM-dd"})"),
        S("insert.docProperty", At::Caret, R"({"name":"Title"})"),
        S("insert.dropCap", At::Caret, R"({"lines":3})"),
        S("insert.crossReference", At::Caret, R"({"to":"bookmark","target":"intro"})"),
        S("insert.textFromFile", At::Caret, fmt::format(R"({{"path":"{}"}})", data("paras.docx"))),
        S("insert.object", At::Caret, fmt::format(R"({{"path":"{}"}})", data("paras.docx"))),
        S("insert.spreadsheet", At::Caret, R"({"csv":"a,b\n1,2"})"),
        S("insert.signatureLine", At::Caret, R"({"signer":"Ann"})"),
        S("insert.quickParts", At::Words, R"({"insert":"Part"})").pre({R"(insert.quickParts={"save":"Part"})"}),
        S("insert.autoText", At::Words, R"({"insert":"Auto"})").pre({R"(insert.autoText={"save":"Auto"})"}),
        // ---- fields
        S("fields.lock", At::InObject).of("field"),
        S("fields.unlock", At::InObject).of("field").pre({"fields.lock"}),
        S("fields.setCode", At::InObject, R"({"code":"NUMPAGES"})").of("field"),
        S("fields.toggleCode", At::InObject).of("field"),
        S("fields.unlink", At::InObject).of("field"),
        // ---- references
        S("references.toc"),
        S("references.updateToc").in({"references.toc"}),
        S("references.removeToc").in({"references.toc"}),
        S("references.addText", At::Caret, R"({"level":2})"),
        S("references.caption", At::Caret, R"({"label":"Figure","text":"A figure"})"),
        S("references.tableOfFigures"),
        S("references.updateFigures").in({"references.tableOfFigures"}),
        S("references.updateFields"),
        S("references.markEntry", At::Words),
        S("references.index"),
        S("references.updateIndex").in({R"(references.markEntry={"entry":"report"})", "references.index"}),
        S("references.citation", At::Caret, R"({"tag":"Src1"})")
            .pre({R"(references.sources={"add":{"tag":"Src1","type":"book","title":"A book","author":"Writer"}})"}),
        S("references.sources", At::Caret, R"({"add":{"tag":"Src2","type":"book","title":"B"}})"),
        S("references.citationStyle", At::Caret, R"({"style":"MLA"})"),
        S("references.bibliography"),
        S("references.markCitation", At::Words, R"({"category":"Cases"})"),
        S("references.tableOfAuthorities"),
        S("references.updateAuthorities").in({"references.tableOfAuthorities"}),
        // ---- tables
        S("table.insertRowAbove", At::Cell),
        S("table.insertRowBelow", At::Cell),
        S("table.insertColumnLeft", At::Cell),
        S("table.insertColumnRight", At::Cell),
        S("table.deleteRow", At::Cell),
        S("table.deleteColumn", At::Cell),
        S("table.deleteCells", At::Cell),
        S("table.deleteTable", At::Cell),
        S("table.merge", At::Cells),
        S("table.split", At::Cell, R"({"columns":2})"),
        S("table.splitTable", At::Cell),
        S("table.sort", At::Cell),
        S("table.toText", At::Cell),
        S("table.fromText", At::Across),
        S("table.formula", At::Cell, R"~({"formula":"=SUM(ABOVE)"})~"),
        S("table.autofit", At::Cell, R"({"mode":"fixed"})"),
        S("table.borders", At::Cell, R"({"kind":"all","width":1})"),
        S("table.shading", At::Cell, R"({"color":"EEEEEE"})"),
        S("table.cellAlign", At::Cell, R"({"value":"center"})"),
        S("table.cellMargins", At::Cell, R"({"top":4,"left":8})"),
        S("table.columnWidth", At::Cell, R"({"width":90})"),
        S("table.rowHeight", At::Cell, R"({"height":30})"),
        S("table.distributeColumns", At::Cell),
        S("table.distributeRows", At::Cell),
        S("table.properties", At::Cell, R"({"align":"center"})"),
        S("table.repeatHeader", At::Cell),
        S("table.rtl", At::Cell),
        S("table.textDirection", At::Cell, R"({"value":"btLr"})"),
        S("table.style", At::Cell, R"({"style":"TableGrid"})"),
        S("table.look", At::Cell, R"({"bandedRows":false})"),
        S("table.quick", At::Caret, R"({"name":"Calendar 1"})"),
        S("table.altText", At::Cell, R"({"text":"A table"})"),
        S("table.newStyle", At::Cell, R"({"name":"My table"})"),
        S("table.modifyStyle", At::Cell, R"({"style":"TableGrid","shading":"EEEEEE"})"),
        S("table.deleteStyle", At::Cell, R"({"style":"My table"})")
            .pre({R"(table.newStyle={"name":"My table"})"}),
        S("table.borderPainter", At::Cell),
        S("table.draw", At::Caret, R"({"page":0,"x0":100,"y0":560,"x1":300,"y1":660})").with(pencil_box),
        S("table.eraser", At::Cell).with([](Session& s) { return border(s, false); }),
        S("table.resizeDrag", At::Cell).with([](Session& s) { return border(s, true); }),
        // ---- Outline view
        S("outline.promote", At::Heading).pre({"view.outline"}).post({"view.printLayout"}),
        S("outline.demote", At::Heading).pre({"view.outline"}).post({"view.printLayout"}),
        S("outline.promoteToHeading1", At::Caret).pre({"view.outline"}).post({"view.printLayout"}),
        S("outline.demoteToBody", At::Heading).pre({"view.outline"}).post({"view.printLayout"}),
        S("outline.level", At::Caret, R"({"level":2})").pre({"view.outline"}).post({"view.printLayout"}),
        S("outline.moveUp", At::Heading).pre({"view.outline"}).post({"view.printLayout"}),
        S("outline.moveDown", At::Heading).pre({"view.outline"}).post({"view.printLayout"}),
        // ---- review
        S("review.newComment", At::Words, R"({"text":"a remark"})"),
        S("review.reply", At::Caret, R"({"id":0,"text":"an answer"})"),
        S("review.editComment", At::Caret, R"({"id":0,"text":"edited"})"),
        S("review.deleteComment", At::Caret, R"({"id":0})"),
        S("review.resolveComment", At::InObject).of("commentStart"),
        S("review.accept", At::Words).alone(),
        S("review.reject", At::Words).alone(),
        S("review.acceptAll").alone(),
        S("review.rejectAll").alone(),
        S("review.trackChanges", At::Caret, R"({"value":true})").alone(),
        S("review.applySuggestion", At::Words, R"({"text":"suggested"})"),
        S("review.language", At::Words, R"({"lang":"fr-FR"})"),
        S("review.restrict", At::Caret, R"({"mode":"none"})"),
        S("review.compare", At::Caret, R"({"text":"A revised text."})"),
        S("review.combine", At::Caret, R"({"text":"A revised text."})"),
        // ---- file and tools
        S("file.properties", At::Caret, R"({"title":"New title"})"),
        S("file.protect", At::Caret, R"({"mode":"none"})"),
        S("file.inspect", At::Caret, R"({"remove":["properties"]})"),
        // ---- pictures and objects
        S("picture.altText", At::Object, R"({"text":"described"})").of("image"),
        S("picture.border", At::Object, R"({"color":"FF0000","width":2})").of("image"),
        S("picture.change", At::Object, picture).of("image"),
        S("picture.color", At::Object, R"({"saturation":0})").of("image"),
        S("picture.compress", At::Object).of("image"),
        S("picture.corrections", At::Object, R"({"brightness":20})").of("image"),
        S("picture.crop", At::Object, R"({"left":1})").of("image"),
        S("picture.effects", At::Object, R"({"shadow":true})").of("image"),
        S("picture.iconColor", At::Object, R"({"color":"00AA00"})").of("image"),
        S("picture.removeBackground", At::Object).of("image"),
        S("picture.reset", At::Object).of("image"),
        S("picture.size", At::Object, R"({"width":40})").of("image"),
        S("picture.style", At::Object, R"({"style":"simpleFrame"})").of("image"),
        S("picture.transparency", At::Object, R"({"percent":30})").of("image"),
        S("object.altText", At::Object, R"({"text":"shape words"})").of("shape"),
        S("arrange.align", At::Object, R"({"value":"center"})").of("shape").pre({FLOAT}),
        S("arrange.bounds", At::Object, R"({"width":80})").of("shape"),
        S("arrange.bringForward", At::Object).of("shape"),
        S("arrange.sendBackward", At::Object).of("shape"),
        S("arrange.group", At::Object).of("image").pre(add_nearest_floating),
        S("arrange.ungroup", At::Object)
            .of("image")
            .pre([](Session& s) {
              Steps steps = add_nearest_floating(s);
              steps.push_back("arrange.group");
              return steps;
            }),
        // Fixed on the page where it stands: the tracked pages show deleted
        // text too, so once changes are pending the two sessions see it at
        // other places and fix it there. Made alone, over pages that agree.
        S("arrange.moveWithText", At::Object, R"({"value":false})").of("shape").pre({FLOAT}).alone(),
        S("arrange.nudge", At::Object, R"({"dx":5})").of("shape").pre({FLOAT}),
        S("arrange.position", At::Object, R"({"preset":"topLeft"})").of("shape"),
        S("arrange.rotate", At::Object, R"({"direction":"right"})").of("shape"),
        S("arrange.rotation", At::Object, R"({"degrees":30})").of("shape"),
        S("arrange.wrap", At::Object, R"({"wrap":"square"})").of("shape"),
        S("arrange.wrapText", At::Object, R"({"side":"left"})").of("shape").pre({FLOAT}),
        S("shape.fill", At::Object, R"({"color":"00FF00"})").of("shape"),
        S("shape.outline", At::Object, R"({"color":"0000FF"})").of("shape"),
        S("shape.effects", At::Object, R"({"shadow":true})").of("shape"),
        S("shape.change", At::Object, R"({"kind":"star"})").of("shape"),
        S("shape.textDirection", At::Object, R"({"dir":"vert"})").of("shape"),
        S("shape.alignText", At::Object, R"({"anchor":"ctr"})").of("shape"),
        S("shape.link", At::Object).of("shape").with(empty_box),
        S("shape.breakLink", At::Object).of("shape"),
        S("shape.connect", At::Object, R"({"end":{"x":300,"y":300,"page":0}})").of("shape").with(beside_object),
        S("wordArt.style", At::Object, R"({"style":"hollow"})").of("shape"),
        S("wordArt.textFill", At::Object, R"({"color":"FF0000"})").of("shape"),
        S("wordArt.textOutline", At::Object, R"({"color":"0000FF"})").of("shape"),
        S("wordArt.transform", At::Object, R"({"preset":"textArchUp"})").of("shape"),
        S("chart.type", At::Object, R"({"type":"pie"})").of("graphic"),
        S("chart.title", At::Object, R"({"text":"Sales"})").of("graphic"),
        S("chart.legend", At::Object, R"({"pos":"bottom"})").of("graphic"),
        S("chart.dataLabels", At::Object, R"({"on":true})").of("graphic"),
        S("chart.editData", At::Object, R"({"data":{"categories":["a","b"],"series":[{"name":"s","values":[1,2]}]}})")
            .of("graphic"),
        S("smartArt.addShape", At::Object).of("graphic"),
        S("smartArt.colors", At::Object, R"({"variant":"colorful"})").of("graphic"),
        S("smartArt.demote", At::Object).of("graphic"),
        S("smartArt.promote", At::Object).of("graphic").pre({"smartArt.demote"}),
        S("smartArt.items", At::Object, R"({"items":["one","two"]})").of("graphic"),
        S("smartArt.layout", At::Object, R"({"layout":"cycle"})").of("graphic"),
        S("smartArt.reset", At::Object).of("graphic"),
        S("canvas.expand", At::Object).of("group"),
        S("canvas.fit", At::Object).of("group"),
        S("canvas.member", At::Object, R"({"index":0,"x":10,"y":10})").of("group"),
        S("canvas.scale", At::Object, R"({"factor":1.5})").of("group"),
        // ---- equations
        S("equation.type", At::Object, R"({"text":"+1"})").of("equation").pre({"equation.edit"}),
        S("equation.backspace", At::Object).of("equation").pre({"equation.edit"}),
        S("equation.delete", At::Object).of("equation").pre({"equation.edit"}),
        S("equation.enter", At::Object).of("equation").pre({"equation.edit"}),
        S("equation.insertSymbol", At::Object, R"({"char":"α"})").of("equation").pre({"equation.edit"}),
        S("equation.insertStructure", At::Object, R"({"linear":"a/b"})").of("equation").pre({"equation.edit"}),
        // The caret in the superscript of x².
        S("equation.structure", At::Object, R"({"action":"remove"})")
            .of("equation")
            .in({R"(equation.set={"linear":"x^2"})"})
            .pre({R"(equation.edit={"pos":{"path":[[0,1]],"off":1}})"}),
        S("equation.convert", At::Object, R"({"to":"linear"})").of("equation"),
        S("equation.display", At::Object, R"({"value":true})").of("equation"),
        S("equation.justify", At::Object, R"({"jc":"left"})").of("equation"),
        S("equation.number", At::Object, R"({"value":true})").of("equation"),
        S("equation.set", At::Object, R"({"linear":"y=mx+b"})").of("equation"),
        // ---- content controls
        S("developer.richText", At::Words),
        S("developer.plainText", At::Words),
        S("developer.checkBox", At::Caret),
        S("developer.comboBox", At::Caret),
        S("developer.dropDown", At::Caret),
        S("developer.datePicker", At::Caret),
        S("developer.picture", At::Caret),
        S("developer.buildingBlock", At::Caret),
        S("developer.repeatingSection", At::Words),
        S("developer.removeControl", At::Caret, R"({"control":"gone"})").in({R"(developer.richText={"tag":"gone"})"}),
        S("developer.properties", At::Words, R"({"title":"Named"})").in({"developer.richText"}),
        S("developer.toggleCheckBox", At::Caret, R"({"control":"box"})").in({R"(developer.checkBox={"tag":"box"})"}),
        S("developer.chooseItem", At::Caret, R"({"control":"colour","text":"Green"})")
            .in({R"(developer.dropDown={"tag":"colour","items":["Red","Green","Blue"]})"}),
        S("developer.setDate", At::Caret, R"({"control":"when","date":"2024-02-03"})")
            .in({R"(developer.datePicker={"tag":"when"})"}),
        // ---- ink
        S("draw.stroke", At::Caret).with(INK),
        S("draw.erase", At::Caret).pre(STROKE_THEN(nullptr)).with(ON_INK),
        S("draw.convertInk", At::Caret).pre(BOX_THEN_LASSO),
        S("draw.lassoColor", At::Caret, R"({"color":"FF0000"})").pre(STROKE_THEN(LASSO)),
        S("draw.lassoDelete", At::Caret).pre(STROKE_THEN(LASSO)),
        S("draw.lassoMove", At::Caret, R"({"dx":10,"dy":10})").pre(STROKE_THEN(LASSO)),
        // ---- mailings
        S("mailings.insertField", At::Caret, R"({"field":"Name"})"),
        S("mailings.addressBlock"),
        S("mailings.greetingLine"),
        S("mailings.rules", At::Caret, R"({"rule":"NEXT"})"),
        S("mailings.preview").pre({RECIPIENTS}),
        S("mailings.next").pre({RECIPIENTS}),
        S("mailings.previous").pre({RECIPIENTS, "mailings.next"}),
        S("mailings.findRecipient", At::Caret, R"({"text":"Bob"})").pre({RECIPIENTS}),
        S("mailings.finish").pre({RECIPIENTS}),
        S("mailings.envelopes", At::Caret, R"({"delivery":"Ann\nStreet 1"})"),
        S("mailings.labels", At::Caret, R"({"text":"Label"})"),
    };
    return v;
  }();
  return all;
}

const CommandSetUp* set_up_of(std::string_view id) {
  for (const CommandSetUp& s : set_ups()) {
    if (s.id == id) return &s;
  }
  return nullptr;
}

std::shared_ptr<const Registry> table() { return shared_registry(); }

// ------------------------------------------------------------ fixtures

/// A document with pending changes is edited on from where it stands: the
/// untracked side starts from it accepted, and Reject All must give it
/// rejected.
struct Fixture {
  std::string name;
  doc::Document tracked;
  doc::Document untracked;
  doc::Document original;
};

Fixture fixture_of(std::string name, doc::Document d) {
  doc::Document accepted = cmd::review::changes(d).empty() ? d : resolved(d, true);
  doc::Document rejected = cmd::review::changes(d).empty() ? d : resolved(d, false);
  // The untracked side edits untracked, whatever switch the file was saved with.
  accepted.settings.track_changes = false;
  return Fixture{std::move(name), std::move(d), std::move(accepted), std::move(rejected)};
}

std::string end_of(const Session& s, uint32_t block) { return caret(block, s.doc.body[block]->para()->text.size()); }

// Headings with bookmarks, a comment, a PAGE field and a footnote, a link,
// a list, a table, and one object of each kind in paragraphs of their own.
doc::Document rich() {
  Session s = session_over(test::document({
      "Quarterly report",                                    // 0 title
      "Introduction",                                        // 1 heading, bookmarked
      "The body of the text has a comment on these words.",  // 2
      "Details",                                             // 3 heading, bookmarked
      "First point of the list",                             // 4
      "Second point of the list",                            // 5
      "A page field here: and a note.",                      // 6
      "A link to the site and more words.",                  // 7
      "Before the table.",                                   // 8 (the table goes after it)
      "Pictures: ",                                          // 9
      "Graphics: ",                                          // 10
      "Drawing: ",                                           // 11
      "Math and a control here.",                            // 12
      "Closing",                                             // 13 heading, bookmarked
      "The very end of it all.",                             // 14
  }));
  const std::string png = fmt::format(R"(insert.picture={{"data":"{}"}})", PNG);
  const auto text = [](std::string_view words) { return fmt::format(R"(select.text={{"text":"{}"}})", words); };
  // Objects go in at the end of their paragraphs, the last first.
  run_steps(s,
            {caret(0, 0), R"(para.style={"style":"Title"})", caret(1, 0), R"(para.style={"style":"Heading1"})",
             caret(3, 0), R"(para.style={"style":"Heading2"})", caret(13, 0), R"(para.style={"style":"Heading1"})",
             text("Introduction"), R"(insert.bookmark={"name":"intro"})", text("Details"),
             R"(insert.bookmark={"name":"details"})", text("Closing"), R"(insert.bookmark={"name":"closing"})",
             text("these words"), R"(review.newComment={"text":"on these words"})", range(4, 0, 5, 3),
             "para.numbering", end_of(s, 6),
             R"(references.footnote={"text":"The note."})", caret(6, 19),
             R"(insert.field={"instr":"PAGE","result":"1"})", text("site"),
             R"(insert.link={"url":"https://example.invalid/site"})", end_of(s, 9), png, end_of(s, 9),
             R"(insert.shape={"kind":"rectangle"})", end_of(s, 9), R"(insert.textBox={"text":"boxed"})", end_of(s, 9),
             "insert.textBox", end_of(s, 9), "insert.textBox", end_of(s, 9), "insert.textBox", end_of(s, 9),
             R"(insert.shape={"kind":"straightConnector"})",
             end_of(s, 10), R"(insert.chart={"type":"column"})", end_of(s, 10), "insert.smartArt", end_of(s, 11), "insert.canvas", R"(insert.shape={"kind":"ellipse"})",
             end_of(s, 11), R"(insert.wordArt={"text":"Art"})", caret(12, 4),
             R"(insert.equation={"linear":"a+b","edit":false})", end_of(s, 8), R"(insert.table={"rows":2,"cols":2})"},
            "rich");
  // Content controls: inline round words of the equation's paragraph, and
  // a check box, a drop-down and a date picker at the closing heading's end.
  run_steps(s,
            {text("a control"), "developer.richText", end_of(s, 15), "developer.checkBox", end_of(s, 15),
             R"(developer.dropDown={"tag":"colour","items":["Red","Green","Blue"]})", end_of(s, 15),
             "developer.datePicker"},
            "controls");
  // The box with text runs on into the first empty one.
  for (const cmd::objects::ObjRef& o : cmd::objects::all_objects(s.doc)) {
    const std::vector<uint32_t> boxes = o.second.text_boxes();
    if (boxes.empty() || !s.doc.parts.contains(boxes[0])) continue;
    const auto& blocks = s.doc.parts.at(boxes[0]).blocks;
    if (blocks.empty() || !blocks[0]->para() || blocks[0]->para()->text.empty()) continue;
    doc::Pos after = o.first;
    after.off += doc::OBJECT_ANCHOR.size();
    s.sel = Selection{o.first, after};
    ok(s, "shape.link", empty_box(s));
    break;
  }
  // The picture and the rectangle float, so that they can be grouped.
  std::optional<doc::Path> pictures;
  for (const cmd::objects::ObjRef& o : cmd::objects::all_objects(s.doc)) {
    const bool picture = std::holds_alternative<doc::InlineObject::Image>(o.second.value);
    if (picture) pictures = o.first.path;
    const auto* shape = std::get_if<doc::InlineObject::Shape>(&o.second.value);
    if (!picture && !(shape && o.second.text_boxes().empty() && o.first.path == pictures)) continue;
    doc::Pos after = o.first;
    after.off += doc::OBJECT_ANCHOR.size();
    s.sel = Selection{o.first, after};
    ok(s, "arrange.wrap", R"({"wrap":"square"})");
  }
  // Cell texts, found again after the table went in.
  for (const doc::Path& path : s.doc.para_paths(doc::StoryRef::body())) {
    if (path.indices.size() < 4) continue;
    s.sel = Selection::caret(doc::Pos{doc::StoryRef::body(), path, 0});
    ok(s, "text.insert", fmt::format(R"({{"text":"cell {}{}"}})", path.indices[1], path.indices[2]));
  }
  s.sel = Selection::caret(doc::Pos::body(0, 0));
  return std::move(s.doc);
}

// The rich document with a table, the paragraph before it and the closing
// paragraphs deleted whole under tracking, and a word of the commented
// paragraph deleted.
doc::Document pending() {
  Session s = session_over(rich());
  run_steps(s,
            {R"(review.trackChanges={"value":true})", R"(select.text={"text":"cell 00"})", "table.deleteTable",
             R"(select.text={"text":"Before the table."})", "select.paragraph", "text.delete", range(2, 4, 2, 9),
             "text.delete"},
            "pending");
  // The paragraph with the equation and an inline control, deleted whole.
  run_steps(s, {caret(14, 0), "select.paragraph", "text.delete"}, "pending");
  return std::move(s.doc);
}

// The headings file with a bookmark on every heading.
doc::Document bookmarked_headings() {
  Session s = session_over(read_docx(data_bytes("headings.docx")));
  int n = 0;
  for (uint32_t k = 0; k < s.doc.body.size(); ++k) {
    const doc::Paragraph* p = s.doc.body[k]->para();
    if (!p || !p->props->style || !p->props->style->starts_with("Heading") || p->text.empty()) continue;
    s.sel = Selection{doc::Pos::body(k, 0), doc::Pos::body(k, p->text.size())};
    ok(s, "insert.bookmark", fmt::format(R"({{"name":"h{}"}})", ++n));
  }
  return std::move(s.doc);
}

const std::vector<Fixture>& fixtures() {
  static const std::vector<Fixture> all = [] {
    std::vector<Fixture> out;
    out.push_back(fixture_of("rich", rich()));
    out.push_back(fixture_of("pending", pending()));
    out.push_back(fixture_of("headings", bookmarked_headings()));
    out.push_back(fixture_of("table", read_docx(data_bytes("table.docx"))));
    return out;
  }();
  return all;
}

// ------------------------------------------------------------ placing

/// A selection in the paragraphs a reader sees: anchor and focus.
using Place = std::pair<Target, Target>;

uint64_t boundary(const std::string& text, uint64_t off) {
  off = std::min<uint64_t>(off, text.size());
  while (off > 0 && off < text.size() && (static_cast<unsigned char>(text[off]) & 0xC0) == 0x80) --off;
  return off;
}

bool heading(const doc::Document& d, const Visible& v) {
  const doc::Paragraph* p = d.para(doc::StoryRef::body(), v.first);
  return p && p->props->style && p->props->style->starts_with("Heading");
}

/// The kind of the object anchored at byte `off` of a visible paragraph of
/// a document without changes, or empty.
std::string object_at(const doc::Document& d, const Visible& v, uint64_t off) {
  const doc::Pos pos = tracked_pos(v, off + 1);
  const doc::Paragraph* p = d.para(doc::StoryRef::body(), pos.path);
  if (!p || pos.off < 1) return "";
  const uint64_t at = pos.off - 1;
  if (p->text.compare(at, doc::OBJECT_ANCHOR.size(), doc::OBJECT_ANCHOR) != 0) return "";
  size_t index = 0;
  for (size_t k = p->text.find(doc::OBJECT_ANCHOR); k != std::string::npos && k < at;
       k = p->text.find(doc::OBJECT_ANCHOR, k + 1)) {
    ++index;
  }
  if (index >= p->objects.size()) return "";
  return std::string(doc::INLINE_OBJECT_TYPES[p->objects[index].value.index()]);
}

/// Every place where a set-up may run, in the untracked document (which
/// holds no changes), in a fixed order.
std::vector<Place> places(const Session& untracked, const CommandSetUp& set_up) {
  const std::vector<Visible> v = visible(untracked.doc);
  std::vector<Place> out;
  for (size_t i = 0; i < v.size(); ++i) {
    const std::string& text = v[i].text;
    const bool in_cell = !v[i].container.empty();
    const uint64_t mid = boundary(text, text.size() / 2);
    const auto caret_at = [&](uint64_t off) { out.push_back({Target{i, off}, Target{i, off}}); };
    switch (set_up.at) {
      case At::Caret:
        if (in_cell) break;
        for (uint64_t off : {uint64_t{0}, mid, uint64_t{text.size()}}) caret_at(off);
        break;
      case At::Heading:
        if (!heading(untracked.doc, v[i])) break;
        for (uint64_t off : {uint64_t{0}, mid}) caret_at(off);
        break;
      case At::Cell:
        if (!in_cell) break;
        for (uint64_t off : {uint64_t{0}, uint64_t{text.size()}}) caret_at(off);
        break;
      case At::Words:
        if (in_cell || text.empty()) break;
        out.push_back({Target{i, 0}, Target{i, boundary(text, 5)}});
        out.push_back({Target{i, 0}, Target{i, boundary(text, 1)}});
        out.push_back({Target{i, mid}, Target{i, text.size()}});
        break;
      case At::Across:
      case At::Cells:
        if (in_cell != (set_up.at == At::Cells)) break;
        for (size_t j = i + 1; j < v.size() && j < i + 3; ++j) {
          if (v[j].container != v[i].container && set_up.at == At::Across) continue;
          if (set_up.at == At::Cells && (v[j].container.size() != v[i].container.size() || v[j].container.empty()))
            continue;
          out.push_back({Target{i, mid}, Target{j, boundary(v[j].text, v[j].text.size() / 2)}});
          out.push_back({Target{i, 0}, Target{j, 0}});
        }
        break;
      case At::Whole:
        if (i == 0) caret_at(0);
        break;
      case At::Object:
      case At::InObject:
        for (size_t k = text.find(doc::OBJECT_ANCHOR); k != std::string::npos;
             k = text.find(doc::OBJECT_ANCHOR, k + 1)) {
          const std::string kind = object_at(untracked.doc, v[i], k);
          if (kind.empty() || (!set_up.object.empty() && kind != set_up.object)) continue;
          const uint64_t after = k + doc::OBJECT_ANCHOR.size();
          if (set_up.at == At::Object) {
            out.push_back({Target{i, k}, Target{i, after}});
          } else {
            out.push_back({Target{i, after}, Target{i, after}});
          }
        }
        break;
    }
  }
  return out;
}

/// Puts both sessions' selections at the place and runs the set-up there.
/// Empty when the two sessions agree (see both_here); `refused` tells
/// whether the tracked one refused the command itself, `changes` the
/// untracked session's count of changes just before it.
std::string run_at(Pair& pair, const CommandSetUp& set_up, const Place& place, bool& refused, uint64_t& changes,
                   doc::Document* original = nullptr, const std::string& drawn = "") {
  refused = false;
  for (Session* s : {&pair.untracked, &pair.tracked}) {
    s->sel = Selection{at(*s, place.first), at(*s, place.second)};
    if (set_up.at == At::Whole && !s->run("select.all", params("{}"))) return "select.all failed";
  }
  if (!set_up.given.empty()) {
    for (Session* s : {&pair.untracked, &pair.tracked}) {
      const bool tracked = s->doc.settings.track_changes;
      s->doc.settings.track_changes = false;
      for (const std::string& step : set_up.given) {
        const size_t eq = step.find('=');
        auto done = s->run(step.substr(0, eq), params(eq == std::string::npos ? "{}" : step.substr(eq + 1)));
        if (!done) {
          s->doc.settings.track_changes = tracked;
          return "given " + step + " failed: " + done.error().to_string();
        }
      }
      s->doc.settings.track_changes = tracked;
    }
    if (original) *original = pair.tracked.doc;
  }
  for (const std::string& step : set_up.before) {
    const size_t eq = step.find('=');
    if (std::string fail = both_here(pair, step.substr(0, eq), eq == std::string::npos ? "{}" : step.substr(eq + 1));
        !fail.empty()) {
      return "before " + set_up.id + ": " + fail;
    }
  }
  if (set_up.before_for) {
    const Steps untracked = set_up.before_for(pair.untracked);
    const Steps tracked = set_up.before_for(pair.tracked);
    for (size_t k = 0; k < untracked.size() && k < tracked.size(); ++k) {
      const size_t eq = untracked[k].find('=');
      const size_t tracked_eq = tracked[k].find('=');
      const std::string p = eq == std::string::npos ? "{}" : untracked[k].substr(eq + 1);
      const std::string tracked_p = tracked_eq == std::string::npos ? "{}" : tracked[k].substr(tracked_eq + 1);
      if (std::string fail = both_here(pair, untracked[k].substr(0, eq), p, nullptr, tracked_p); !fail.empty()) {
        return "before " + set_up.id + ": " + fail;
      }
    }
  }
  changes = pair.untracked.changes;
  const std::string& fixed = drawn.empty() ? set_up.params : drawn;
  const std::string p = set_up.params_for ? set_up.params_for(pair.untracked) : fixed;
  const std::string tracked_p = set_up.params_for ? set_up.params_for(pair.tracked) : fixed;
  std::string fail = both_here(pair, set_up.id, p, &refused, tracked_p);
  if (!fail.empty()) return fail;
  for (const std::string& step : set_up.after) {
    const size_t eq = step.find('=');
    if (std::string after = both_here(pair, step.substr(0, eq), eq == std::string::npos ? "{}" : step.substr(eq + 1));
        !after.empty()) {
      return "after " + set_up.id + ": " + after;
    }
  }
  return "";
}

std::string place_name(const Place& p) {
  return fmt::format("({}:{})-({}:{})", p.first.para, p.first.off, p.second.para, p.second.off);
}

// ------------------------------------------------------------ the check

/// What comparing Reject All with the original leaves out once a command
/// the table declares outside tracking has changed the document, by the
/// kind it declares: members of the document file, anchored objects and
/// parts by their kinds, the sections' header and footer parts. The one
/// list of what the comparisons leave out; Accept All is held to the
/// untracked edit whole.
struct LeftOut {
  Untracked kind;
  std::vector<std::string_view> members;
  std::vector<std::string_view> objects;
  std::vector<std::string_view> parts;
  bool header_parts = false;
  /// Nothing is left to compare (answers resolve the changes; a new
  /// document is no edit of this one).
  bool everything = false;
};

const std::vector<LeftOut>& left_out() {
  static const std::vector<LeftOut> list = {
      // Styles and lists are left out after every command, too (see
      // Outside): a definition has no tracked form, so Reject All keeps
      // those that rejected insertions brought. Themes and templates live
      // in the settings.
      // A theme colours the objects that take their colours from it.
      {Untracked::Definitions, {"styles", "numbering", "settings"}, {"image", "graphic", "shape", "group"}, {}},
      {Untracked::Comments, {"comments"}, {"commentStart", "commentEnd"}, {"comment"}},
      // Sources bring the bibliography style into the settings.
      {Untracked::Bookmarks, {"sources", "settings"}, {"bookmarkStart", "bookmarkEnd", "field", "fieldStart",
                                                       "controlStart", "controlEnd"}, {}},
      // A watermark is saved in the header.
      {Untracked::Settings, {"settings", "customProps"}, {}, {"header", "footer"}, true},
      {Untracked::HeadersFooters, {}, {}, {"header", "footer"}, true},
      {Untracked::Objects, {}, {"image", "graphic", "shape", "group"}, {"textBox"}},
      {Untracked::Answers, {}, {}, {}, false, true},
      {Untracked::NewDocument, {}, {}, {}, false, true},
  };
  return list;
}

/// The kinds of a set of outside changes, and whether anything is left to
/// compare.
struct Outside {
  std::set<Untracked> kinds;
  bool nothing_left() const {
    for (const LeftOut& l : left_out()) {
      if (l.everything && kinds.contains(l.kind)) return true;
    }
    return false;
  }
};

// The document less what the kinds leave out, and the members of the file
// to leave out with it.
doc::Document without(doc::Document d, const Outside& outside, std::vector<std::string_view>& members) {
  std::set<std::string_view> objects;
  std::set<std::string_view> parts;
  bool header_parts = false;
  // Definitions rejected insertions brought stay after any command.
  members.insert(members.end(), {"styles", "numbering"});
  for (const LeftOut& l : left_out()) {
    if (!outside.kinds.contains(l.kind)) continue;
    members.insert(members.end(), l.members.begin(), l.members.end());
    objects.insert(l.objects.begin(), l.objects.end());
    parts.insert(l.parts.begin(), l.parts.end());
    header_parts = header_parts || l.header_parts;
  }
  if (!parts.empty()) {
    std::vector<uint32_t> gone;
    for (const auto& [number, part] : d.parts) {
      if (parts.contains(doc::PART_KIND_NAMES[static_cast<size_t>(part.kind)])) gone.push_back(number);
    }
    for (const uint32_t number : gone) d.parts.mut().erase(number);
  }
  if (!objects.empty()) {
    std::vector<doc::StoryRef> stories = {doc::StoryRef::body()};
    for (const auto& [number, part] : d.parts) stories.push_back(doc::StoryRef::part(number));
    for (const doc::StoryRef story : stories) {
      for (const doc::Path& path : d.para_paths(story)) {
        const doc::Paragraph* p = d.para(story, path);
        if (!p || p->objects.empty()) continue;
        std::vector<uint64_t> anchors;
        size_t index = 0;
        for (size_t k = p->text.find(doc::OBJECT_ANCHOR); k != std::string::npos && index < p->objects.size();
             k = p->text.find(doc::OBJECT_ANCHOR, k + 1), ++index) {
          if (objects.contains(doc::INLINE_OBJECT_TYPES[p->objects[index].value.index()])) anchors.push_back(k);
        }
        if (anchors.empty()) continue;
        auto writable = d.para_mut(story, path);
        if (!writable) continue;
        for (size_t k = anchors.size(); k-- > 0;) {
          (void)(*writable)->delete_range(anchors[k], anchors[k] + doc::OBJECT_ANCHOR.size());
        }
        (*writable)->normalize();
      }
    }
  }
  if (header_parts) {
    const auto plain = [](doc::SectionProps& section) {
      section.headers = {};
      section.footers = {};
    };
    plain(d.last_section);
    for (const doc::Path& path : d.para_paths(doc::StoryRef::body())) {
      const doc::Paragraph* p = d.para(doc::StoryRef::body(), path);
      if (!p || !p->section) continue;
      if (auto writable = d.para_mut(doc::StoryRef::body(), path)) plain(*(*writable)->section);
    }
  }
  return d;
}

/// The state of one sequence: the pair, what Reject All must give, and
/// what has been changed outside tracking.
struct Sequence {
  Session untracked;
  Session tracked;
  doc::Document original;
  Outside outside;
  /// A command has made a new document of its own: there is nothing left
  /// to compare.
  bool replaced = false;
  bool saved = false;
  std::string steps;

  explicit Sequence(const Fixture& f)
      : untracked(session_over(f.untracked)), tracked(session_over(f.tracked)), original(f.original) {
    tracked.doc.settings.track_changes = true;
    laid_out();
  }
  // Commands that act at a place on the pages need them laid out.
  void laid_out() {
    for (Session* s : {&untracked, &tracked}) s->layouter = std::make_shared<PageLayouter>();
  }
  /// A command of the set-up changed the documents, with the steps made
  /// before it.
  void made(const CommandSetUp& set_up, bool applied = true) {
    std::vector<std::string> ids;
    if (applied) ids.push_back(set_up.id);
    for (const std::string& step : set_up.before) ids.push_back(step.substr(0, step.find('=')));
    for (const std::string& id : ids) {
      const CommandSpec* spec = table()->get(id);
      const Untracked kind = spec ? spec->tracking.outside : Untracked::None;
      if (kind == Untracked::None) continue;
      outside.kinds.insert(kind);
      replaced = replaced || kind == Untracked::NewDocument;
    }
  }
};

std::string differs(Sequence& r, const std::string& what, const std::string& difference) {
  if (const std::string dump = env_text("BRIVEL_REVIEW_DUMP"); !dump.empty()) {
    std::ofstream(dump) << doc::write_document_file(r.tracked.doc);
  }
  const std::string listed = listed_positions(r.tracked.doc);
  return r.steps + "  -> " + what + ":\n    " + difference + "\n    changes" +
         (listed.empty() ? ": none" : ":" + listed.substr(1)) + "\n";
}

/// Empty when the answered document is the one wanted, whole.
std::string whole(const doc::Document& got, const doc::Document& want) { return whole_difference(got, want); }

/// Empty when Reject All's document is the original but for what was
/// changed outside tracking.
std::string whole_but_outside(const Sequence& r, const doc::Document& got, const doc::Document& want) {
  if (r.outside.nothing_left()) return "";
  std::vector<std::string_view> members;
  const doc::Document a = without(got, r.outside, members);
  std::vector<std::string_view> unused;
  const doc::Document b = without(want, r.outside, unused);
  return whole_difference(a, b, members);
}

/// Accept All against the untracked edit, Reject All against the original.
std::string compare(Sequence& r) {
  if (r.replaced) return "";
  // Once saved and reopened, each side's parts are numbered as its own file
  // gives them, and a tracked file holds the text boxes of its deleted and
  // inserted text besides: answered, both are compared as a reader of the
  // answer saved has them, as the checks at the end do.
  const auto as_read = [&](const doc::Document& d) { return r.saved ? docx_round_trip(d) : d; };
  if (const std::string d = whole(as_read(resolved(r.tracked.doc, true)), as_read(r.untracked.doc)); !d.empty()) {
    return differs(r, "accept all differs from the untracked edit", d);
  }
  if (const std::string d = whole_but_outside(r, as_read(resolved(r.tracked.doc, false)), as_read(r.original));
      !d.empty()) {
    return differs(r, "reject all differs from the original", d);
  }
  return "";
}

/// The checks at a sequence's end: answering change by change, and the
/// tracked document saved as Word and read again.
std::string final_checks(Sequence& r) {
  if (r.replaced) return "";
  // Numbered as each side's file gives them once saved (see compare).
  const auto as_read = [&](const doc::Document& d) { return r.saved ? docx_round_trip(d) : d; };
  if (const std::string d = whole(as_read(walked(r.tracked.doc, true)), as_read(r.untracked.doc)); !d.empty()) {
    return differs(r, "accepting change by change differs", d);
  }
  if (const std::string d = whole_but_outside(r, as_read(walked(r.tracked.doc, false)), as_read(r.original));
      !d.empty()) {
    return differs(r, "rejecting change by change differs", d);
  }
  // Answered after saving, both as a reader of a saved file has them: the
  // parts numbered as the file gives them, whatever stories the answer
  // took away.
  const doc::Document reread = docx_round_trip(r.tracked.doc);
  if (const std::string d = whole(docx_round_trip(resolved(reread, true)), docx_round_trip(r.untracked.doc));
      !d.empty()) {
    return differs(r, "accept all after saving as Word differs", d);
  }
  if (const std::string d =
          whole_but_outside(r, docx_round_trip(resolved(reread, false)), docx_round_trip(r.original));
      !d.empty()) {
    return differs(r, "reject all after saving as Word differs", d);
  }
  return "";
}

/// Whether a set-up runs in this run: those of known faults only on
/// request.
bool enabled(const CommandSetUp& s) { return s.known.empty() || env_on("BRIVEL_REVIEW_COMMANDS_KNOWN"); }

// ------------------------------------------------------------ the tests

TEST(ReviewCommands, EveryCommandThatChangesTheDocumentHasASetUp) {
  std::string missing;
  for (const CommandSpec& spec : table()->specs()) {
    if (spec.mutates && !set_up_of(spec.id)) missing += " " + std::string(spec.id);
  }
  EXPECT_EQ(missing, "") << "commands that change the document without a set-up in this file: give each one, so "
                            "that it is held to the rule of tracked edits";
  std::string stale;
  std::set<std::string> seen;
  for (const CommandSetUp& s : set_ups()) {
    const CommandSpec* spec = table()->get(s.id);
    if (!spec || !spec->mutates) stale += " " + s.id;
    if (!seen.insert(s.id).second) stale += " " + s.id + "(twice)";
  }
  EXPECT_EQ(stale, "") << "set-ups for commands the table does not hold as changing the document";
}

// Each command made alone, at the first place where it applies untracked:
// it must apply somewhere (else its set-up is wrong), and the tracked
// edit must resolve to the edit and to the original.
TEST(ReviewCommands, EachCommandAloneResolvesToTheEditAndToTheOriginal) {
  const std::string only = env_text("BRIVEL_REVIEW_COMMANDS_ONLY");
  std::string never;
  for (const CommandSetUp& set_up : set_ups()) {
    if (!only.empty() && set_up.id != only) continue;
    // Known faults come in only on request, with what they need.
    if (!enabled(set_up)) continue;
    bool applied = false;
    std::string last_error;
    for (const Fixture& fixture : fixtures()) {
      if (applied) break;
      const std::vector<Place> all = places(session_over(fixture.untracked), set_up);
      for (const Place& place : all) {
        Sequence r(fixture);
        Pair pair{r.untracked, r.tracked};
        uint64_t before = 0;
        bool refused = false;
        const std::string fail = run_at(pair, set_up, place, refused, before, &r.original);
        if (!fail.empty()) {
          if (enabled(set_up)) {
            ADD_FAILURE() << set_up.id << " on " << fixture.name << " at " << place_name(place) << ": " << fail;
          }
          applied = true;
          break;
        }
        if (refused) {
          // Refused as a change that can't be tracked: it must still apply
          // untracked there.
          // (with the parameters the set-up makes for the place, as run_at does)
          const std::string made = set_up.params_for ? set_up.params_for(r.untracked) : set_up.params;
          auto u = r.untracked.run(set_up.id, params(made));
          if (u && r.untracked.changes != before) {
            applied = true;
            break;
          }
          last_error = u ? "no change" : u.error().to_string();
          continue;
        }
        if (r.untracked.changes == before) {
          last_error = r.untracked.last_error;
          continue;
        }
        applied = true;
        if (!enabled(set_up)) break;
        r.made(set_up);
        r.steps = fmt::format("  {} {} at {} on {}\n", set_up.id, set_up.params, place_name(place), fixture.name);
        if (std::string wrong = compare(r); !wrong.empty()) {
          ADD_FAILURE() << wrong;
        } else if (std::string late = final_checks(r); !late.empty()) {
          ADD_FAILURE() << late;
        }
        break;
      }
    }
    if (applied) continue;
    const std::string line = "\n  " + set_up.id + (last_error.empty() ? "" : ": " + last_error);
    if (set_up.unproven.empty()) {
      never += line;
    } else {
      std::printf("set-up still to mend (%s):%s\n", set_up.unproven.c_str(), line.c_str());
    }
  }
  EXPECT_EQ(never, "") << "set-ups that make no change anywhere: mend them so the command applies";
}

// ------------------------------------------------------------ parameters

/// Texts a sequence types, pastes and finds: what AutoFormat and
/// AutoCorrect act on (a list's number, rules of hyphens, a table's row of
/// plus signs, dashes, quotes, the copyright sign), a web address that
/// becomes a link, and plain words.
const std::vector<std::string> TEXTS = {
    "red fox ", "1. ", "---", "+--+--+", "--", "a -- b ", "\"quoted\" words ", "it's ", "(c) ", "(r)",
    "https://example.invalid/page ", "teh ", "two.  Sentences", "*strong* ", "1/2 ", "1st ", "",
};
/// Links and field codes, for the parameters that take them.
const std::vector<std::string> LINKS = {"https://example.invalid/new", "http://example.invalid/a?b=c#d",
                                        "mailto:ann@example.invalid", "#intro"};
const std::vector<std::string> FIELD_CODES = {"PAGE", "NUMPAGES", "DATE \\@ \"yyyy-MM-dd\"", "AUTHOR", "REF intro \\h",
                                              "SEQ Figure"};

/// The set-up's parameters with each text its command's listing takes as
/// a string ("text", "with", "url", "instr", "code", "delivery") drawn at
/// random: texts, links and field codes by what the key names.
std::string drawn_params(const CommandSetUp& set_up, Rng& rng) {
  const CommandSpec* spec = table()->get(set_up.id);
  auto parsed = json::parse(set_up.params);
  if (!spec || !parsed || !parsed->is_object()) return set_up.params;
  json::Value v = std::move(*parsed);
  bool changed = false;
  for (const std::string_view key : {"text", "with", "url", "instr", "code", "delivery"}) {
    const json::Value* given = v.get(key);
    if (!given || !given->as_string()) continue;
    // Only a key the listing gives as a string.
    const std::string plain = fmt::format("\"{}\": string", key);
    const std::string optional = fmt::format("\"{}\"?: string", key);
    if (spec->params.find(plain) == std::string_view::npos && spec->params.find(optional) == std::string_view::npos) {
      continue;
    }
    const std::vector<std::string>& pool = key == "url" ? LINKS : (key == "instr" || key == "code") ? FIELD_CODES : TEXTS;
    std::string value = pool[pick(rng, pool.size())];
    // The text of a replacement is found only when it stands in the document.
    if (key == "text" && set_up.id.starts_with("edit.replace")) continue;
    if (value.empty() && key != "text") continue;
    v.set(std::string(key), json::Value(value));
    changed = true;
  }
  return changed ? v.to_compact() : set_up.params;
}

struct Edit {
  size_t set_up;  // index into set_ups(); npos: save and reopen
  uint64_t seed;
};
constexpr size_t SAVE = static_cast<size_t>(-1);

std::vector<Edit> sequence(uint64_t seed, const std::vector<size_t>& pool) {
  Rng rng(seed);
  std::vector<Edit> out(1 + rng() % 8);
  for (Edit& e : out) {
    e.set_up = rng() % 10 == 0 ? SAVE : pool[pick(rng, pool.size())];
    e.seed = rng();
  }
  return out;
}


std::string check(const Fixture& fixture, const std::vector<Edit>& edits) {
  Sequence r(fixture);
  Pair pair{r.untracked, r.tracked};
  for (const Edit& edit : edits) {
    Rng rng(edit.seed);
    if (r.replaced) break;
    if (edit.set_up == SAVE) {
      r.steps += "  save both as Word and open them again\n";
      if (std::string fail = save_and_reopen(pair); !fail.empty()) return r.steps + "  -> " + fail;
      r.tracked.doc.settings.track_changes = true;
      r.laid_out();
      r.original = docx_round_trip(r.original);
      r.saved = true;
    } else {
      const CommandSetUp& set_up = set_ups()[edit.set_up];
      if (std::string differs = same_reading(pair); !differs.empty()) return r.steps + "  -> " + differs;
      const std::vector<Place> all = places(r.untracked, set_up);
      if (all.empty()) continue;
      const Place& place = all[pick(rng, all.size())];
      const std::string drawn = drawn_params(set_up, rng);
      r.steps += fmt::format("  {} {} at {}\n", set_up.id, drawn, place_name(place));
      bool refused = false;
      uint64_t before = 0;
      if (std::string fail = run_at(pair, set_up, place, refused, before, nullptr, drawn); !fail.empty()) {
        return r.steps + "  -> " + fail;
      }
      r.made(set_up, !refused && r.untracked.changes != before);
    }
    if (std::string wrong = compare(r); !wrong.empty()) return wrong;
  }
  return final_checks(r);
}

TEST(ReviewCommands, RandomCommandsResolveToTheEditsAndToTheOriginal) {
  const SeedRun seeds("BRIVEL_REVIEW_COMMANDS_SEQUENCES", 12, "BRIVEL_REVIEW_COMMANDS_SEED");
  const std::string only_fixture = env_text("BRIVEL_REVIEW_COMMANDS_FIXTURE");
  const std::string only = env_text("BRIVEL_REVIEW_COMMANDS_ONLY");
  std::vector<size_t> pool;
  for (size_t k = 0; k < set_ups().size(); ++k) {
    const CommandSetUp& set_up = set_ups()[k];
    if (enabled(set_up) && !set_up.only_alone && (only.empty() || set_up.id == only)) pool.push_back(k);
  }
  ASSERT_FALSE(pool.empty());
  size_t failures = 0;
  size_t run = 0;
  std::map<std::string, size_t> by_command;
  for (const Fixture& fixture : fixtures()) {
    if (!only_fixture.empty() && fixture.name != only_fixture) continue;
    const uint64_t skip = env_number("BRIVEL_REVIEW_COMMANDS_SKIP", 0);
    for (uint64_t n = skip + 1; n <= skip + seeds.count; ++n) {
      const uint64_t seed = seeds.seed(n, [&](uint64_t k) { return k * 15485863 + fixture.name.size(); });
      const std::vector<Edit> edits = sequence(seed, pool);
      ++run;
      if (check(fixture, edits).empty()) continue;
      ++failures;
      const std::vector<Edit> shortest =
          shrink<Edit>(edits, [&](const std::vector<Edit>& fewer) { return !check(fixture, fewer).empty(); });
      std::string last = "save";
      for (const Edit& e : shortest) last = e.set_up == SAVE ? "save" : set_ups()[e.set_up].id;
      ++by_command[last];
      if (failures > (env_on("BRIVEL_REVIEW_COMMANDS_SHOW_ALL") ? 100000u : 5u)) continue;
      ADD_FAILURE() << "fixture " << fixture.name << ", seed " << seed << " " << seeds.replay(seed)
                    << " BRIVEL_REVIEW_COMMANDS_FIXTURE=" << fixture.name << ", shortest failing sequence:\n"
                    << check(fixture, shortest);
    }
  }
  std::string tally;
  for (const auto& [id, n] : by_command) tally += fmt::format(" {}:{}", id, n);
  EXPECT_EQ(failures, 0u) << failures << " of " << run << " sequences failed; by the last command of the shortest:"
                          << tally;
}

}  // namespace
}  // namespace brivel::engine::command_table_test
