// Blocks of the document file are read in place when "kind" comes first and
// buffered otherwise. Both ways must give the same document, and the same
// message at the same place for every fault: syntax faults anywhere in the
// block before faults of its content, the depth of skipped members counted,
// numbers as tags inside table cells and inline objects, unit variants as
// empty objects, and the messages of buffered content for array forms.
#include "doc/document/document.h"
#include "json/codec.h"

#include <gtest/gtest.h>

#include <string>

namespace brivel::doc {
namespace {

struct Case {
  const char* name;
  std::string text;
  // The body's plain text (and the first part's after "|") when the read
  // succeeds, else the message with its place.
  std::string expected;
};

std::string outcome(std::string_view text) {
  auto doc = read_document_file(text);
  if (!doc) return doc.error().to_string();
  std::string out = doc->plain_text(StoryRef::body());
  if (!doc->parts.empty()) out += "|" + doc->plain_text(StoryRef::part(doc->parts.begin()->first));
  return out;
}

TEST(DocumentFileBlocks, InPlaceAndBufferedReadAlike) {
  // Deeper than the depth budget, which leaves room for every level of
  // tables the model keeps.
  const std::string deep_unknown(300, '[');
  const std::string deep_unknown_end(300, ']');
  const Case cases[] = {
      {"kind first", R"({"body":[{"kind":"para","text":"ab","runs":[{"len":2,"props":{"bold":true}}]}]})", "ab"},
      {"kind last", R"({"body":[{"text":"ab","runs":[{"len":2,"props":{"bold":true}}],"kind":"para"}]})", "ab"},
      {"deep unknown member",
       R"({"body":[{"kind":"para","text":"a","runs":[],"x":)" + deep_unknown + deep_unknown_end + "}]}",
       "recursion limit exceeded at line 1 column 318"},
      {"number out of range in an unknown member", R"({"body":[{"kind":"para","text":"a","runs":[],"x":1e999}]})",
       "number out of range at line 1 column 54"},
      // Members skipped deeper inside the block are read whole too.
      {"number out of range in an unknown member of a run",
       R"({"body":[{"kind":"para","text":"a","runs":[{"len":1,"x":1e999}]}]})", "number out of range at line 1 column 61"},
      {"the same, kind last", R"({"body":[{"text":"a","runs":[{"len":1,"x":1e999}],"kind":"para"}]})",
       "number out of range at line 1 column 47"},
      {"number out of range in unknown run properties",
       R"({"body":[{"kind":"para","text":"a","runs":[{"len":1,"props":{"x":1e999}}]}]})",
       "number out of range at line 1 column 70"},
      {"deep unknown member of run properties",
       R"({"body":[{"kind":"para","text":"a","runs":[{"len":1,"props":{"x":)" + deep_unknown + deep_unknown_end +
           "}}]}]}",
       "recursion limit exceeded at line 1 column 331"},
      {"the same, kind last",
       R"({"body":[{"text":"a","runs":[{"len":1,"props":{"x":)" + deep_unknown + deep_unknown_end +
           R"(}}],"kind":"para"}]})",
       "recursion limit exceeded at line 1 column 317"},
      {"kind twice", R"({"body":[{"kind":"para","text":"a","kind":"para","runs":[]}]})",
       "duplicate field `kind` at line 1 column 41"},
      {"wrong type inside", R"({"body":[{"kind":"para","text":5,"runs":[]}]})",
       "invalid type: integer `5`, expected a string at line 1 column 43"},
      {"syntax fault after a wrong type", R"({"body":[{"kind":"para","text":5,"runs":[}]})",
       "expected value at line 1 column 42"},
      {"missing runs", R"({"body":[{"kind":"para","text":"a"}]})", "missing field `runs` at line 1 column 35"},
      {"cell block tagged by number",
       R"({"body":[{"kind":"table","props":{},"grid":[100.0],"rows":[{"props":{},"cells":[{"props":{},"blocks":[{"kind":0,"text":"c","runs":[]}]}]}]}]})",
       "c"},
      {"body block tagged by number", R"({"body":[{"kind":0,"text":"c","runs":[]}]})",
       "invalid type: integer `0`, expected variant identifier at line 1 column 18"},
      {"object tagged by number", R"({"body":[{"kind":"para","text":"\uFFFC","runs":[{"len":3}],"objects":[{"type":8}]}]})",
       ""},
      {"unit variant as an empty object",
       R"({"body":[{"kind":"para","text":"a","runs":[],"props":{"align":{"center":{}}}}]})", "a"},
      {"run with an element too many", R"({"body":[{"kind":"para","text":"a","runs":[[1,{},5]]}]})",
       "invalid length 3, expected 2 elements in sequence at line 1 column 53"},
      {"run in array form", R"({"body":[{"kind":"para","text":"a","runs":[[1,{"italic":true}]]}]})", "a"},
      {"end of text inside a block", R"({"body":[{"kind":"para","text":"a","runs":[)",
       "EOF while parsing a list at line 1 column 43"},
      {"empty block", R"({"body":[{}]})", "missing field `kind` at line 1 column 11"},
      {"tag not a string", R"({"body":[{"kind":5}]})",
       "invalid type: integer `5`, expected variant identifier at line 1 column 18"},
      {"tag in another case", R"({"body":[{"kind":"Para"}]})",
       "unknown variant `Para`, expected `para` or `table` at line 1 column 23"},
      {"block in array form", R"({"body":[["para","a",[]]]})", "a"},
      {"nested tables",
       R"({"body":[{"kind":"table","props":{},"grid":[1.0],"rows":[{"props":{},"cells":[{"props":{},"blocks":[{"kind":"table","props":{},"grid":[1.0],"rows":[{"props":{},"cells":[{"props":{},"blocks":[{"kind":"para","text":"in","runs":[]}]}]}]},{"text":"after","runs":[],"kind":"para"}]}]}]},{"kind":"para","text":"z","runs":[]}]})",
       "in after\nz"},
      {"part blocks", R"({"body":[],"parts":{"3":{"kind":"header","blocks":[{"kind":"para","text":"h","runs":[]}]}}})",
       "|h"},
      {"escape fault late in a block", R"({"body":[{"kind":"para","text":"a","runs":[],"mark":{"font":"\q"}}]})",
       "invalid escape at line 1 column 63"},
      {"trailing comma in a block", R"({"body":[{"kind":"para","text":"a","runs":[],}]})",
       "trailing comma at line 1 column 46"},
      {"deep nesting inside a member read",
       R"({"body":[{"kind":"para","text":"a","runs":[],"mark":{"font":)" + std::string(300, '[') + "}}]}",
       "recursion limit exceeded at line 1 column 328"},
  };
  for (const Case& c : cases) EXPECT_EQ(outcome(c.text), c.expected) << c.name;
}

}  // namespace
}  // namespace brivel::doc
