#pragma once
// What the page command tests share: documents of several sections and
// readers of the section JSON that commands answer with.

#include "cmd_support.h"
#include "doc/block/block.h"
#include "doc/document/document.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace brivel::engine::page_test {

using cmd_test::outcome;
using cmd_test::params;

/// A session over paragraphs "p0", "p1", …; a section ends at each body
/// index of `ends` (page width 600 + its index, to tell them apart), and
/// the last section follows. The caret at the start of the body.
inline Session sectioned(size_t paragraphs, std::vector<size_t> ends) {
  doc::Document d;
  d.body.clear();
  for (size_t k = 0; k < paragraphs; ++k) {
    doc::Paragraph p = doc::Paragraph::with_text("p" + std::to_string(k), doc::CharProps{});
    for (size_t i = 0; i < ends.size(); ++i) {
      if (ends[i] != k) continue;
      p.section = doc::SectionProps();
      p.section->page_w = static_cast<float>(600 + i);
    }
    d.body.push_back(doc::para_block(std::move(p)));
  }
  d.ensure_nonempty();
  Session s(std::move(d), std::make_shared<const Registry>(cmd::registry()));
  s.clock = [] { return int64_t{1709629622}; };
  return s;
}

/// The properties of section i (in body order).
inline const doc::SectionProps& section(const Session& s, size_t i) { return *s.doc.sections().at(i).second; }

/// A float member of a JSON result, compared as the 32-bit value it carries.
inline float num(const json::Value& v, std::string_view key) {
  const json::Value* m = v.get(key);
  return m && m->as_f64() ? static_cast<float>(*m->as_f64()) : -12345.0f;
}

/// Runs a command that must succeed and returns its result.
inline json::Value ok(Session& s, std::string_view id, std::string_view p = "{}") {
  auto r = s.run(id, params(p));
  EXPECT_TRUE(r.has_value()) << id << " " << p << ": " << (r ? "" : r.error().to_string());
  return r ? *r : json::Value();
}

/// The document as its JSON file holds it.
inline std::string doc_json(const doc::Document& d) { return doc::write_document_file(d); }

}  // namespace brivel::engine::page_test
