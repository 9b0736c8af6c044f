// The body's section lookups after commands: typing that splits or joins a
// paragraph ending a section, undo and redo, copy and paste, a change made
// by hand between commands, and a Word file saved and opened again. After
// each, the lookups must answer as a walk over every block does.
#include "cmd_support.h"

#include "doc/block/block.h"
#include "doc/document/document.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

namespace brivel::engine {
namespace {

using cmd_test::params;

void expect_walked(const doc::Document& d, const std::string& where) {
  const size_t n = d.body.size();
  std::vector<std::pair<size_t, const doc::SectionProps*>> ends;
  for (size_t k = 0; k < n; ++k) {
    const doc::Paragraph* p = d.body[k]->para();
    if (p && p->section) ends.emplace_back(k, &*p->section);
  }
  ends.emplace_back(n == 0 ? 0 : n - 1, &d.last_section);
  ASSERT_EQ(d.sections(), ends) << where;
  size_t next = 0;
  for (size_t k = 0; k < n; ++k) {
    while (ends[next].first < k) ++next;
    ASSERT_EQ(&d.section_at(k), ends[next].second) << where << ", block " << k;
    ASSERT_EQ(d.section_index_of(k), next) << where << ", block " << k;
  }
}

doc::Document long_document() {
  doc::Document d;
  d.body.clear();
  for (size_t k = 0; k < 700; ++k) {
    doc::Paragraph p = doc::Paragraph::with_text("line " + std::to_string(k), doc::CharProps{});
    if (k % 150 == 149) {
      p.section = doc::SectionProps();
      p.section->page_w = static_cast<float>(400 + k);
    }
    d.body.push_back(doc::para_block(std::move(p)));
  }
  d.ensure_nonempty();
  return d;
}

TEST(SessionSections, LookupsAnswerAsTheWalkAfterCommands) {
  std::mt19937 random(20261214);
  Session s(long_document(), std::make_shared<const Registry>(cmd::registry()));
  for (int round = 0; round < 300; ++round) {
    const size_t n = s.doc.body.size();
    const uint32_t at = static_cast<uint32_t>(random() % n);
    const uint64_t end = s.doc.body[at]->para() ? s.doc.body[at]->para()->text.size() : 0;
    s.sel = Selection::caret(doc::Pos::body(at, random() % 2 ? end : 0));
    switch (random() % 8) {
      case 0: (void)s.run("text.newParagraph", json::Value::object()); break;
      case 1: (void)s.run("text.backspace", json::Value::object()); break;
      case 2: (void)s.run("text.delete", json::Value::object()); break;
      case 3: (void)s.run("edit.undo", json::Value::object()); break;
      case 4: (void)s.run("edit.redo", json::Value::object()); break;
      case 5: {
        const uint32_t to = static_cast<uint32_t>(std::min<size_t>(n - 1, at + random() % 300));
        s.sel = Selection{doc::Pos::body(at, 0), doc::Pos::body(to, 1)};
        (void)s.run("edit.copy", json::Value::object());
        s.sel = Selection::caret(doc::Pos::body(static_cast<uint32_t>(random() % n), 0));
        (void)s.run("edit.paste", json::Value::object());
        break;
      }
      case 6: {
        // A break set or removed by hand, as a command's handler would.
        auto p = s.doc.para_mut(doc::StoryRef::body(), doc::Path::top(at));
        ASSERT_TRUE(p.has_value());
        if ((*p)->section) {
          (*p)->section.reset();
        } else {
          (*p)->section = doc::SectionProps();
        }
        break;
      }
      default: (void)s.run("text.insert", params(R"({"text":"ab"})")); break;
    }
    expect_walked(s.doc, "round " + std::to_string(round));
    if (HasFatalFailure()) return;
  }

  // Saved as a Word file and opened again.
  ::brivel::test::TempDir temp{"brivel-sections"};
  const std::string path = (temp.path() / "sections.docx").string();
  const size_t breaks = s.doc.sections().size();
  ASSERT_TRUE(s.run("file.saveAs", params(R"({"path": ")" + path + R"("})")));
  Session t(doc::Document(), std::make_shared<const Registry>(cmd::registry()));
  ASSERT_TRUE(t.run("file.open", params(R"({"path": ")" + path + R"("})")));
  EXPECT_EQ(t.doc.sections().size(), breaks);
  expect_walked(t.doc, "opened");
}

}  // namespace
}  // namespace brivel::engine
