#pragma once
// Builders for block lists with content controls, written as short markup.
//
// Paragraph markup, every other character being text:
//   <x   an inline controlStart whose control has tag "x"
//   [x   the same for a block-level control
//   > ]  a controlEnd (either spelling)
//   #    a field whose result is "FLD"
//   $    an equation whose linear text is "x^2"
//   @    a picture
// Each marker or object is one anchor (three bytes) in the text.

#include "doc/block/block.h"
#include "doc/text/paragraph.h"

#include <string>
#include <string_view>
#include <vector>

namespace brivel::doc::ctltest {

inline ContentControl ctl(std::string tag, bool block = false) {
  ContentControl c;
  c.tag = std::move(tag);
  c.block = block;
  return c;
}

inline std::string tag_of(const ContentControl& c) { return c.tag; }

inline Paragraph paragraph(std::string_view markup) {
  Paragraph p;
  for (size_t k = 0; k < markup.size(); ++k) {
    char ch = markup[k];
    std::optional<InlineObject> object;
    if ((ch == '<' || ch == '[') && k + 1 < markup.size()) {
      object = InlineObject(obj::ControlStart{ctl(std::string(1, markup[++k]), ch == '[')});
    } else if (ch == '>' || ch == ']') {
      object = InlineObject(obj::ControlEnd{});
    } else if (ch == '#') {
      object = InlineObject(obj::Field{.instr = "PAGE", .result = "FLD"});
    } else if (ch == '$') {
      obj::Equation eq;
      eq.linear = "x^2";
      object = InlineObject(std::move(eq));
    } else if (ch == '@') {
      obj::Image image;
      image.media = "p.png";
      object = InlineObject(std::move(image));
    }
    if (object) {
      p.text += OBJECT_ANCHOR;
      p.objects.push_back(std::move(*object));
    } else {
      p.text += ch;
    }
  }
  if (!p.text.empty()) p.runs.push_back(Run{p.text.size(), CharProps{}});
  return p;
}

inline Arc<Block> P(std::string_view markup) { return make_block(Block(paragraph(markup))); }

/// Block-level controls opening before an item (tags in order) and the
/// number that close after it.
inline ControlWrap around(std::vector<std::string> open, uint32_t close) {
  ControlWrap w;
  for (std::string& t : open) w.open.push_back(ctl(std::move(t), true));
  w.close = close;
  return w;
}

/// A table with one row per entry and one cell per block list.
inline Table table(std::vector<std::vector<BlockList>> rows, ControlWrap controls = {}) {
  Table t;
  for (auto& cells : rows) {
    Row row;
    for (auto& blocks : cells) {
      Cell cell = Cell::empty();
      cell.blocks = std::move(blocks);
      row.cells.push_back(std::move(cell));
    }
    t.rows.push_back(std::move(row));
  }
  t.controls = std::move(controls);
  return t;
}

inline Arc<Block> T(std::vector<std::vector<BlockList>> rows, ControlWrap controls = {}) {
  return make_block(Block(table(std::move(rows), std::move(controls))));
}

/// `inner` inside `levels` one-cell tables, each carrying `controls`.
inline Arc<Block> nest(int levels, BlockList inner, const ControlWrap& controls = {}) {
  Arc<Block> b = T({{std::move(inner)}}, controls);
  for (int k = 1; k < levels; ++k) b = T({{{b}}}, controls);
  return b;
}

}  // namespace brivel::doc::ctltest
