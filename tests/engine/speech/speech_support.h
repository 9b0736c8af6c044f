#pragma once
// Paragraphs with inline objects written as "#" in their text, for the
// read-aloud tests.

#include "doc/document/document.h"

#include <string>
#include <vector>

namespace brivel::engine::speech_test {

/// A paragraph of `text` whose n-th "#" anchors objects[n].
inline doc::Paragraph para(std::string_view text, std::vector<doc::InlineObject> objects = {}) {
  std::string full;
  for (char c : text) {
    if (c == '#') {
      full += doc::OBJECT_ANCHOR;
    } else {
      full.push_back(c);
    }
  }
  doc::Paragraph p = doc::Paragraph::with_text("x", {});
  p.text = full;
  p.runs[0].len = full.size();
  p.objects = std::move(objects);
  return p;
}

inline doc::Document document_of(std::vector<doc::Paragraph> paras) {
  doc::Document d;
  d.body.clear();
  for (doc::Paragraph& p : paras) d.body.push_back(doc::para_block(std::move(p)));
  return d;
}

inline doc::InlineObject field_start(std::string instr) { return doc::InlineObject::FieldStart{std::move(instr)}; }
inline doc::InlineObject field_end() { return doc::InlineObject::FieldEnd{}; }
inline doc::InlineObject simple_field(std::string instr, std::string result) {
  return doc::InlineObject::Field{std::move(instr), std::move(result)};
}

}  // namespace brivel::engine::speech_test
