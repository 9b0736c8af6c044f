#pragma once
// Paragraphs of a document's own styles, for the writers that keep styles
// by name (ODT, RTF): Word's caption, a user's style with a format and an
// alignment, and a style based on it. Each run has a format of its own or
// none; a reader of what was written must show each run's text in the
// format the style and the run give together, under the style's name, with
// the alignment the paragraph or its style gives.
#include "doc/document/document.h"
#include "doc/style/style_sheet.h"
#include "doc/text/paragraph.h"
#include "formats/model/flow.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace named_style_cases {

namespace doc = brivel::doc;
namespace model = brivel::formats::model;

struct Run {
  std::string text;
  doc::CharProps own{};
  /// The format a reader shows.
  model::Fmt shown{};
};

struct Case {
  /// The style's id.
  std::string style;
  std::optional<doc::Align> align;
  std::vector<Run> runs;
  /// The name a reader gives the style, and the alignment it shows.
  std::string shown_style;
  std::optional<doc::Align> shown_align;
};

inline doc::CharProps bold() {
  doc::CharProps p;
  p.bold = true;
  return p;
}
inline doc::CharProps italic() {
  doc::CharProps p;
  p.italic = true;
  return p;
}
inline doc::CharProps coloured(doc::Rgb rgb) {
  doc::CharProps p;
  p.color = doc::TextColor::of(rgb);
  return p;
}

constexpr doc::Rgb CAPTION_BLUE{0x0E, 0x28, 0x41};
constexpr doc::Rgb PULL_RED{0xC0, 0x00, 0x00};
constexpr doc::Rgb BLUE{0x00, 0x00, 0xFF};

// The formats a reader shows: Word's caption, the user's style and the
// style based on it.
inline model::Fmt caption_fmt() {
  model::Fmt f;
  f.italic = true;
  f.size = 9;
  f.color = CAPTION_BLUE;
  return f;
}
inline model::Fmt pull_fmt() {
  model::Fmt f;
  f.italic = true;
  f.underline = true;
  f.size = 14;
  f.color = PULL_RED;
  return f;
}
inline model::Fmt small_fmt() {
  model::Fmt f = pull_fmt();
  f.size = 10;
  f.font = "Georgia";
  f.strike = true;
  return f;
}
inline model::Fmt with(model::Fmt f, bool model::Fmt::*flag) {
  f.*flag = true;
  return f;
}
inline model::Fmt with_colour(model::Fmt f, doc::Rgb rgb) {
  f.color = rgb;
  return f;
}

inline std::vector<Case> cases() {
  return {
      // Word's caption, as the built-in sheet has it: italic, 9 pt, blue.
      {"Caption", std::nullopt, {{"Figure 1", {}, caption_fmt()}}, "Caption", std::nullopt},
      // A run bold on its own, and one italic as the style already is.
      {"Caption",
       std::nullopt,
       {{"Table ", {}, caption_fmt()}, {"2", bold(), with(caption_fmt(), &model::Fmt::bold)}, {": sums", italic(), caption_fmt()}},
       "Caption",
       std::nullopt},
      // A user's style, centred.
      {"PullQuote", std::nullopt, {{"A pulled line", {}, pull_fmt()}}, "Pull Quote", doc::Align::Center},
      // The paragraph's own alignment and a run's own colour win.
      {"PullQuote",
       doc::Align::Right,
       {{"red ", {}, pull_fmt()}, {"blue", coloured(BLUE), with_colour(pull_fmt(), BLUE)}},
       "Pull Quote",
       doc::Align::Right},
      // Based on the user's style: its size, font and strike over the
      // parent's italic, underline, colour and alignment.
      {"PullSmall", std::nullopt, {{"smaller", {}, small_fmt()}}, "Pull Small", doc::Align::Center},
  };
}

// The document of the cases, its two user styles in its sheet.
inline doc::Document document(const std::vector<Case>& list) {
  doc::Document d;
  d.body.clear();
  doc::Style pull;
  pull.id = "PullQuote";
  pull.name = "Pull Quote";
  pull.kind = doc::StyleKind::Paragraph;
  pull.based_on = "Normal";
  pull.chr.italic = true;
  pull.chr.underline = doc::Underline::Single;
  pull.chr.size = 14;
  pull.chr.color = doc::TextColor::of(PULL_RED);
  pull.para.align = doc::Align::Center;
  doc::Style small;
  small.id = "PullSmall";
  small.name = "Pull Small";
  small.kind = doc::StyleKind::Paragraph;
  small.based_on = "PullQuote";
  small.chr.size = 10;
  small.chr.font = std::string("Georgia");
  small.chr.strike = true;
  d.styles.make_mut().upsert(std::move(pull));
  d.styles.make_mut().upsert(std::move(small));
  for (const Case& c : list) {
    doc::Paragraph p = doc::Paragraph::with_text(c.runs.front().text, c.runs.front().own);
    for (size_t k = 1; k < c.runs.size(); ++k) p.append(doc::Paragraph::with_text(c.runs[k].text, c.runs[k].own));
    p.props.make_mut().style = c.style;
    if (c.align) p.props.make_mut().align = *c.align;
    d.body.push_back(doc::make_block(std::move(p)));
  }
  return d;
}

// A reader's flow of what was written of the cases' document. `left`: the
// reader shows a paragraph without an alignment as left-aligned.
inline void expect_read_back(const model::Flow& back, const std::vector<Case>& list, bool left) {
  ASSERT_EQ(back.blocks.size(), list.size());
  for (size_t k = 0; k < list.size(); ++k) {
    const Case& c = list[k];
    const model::Para* p = back.blocks[k].para();
    ASSERT_NE(p, nullptr) << k;
    model::Para want;
    for (const Run& run : c.runs) want.push_text(run.text, run.shown);
    EXPECT_EQ(p->style, c.shown_style) << k;
    const auto align = left && !c.shown_align ? std::optional(doc::Align::Left) : c.shown_align;
    EXPECT_EQ(p->align, align) << k;
    ASSERT_EQ(p->inlines.size(), want.inlines.size()) << k << ": " << p->text();
    for (size_t r = 0; r < want.inlines.size(); ++r) {
      const auto* got = p->inlines[r].as<model::Inline::Text>();
      const auto* expected = want.inlines[r].as<model::Inline::Text>();
      ASSERT_NE(got, nullptr);
      EXPECT_EQ(got->text, expected->text) << k;
      EXPECT_TRUE(got->fmt == expected->fmt) << k << " run " << r << " \"" << got->text << "\": italic "
                                             << got->fmt.italic << " size " << got->fmt.size.value_or(0)
                                             << " font " << got->fmt.font.value_or("-");
    }
  }
}

}  // namespace named_style_cases
