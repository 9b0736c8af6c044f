// The records kept as their JSON (the drawing records): what they check on reading, the members the model reads
// from them, and writing back what was read.
#include "doc/graphics/freeform.h"
#include "doc/graphics/graphic.h"
#include "doc/graphics/shape_extra.h"
#include "json_sources.h"

#include <gtest/gtest.h>

namespace brivel::doc {
namespace {

using source_messages::from_content;
using source_messages::from_text;
using source_messages::from_value;

TEST(RawRecords, WrittenBackAsRead) {
  // Key order, unknown keys, numbers and nesting survive unchanged.
  const char* text = R"({"z":1,"items":[{"kind":"rect","w":1.5}],"a":null,"n":-3})";
  // The comparison is character for character, so the input has to be in compact form already,
  // with no spaces after colons or commas.
  EXPECT_EQ(from_text<Graphic>(text), text);
  EXPECT_EQ(from_content<Freeform>(text), text);
  EXPECT_EQ(json::to_compact(ShapeExtra{}), "{}");

  struct Case {
    const char* text;
    const char* result;
  } cases[] = {
      {"5", "invalid type: integer `5`, expected struct Graphic"},
      {"null", "invalid type: null, expected struct Graphic"},
      {"\"x\"", "invalid type: string \"x\", expected struct Graphic"},
  };
  // Text and value tree must give the identical message, so one result column serves both.
  for (const auto& c : cases) {
    EXPECT_EQ(from_text<Graphic>(c.text), c.result) << c.text;
    EXPECT_EQ(from_value<Graphic>(c.text), c.result) << c.text;
  }
}

// Rows that read successfully give the text written back, the id and whether the record counts as
// empty. An id of 0, nulls and a false arrow flag all leave it empty, while arrowEnd true or a
// start object does not. The array form carries the id in its first slot. The id must be a whole
// number from 0 to 4294967295: one more is refused, and so is 1.0, despite its whole value.
TEST(RawRecords, ShapeExtraId) {
  struct Case {
    const char* text;
    const char* result;
    uint32_t id;
    bool empty;
  } cases[] = {
      {"{}", "{}", 0, true},
      {R"({"id": 3, "colour": 1})", R"({"id":3,"colour":1})", 3, false},
      {R"({"id": 0})", R"({"id":0})", 0, true},
      {R"({"id": 4294967295})", R"({"id":4294967295})", 4294967295u, false},
      {R"({"warp": null, "start": null, "end": null, "arrowStart": false})",
       R"({"warp":null,"start":null,"end":null,"arrowStart":false})", 0, true},
      {R"({"arrowEnd": true})", R"({"arrowEnd":true})", 0, false},
      {R"({"start": {"id": 1, "site": 0}})", R"({"start":{"id":1,"site":0}})", 0, false},
      {R"({"warp": {"preset": "textWave1"}})", R"({"warp":{"preset":"textWave1"}})", 0, false},
      {"[7, null, null, null, false, true]", "[7,null,null,null,false,true]", 7, false},
      {"[0]", "[0]", 0, true},
      {R"({"id": -1})", "invalid value: integer `-1`, expected u32", 0, true},
      {R"({"id": 4294967296})", "invalid value: integer `4294967296`, expected u32", 0, true},
      {R"({"id": 1.0})", "invalid type: floating point `1.0`, expected u32", 0, true},
      {R"({"id": null})", "invalid type: null, expected u32", 0, true},
      {R"({"id": 1, "id": 2})", "duplicate field `id`", 0, true},
      {R"({"arrowEnd": 1})", "invalid type: integer `1`, expected a boolean", 0, true},
      {R"(["x"])", "invalid type: string \"x\", expected u32", 0, true},
  };
  for (const auto& c : cases) {
    auto r = json::from_text<ShapeExtra>(c.text);
    EXPECT_EQ(source_messages::describe(r), c.result) << c.text;
    // For rows that fail to read, the error message is the whole result; their id and empty
    // columns are only fillers.
    if (!r) continue;
    EXPECT_EQ(r->id(), c.id) << c.text;
    EXPECT_EQ(r->is_empty(), c.empty) << c.text;
  }
}

// Setting an id touches nothing else in the kept JSON. An id already present is replaced where it
// stands, so {"warp":{},"id":2} keeps warp first; a new one goes in front of the other members.
// Setting 0 removes the member from an object instead of writing a zero. In the array form the
// first slot is replaced, or added when the array is empty.
TEST(RawRecords, ShapeExtraSetId) {
  struct Case {
    const char* text;
    uint32_t id;
    const char* result;
  } cases[] = {
      {"{}", 7, R"({"id":7})"},
      {R"({"arrowEnd":true})", 7, R"({"id":7,"arrowEnd":true})"},
      {R"({"warp":{},"id":2})", 9, R"({"warp":{},"id":9})"},
      {R"({"id":2,"arrowEnd":true})", 0, R"({"arrowEnd":true})"},
      {"[2,null]", 5, "[5,null]"},
      {"[]", 5, "[5]"},
  };
  for (const auto& c : cases) {
    ShapeExtra extra = json::from_text<ShapeExtra>(c.text).value();
    extra.set_id(c.id);
    // This holds for the 0 row too, since a record without an id member reports 0.
    EXPECT_EQ(extra.id(), c.id) << c.text;
    EXPECT_EQ(json::to_compact(extra), c.result) << c.text;
    // What was set reads back.
    EXPECT_EQ(json::from_text<ShapeExtra>(json::to_compact(extra)).value(), extra) << c.text;
  }
}

}  // namespace
}  // namespace brivel::doc
