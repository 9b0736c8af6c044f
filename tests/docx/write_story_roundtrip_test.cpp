// Stories written by our DOCX writer and read back by our DOCX reader come
// back as they were: a document file (JSON) → package → document, compared
// as JSON. Each case names what it holds; a case that waits for a reader or
// writer feature says which one in its skip reason.

#include "doc/document/document.h"
#include "docx/docx.h"
#include "docx/write/write.h"
#include "json/codec.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>

namespace brivel::docx {
namespace {

// One round trip. The JSON stays text until the test parses it, so a document file that cannot be
// read fails its own case with the parser's message and leaves the other cases running.
struct Case {
  // Becomes the last part of the GoogleTest name once letters and digits are kept and other
  // characters are turned into underscores. Two names that differ only in punctuation would
  // therefore collide, and GoogleTest rejects duplicate names in one suite.
  std::string name;
  /// A document file; members left out keep their defaults.
  std::string json;
  /// Why the case cannot pass yet; empty when it must.
  std::string skip = {};
};

// Compares bodies as indented JSON instead of as objects, so a failed check prints the two texts
// and the member that changed can be read from the difference.
std::string body_json(const doc::Document& d) { return json::to_pretty(d.body); }

const std::vector<Case>& cases() {
  static const std::vector<Case> list = {
      {"plain paragraphs",
       R"({"body": [{"kind": "para", "text": "Fish & <chips> \"now\"", "runs": [{"len": 20}]},
                    {"kind": "para", "text": "", "runs": []},
                    {"kind": "para", "text": "caf\u00e9 \u4e2d\u6587 \ud83d\ude00", "runs": [{"len": 17}]}]})"},
      {"tabs, breaks and hyphens",
       R"({"body": [{"kind": "para", "text": "a\tb\nc\fd\u000ee\u2011f\u00adg", "runs": [{"len": 16}]}]})"},
      {"a carriage return in the text",
       R"({"body": [{"kind": "para", "text": "a\rb", "runs": [{"len": 3}]}]})",
       "reader: a carriage return in text is read as a space"},
      {"hyperlinks to an address and to a bookmark",
       R"({"body": [{"kind": "para", "text": "see here and there\ufffcx\ufffc",
                     "runs": [{"len": 4}, {"len": 4, "props": {"link": "https://example.com/?a=1&b=2"}},
                              {"len": 5}, {"len": 5, "props": {"link": "#target"}}, {"len": 7}],
                     "objects": [{"type": "bookmarkStart", "name": "target"},
                                 {"type": "bookmarkEnd", "name": "target"}]}]})"},
      {"bookmarks across paragraphs",
       R"({"body": [{"kind": "para", "text": "\ufffcone", "runs": [{"len": 6}],
                     "objects": [{"type": "bookmarkStart", "name": "b1"}]},
                    {"kind": "para", "text": "two\ufffc", "runs": [{"len": 6}],
                     "objects": [{"type": "bookmarkEnd", "name": "b1"}]}]})"},
      {"a simple field with its result",
       R"({"body": [{"kind": "para", "text": "Page \ufffc", "runs": [{"len": 8}],
                     "objects": [{"type": "field", "instr": "PAGE", "result": "3"}]}]})"},
      // Enclosed characters go out as six sized runs; the sizes tell the
      // reader which of the two were enlarged.
      {"enclosed characters, shrunk and enlarged",
       R"j({"body": [{"kind": "para", "text": "\ufffc \ufffc \ufffc",
                     "runs": [{"len": 4}, {"len": 4, "props": {"size": 11}}, {"len": 3, "props": {"style": "Strong"}}],
                     "objects": [{"type": "field", "instr": "eq \\o\\ac(\u25cb,1)", "result": "1"},
                                 {"type": "field", "instr": "eq \\o\\ac(\u25a1,A) \\* enlarge", "result": "A"},
                                 {"type": "field", "instr": "eq \\o\\ac(\u25c7,\\,) \\* enlarge", "result": ",", "locked": true}]}]})j"},
      // The reader keeps a complex field as a range only for kinds whose
      // result is content of its own (ADDIN, TOC); others become simple.
      {"a field range over two paragraphs",
       R"({"body": [{"kind": "para", "text": "\ufffcapple, 1", "runs": [{"len": 11}],
                     "objects": [{"type": "fieldStart", "instr": "INDEX \\c \"2\""}]},
                    {"kind": "para", "text": "pear, 2\ufffc", "runs": [{"len": 10}],
                     "objects": [{"type": "fieldEnd"}]}]})"},
      {"a link field whose result is formatted",
       R"({"body": [{"kind": "para", "text": "\ufffcsite\ufffc",
                     "runs": [{"len": 3}, {"len": 4, "props": {"style": "Hyperlink", "underline": "single"}},
                              {"len": 3}],
                     "objects": [{"type": "fieldStart", "instr": "HYPERLINK \"https://example.com/\""},
                                 {"type": "fieldEnd"}]}]})"},
      {"a complex field around text and a simple field",
       R"({"body": [{"kind": "para", "text": "\ufffcsee p. \ufffc\ufffc", "runs": [{"len": 16}],
                     "objects": [{"type": "fieldStart", "instr": "ADDIN CITATION {\"a\": 1}"},
                                 {"type": "field", "instr": "PAGE", "result": "4"},
                                 {"type": "fieldEnd"}]}]})"},
      {"inserted and deleted text",
       R"({"revisions": [{"kind": "insert", "author": "Ann", "date": "2026-01-02T03:04:05Z"},
                         {"kind": "delete", "author": "Bob", "date": "2026-01-02T03:04:06Z"}],
           "body": [{"kind": "para", "text": "keep new old", "runs": [{"len": 5}, {"len": 4, "props": {"ins": 0}},
                                                                   {"len": 3, "props": {"del": 1}}]}]})"},
      {"permission ranges",
       R"({"body": [{"kind": "para", "text": "\ufffcfree\ufffc", "runs": [{"len": 10}],
                     "objects": [{"type": "permStart", "id": 0, "group": "everyone"},
                                 {"type": "permEnd", "id": 0}]}]})"},
      {"ruby",
       R"({"body": [{"kind": "para", "text": "\ufffc", "runs": [{"len": 3}],
                     "objects": [{"type": "ruby", "base": "\u6f22", "ruby": "kan", "align": "left", "size": 5,
                                  "raise": 9, "base_size": 10.5, "lang": "ja-JP"}]}]})"},
      {"tables with merged cells and a nested table",
       R"({"body": [{"kind": "table", "grid": [100, 100, 100],
                     "rows": [{"cells": [{"props": {"span": 2}, "blocks": [{"kind": "para", "text": "wide", "runs": [{"len": 4}]}]},
                                         {"props": {"span": 1, "vmerge": "restart"}, "blocks": [{"kind": "para", "text": "tall", "runs": [{"len": 4}]}]}]},
                              {"cells": [{"props": {"span": 1}, "blocks": [{"kind": "table", "grid": [50],
                                                      "rows": [{"cells": [{"props": {"span": 1}, "blocks": [{"kind": "para", "text": "in", "runs": [{"len": 2}]}]}]}]},
                                                     {"kind": "para", "text": "", "runs": []}]},
                                         {"props": {"span": 1}, "blocks": [{"kind": "para", "text": "b", "runs": [{"len": 1}]}]},
                                         {"props": {"span": 1, "vmerge": "continue"}, "blocks": [{"kind": "para", "text": "", "runs": []}]}]}]},
                    {"kind": "para", "text": "after", "runs": [{"len": 5}]}]})"},
      {"section breaks and the last section",
       R"({"body": [{"kind": "para", "text": "one", "runs": [{"len": 3}],
                     "section": {"start": "continuous", "pageW": 842, "pageH": 595, "landscape": true,
                                 "columns": {"count": 2, "space": 18, "separator": true, "widths": []},
                                 "titlePage": true, "pageNumStart": 4}},
                    {"kind": "para", "text": "two", "runs": [{"len": 3}]}],
           "lastSection": {"start": "oddPage", "marginTop": 54, "valign": "center",
                           "lineNumbers": {"countBy": 5, "start": 1, "distance": 12, "restart": "section"},
                           "docGrid": {"type": "lines", "linePitch": 15, "charSpace": 0}}})"},
      {"headers and footers",
       R"({"parts": {"1": {"kind": "header", "blocks": [{"kind": "para", "text": "Head", "runs": [{"len": 4}]}]},
                     "2": {"kind": "footer", "blocks": [{"kind": "para", "text": "Foot", "runs": [{"len": 4}]}]}},
           "body": [{"kind": "para", "text": "body", "runs": [{"len": 4}]}],
           "lastSection": {"headers": {"default": 1}, "footers": {"default": 2, "first": 2}, "titlePage": true}})"},
      {"character formatting of every kind",
       R"({"body": [{"kind": "para", "text": "abcdefghijkl", "runs": [
           {"len": 2, "props": {"bold": true, "italic": false, "underline": "double", "underlineColor": [255, 0, 0],
                                "color": {"Rgb": [31, 78, 121]}, "size": 10.5, "font": "Liberation Serif",
                                "fontEa": "Noto Sans CJK", "fontCs": "Amiri", "sizeCs": 12, "boldCs": true, "italicCs": true}},
           {"len": 2, "props": {"strike": true, "doubleStrike": false, "caps": true, "smallCaps": false, "hidden": true,
                                "highlight": "yellow", "shading": [200, 200, 0], "vertAlign": "superscript"}},
           {"len": 2, "props": {"spacing": 1.5, "scale": 80, "position": -3, "kern": 14, "outline": true,
                                "shadow": true, "emboss": false, "engrave": true, "noProof": true}},
           {"len": 2, "props": {"lang": "de-DE", "langBidi": "ar-SA", "rtl": true, "cs": true,
                                "border": {"style": "dashed", "width": 0.5, "color": [0, 0, 255], "space": 1}}},
           {"len": 2, "props": {"color": "Auto", "underline": "wave", "highlight": "darkBlue", "vertAlign": "subscript"}},
           {"len": 2}]}]})"},
      {"paragraph formatting of every kind",
       R"({"body": [{"kind": "para", "text": "one", "runs": [{"len": 3}],
                     "props": {"align": "justify", "indentLeft": 36, "indentRight": 18, "indentFirst": -18,
                               "spaceBefore": 6, "spaceAfter": 12, "lineSpacing": {"rule": "multiple", "value": 1.5},
                               "contextualSpacing": true, "keepNext": true, "keepLines": false, "pageBreakBefore": true,
                               "widowControl": false, "outlineLevel": 2, "shading": [240, 240, 240],
                               "borders": {"top": {"style": "single", "width": 1, "color": [0, 0, 0], "space": 4},
                                           "between": {"style": "double", "width": 0.75, "color": null, "space": 0}},
                               "suppressHyphens": true, "suppressLineNumbers": true, "bidi": false,
                               "tabs": [{"pos": 72, "align": "center", "leader": "dot"}, {"pos": 144}]}},
                    {"kind": "para", "text": "two", "runs": [{"len": 3}],
                     "props": {"indentLeftChars": 2, "indentFirstChars": 1, "lineSpacing": {"rule": "exactly", "value": 14},
                               "kinsoku": false, "wordWrap": false, "overflowPunct": true, "topLinePunct": true,
                               "autoSpaceDE": false, "autoSpaceDN": false, "snapToGrid": false, "mirrorIndents": true}}]})"},
      {"table, row and cell properties",
       R"({"body": [{"kind": "table", "grid": [120, 120],
                     "props": {"width": 240, "align": "center", "indent": 9, "fixed": true,
                               "borders": {"top": {"style": "single", "width": 0.5, "color": [0, 0, 0], "space": 0},
                                           "inside_v": {"style": "dotted", "width": 0.25, "color": [128, 128, 128], "space": 0}},
                               "cellMargins": [2, 5, 2, 5], "shading": [250, 250, 210], "caption": "Figures",
                               "look": {"headerRow": true, "bandedRows": true}},
                     "rows": [{"props": {"height": 24, "heightRule": "exact", "header": true, "cantSplit": true},
                               "cells": [{"props": {"span": 1, "width": 120, "shading": [255, 0, 0], "valign": "center",
                                                    "margins": [1, 2, 3, 4], "textDirection": "up", "noWrap": true},
                                          "blocks": [{"kind": "para", "text": "a", "runs": [{"len": 1}]}]},
                                         {"props": {"span": 1, "widthPct": 50, "valign": "bottom",
                                                    "borders": {"bottom": {"style": "thick", "width": 2, "color": [0, 128, 0], "space": 0}}},
                                          "blocks": [{"kind": "para", "text": "b", "runs": [{"len": 1}]}]}]}]},
                    {"kind": "para", "text": "", "runs": []}]})"},
      // Revisions are numbered in reading order (the paragraph's own change
      // comes before its runs'), so the case lists them that way.
      {"tracked formatting changes of runs, paragraphs, tables and rows",
       R"({"revisions": [{"kind": "format", "author": "Ann", "date": "2026-01-02T03:04:05Z"},
                         {"kind": "format", "author": "Bob", "date": "2026-01-02T03:04:06Z"}],
           "body": [{"kind": "para", "text": "bold now", "runs": [{"len": 4, "props": {"bold": true, "fmtChange": {"rev": 1, "old": {"italic": true}}}}, {"len": 4}],
                     "props": {"align": "center", "fmtChange": {"rev": 0, "old": {"align": "right", "spaceAfter": 6}}}},
                    {"kind": "table", "grid": [100],
                     "props": {"width": 100, "fmtChange": {"rev": 0, "old": {"width": 80}}},
                     "rows": [{"props": {"cantSplit": true, "fmtChange": {"rev": 1, "old": {"header": true}}},
                               "cells": [{"props": {"span": 1, "valign": "center", "fmtChange": {"rev": 0, "old": {"span": 1}}},
                                          "blocks": [{"kind": "para", "text": "c", "runs": [{"len": 1}]}]}]}]},
                    {"kind": "para", "text": "", "runs": []}]})"},
      {"a drop cap",
       R"({"body": [{"kind": "para", "text": "Drop", "runs": [{"len": 4}], "props": {"dropCap": 3}}]})"},
      {"a drop cap in the margin",
       R"({"body": [{"kind": "para", "text": "Margin", "runs": [{"len": 6}],
                     "props": {"dropCap": 2, "dropCapKind": "margin"}}]})"},
  };
  // The list is never changed or destroyed before the program ends, so references to its cases
  // stay valid for the whole test run.
  return list;
}

