#pragma once
// Small documents for the tests of boxes, notes, headers and footers:
// paragraphs of exactly 20 pt lines, a layout context over a document, and
// the lines each story shows on the pages.

#include "layout/page/layout_pass.h"

#include "doc/document/document.h"
#include "doc/object/inline_object.h"
#include "doc/text/paragraph.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>
#include <string_view>

namespace brivel::layout::page::test {

inline const bool BOXES_WITHOUT_SYSTEM_FONTS = [] { return setenv("BRIVEL_FONT_DIRS", "", 0) == 0; }();

/// A paragraph whose lines are exactly 20 pt, with no space around it.
inline doc::Paragraph line(std::string_view text = "a line") {
  doc::Paragraph p = doc::Paragraph::with_text(text, {});
  p.props.make_mut().line_spacing = doc::LineSpacing{doc::LineSpacing::Rule::Exactly, 20};
  p.props.make_mut().space_before = 0;
  p.props.make_mut().space_after = 0;
  return p;
}

/// `count` paragraphs of one line each.
inline doc::BlockList line_blocks(size_t count, std::string_view text = "a line") {
  doc::BlockList out;
  for (size_t i = 0; i < count; ++i) out.push_back(doc::para_block(line(text)));
  return out;
}

/// A one-line paragraph citing note `id` of `kind` after its first word.
inline doc::Paragraph citing(uint32_t id, doc::NoteKind kind = doc::NoteKind::Footnote) {
  doc::Paragraph p = line("cited");
  EXPECT_TRUE(p.insert_object(5, doc::InlineObject(doc::obj::NoteRef{kind, id, {}}), {}));
  return p;
}

/// A layout context over a document, as a pass sets one up.
struct CtxFor {
  LayoutOptions options;
  LayoutCache cache;
  Ctx ctx;
  explicit CtxFor(const doc::Document& d) {
    ctx.document = &d;
    ctx.options = &options;
    ctx.cache = &cache;
  }
};

inline DocLayout lay_out(const doc::Document& d, LayoutOptions options = {}) {
  LayoutCache cache;
  return layout(d, cache, options);
}

/// The lines of each story part shown over all pages' body items.
inline std::map<uint32_t, uint64_t> part_lines(const DocLayout& l) {
  std::map<uint32_t, uint64_t> out;
  for (const Page& page : l.pages)
    for (const Placed& p : page.items)
      if (const auto* piece = std::get_if<Lines>(&p.item); piece && !piece->story.is_body())
        out[piece->story.id] += piece->end_line - piece->first_line;
  return out;
}

}  // namespace brivel::layout::page::test