// The parameter is an index into cases(), not the case itself. GoogleTest then has a plain number
// to store and print, and the long JSON stays out of its messages.
class StoryRoundTrip : public testing::TestWithParam<size_t> {};

// Follows one case through the chain: parse the JSON, write a package in memory, read that
// package, then compare four members of the result with the parsed original. The comparison is
// with the parsed document and not with the JSON text, so members left out of a case are filled
// with defaults on one side exactly as they are on the other.
TEST_P(StoryRoundTrip, ReadsBackAsWritten) {
  const Case& c = cases()[GetParam()];
  // GTEST_SKIP returns from the test body, so a waiting case is not even parsed. The reason
  // appears in the test report, and emptying it is enough to switch the case on.
  if (!c.skip.empty()) GTEST_SKIP() << c.skip;
  // The result holds either a document or an error. The ASSERT after it must come before the first
  // use of *doc, because it leaves the test on failure, where an EXPECT would carry on and
  // dereference a missing value.
  auto doc = doc::read_document_file(c.json);
  ASSERT_TRUE(doc) << doc.error().to_string();
  // Works on the package as bytes in memory, so cases need no temporary files and cannot disturb
  // one another when tests run in parallel.
  auto bytes = write::write_as(*doc, Flavor::Document);
  ASSERT_TRUE(bytes) << bytes.error().to_string();
  // Reads only the bytes just written, with no access to the original document, so whatever
  // matches below must have travelled through the package.
  auto back = read::read(*bytes);
  ASSERT_TRUE(back) << back.error().to_string();
  // The comparisons of body, revisions and last section are EXPECTs, so one run shows every one of
  // them that differs. Members outside these and the parts, such as the style sheet, are not
  // compared here.
  EXPECT_EQ(body_json(*back), body_json(*doc));
  // Runs refer to revisions by their index in this list, so its order matters as much as its
  // content. In "inserted and deleted text" the values ins 0 and del 1 point at Ann's and Bob's
  // entries, and a reader that listed them the other way round would fail here.
  EXPECT_EQ(json::to_pretty(back->revisions), json::to_pretty(doc->revisions));
  // The properties of the final section belong to the document and not to a paragraph, so the body
  // comparison cannot see them.
  EXPECT_EQ(json::to_pretty(back->last_section), json::to_pretty(doc->last_section));
  // Equal sizes make the one-way loop below sufficient: if each original id is found and the
  // counts agree, the result cannot hold an extra part.
  ASSERT_EQ(back->parts.size(), doc->parts.size());
  // Parts are matched by id because sections refer to them by id. In "headers and footers" the
  // last section names part 1 as its header and part 2 for two footer slots, so the reader has to
  // give the parts these same numbers again.
  for (const auto& [id, part] : doc->parts) {
    const auto found = back->parts.find(id);
    // Must stop the test when the id is missing, since the next line dereferences the iterator.
    ASSERT_NE(found, back->parts.end()) << id;
    EXPECT_EQ(json::to_pretty(found->second), json::to_pretty(part)) << id;
  }
}

// Range is half open, so the indices run from 0 to the size minus one and a case added to the list
// is picked up without a change here.
INSTANTIATE_TEST_SUITE_P(Stories, StoryRoundTrip, testing::Range<size_t>(0, cases().size()),
                         [](const testing::TestParamInfo<size_t>& info) {
                           // GoogleTest allows only letters, digits and underscores in a parameter
                           // name. "tabs, breaks and hyphens" becomes "tabs__breaks_and_hyphens",
                           // with one underscore for the comma and one for the space.
                           std::string name;
                           // The cast to unsigned char is needed because isalnum is undefined for
                           // negative values, which a plain char can hold for bytes above 127.
                           for (const char ch : cases()[info.param].name)
                             name += (std::isalnum(static_cast<unsigned char>(ch)) != 0) ? ch : '_';
                           return name;
                         });

}  // namespace
}  // namespace brivel::docx
