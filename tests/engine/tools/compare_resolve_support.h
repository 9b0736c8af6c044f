#pragma once
// What the tests of resolving comparisons share: the shape of a document
// as a reviewer checks it (each block's text, paragraph style and list
// level, tables cell by cell), comparing a document with another one held
// in memory, and resolving every change at once or one at a time.

#include "doc/document/document.h"
#include "docx/docx.h"
#include "docx/write/write.h"
#include "engine/cmd/review/review.h"
#include "engine/io/io.h"
#include "tools_support.h"

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <unistd.h>

namespace brivel::engine::tools_test {

/// A paragraph's style for the shape: the style id, unset read as Normal.
inline std::string style_of(const doc::Paragraph& p) {
  return p.props->style ? *p.props->style : std::string("Normal");
}

/// "Heading2:text", with "#level" for a list paragraph; a table as
/// [cell blocks, ... ; next row]; blocks joined by " | ".
inline std::string shape_of(const doc::BlockList& blocks) {
  std::string out;
  for (size_t k = 0; k < blocks.size(); ++k) {
    if (k > 0) out += " | ";
    if (const doc::Paragraph* p = blocks[k]->para()) {
      out += style_of(*p);
      if (p->props->numbering && p->props->numbering->num != 0) {
        out += "#" + std::to_string(p->props->numbering->level);
      }
      out += ":" + p->plain_text();
    } else if (const doc::Table* t = blocks[k]->table()) {
      out += "[";
      for (size_t r = 0; r < t->rows.size(); ++r) {
        if (r > 0) out += " ; ";
        for (size_t c = 0; c < t->rows[r].cells.size(); ++c) {
          if (c > 0) out += " , ";
          out += shape_of(t->rows[r].cells[c].blocks);
        }
      }
      out += "]";
    }
  }
  return out;
}
inline std::string shape_of(const doc::Document& d) { return shape_of(d.body); }

/// The blocks with their revision marks, for messages: a paragraph as
/// "Style<was Earlier>:text" with {+inserted+} and {-deleted-} text, "§"
/// when it ends a section, and its mark as "+¶" or "-¶".
inline std::string marked_shape(const doc::BlockList& blocks) {
  std::string out;
  for (size_t k = 0; k < blocks.size(); ++k) {
    if (k > 0) out += " | ";
    if (const doc::Paragraph* p = blocks[k]->para()) {
      out += style_of(*p);
      if (p->props->numbering && p->props->numbering->num != 0) {
        out += "#" + std::to_string(p->props->numbering->level);
      }
      if (p->props->fmt_change) {
        const doc::ParaProps& was = *p->props->fmt_change->old;
        out += "<was " + (was.style ? *was.style : std::string("Normal"));
        if (was.numbering && was.numbering->num != 0) out += "#" + std::to_string(was.numbering->level);
        out += ">";
      }
      out += ":" + drawn(*p);
      if (p->section) out += "§";
      if (p->mark->ins) out += "+¶";
      if (p->mark->del) out += "-¶";
    } else if (const doc::Table* t = blocks[k]->table()) {
      out += "[";
      for (size_t r = 0; r < t->rows.size(); ++r) {
        if (r > 0) out += " ; ";
        if (t->rows[r].props.ins) out += "+row ";
        if (t->rows[r].props.del) out += "-row ";
        for (size_t c = 0; c < t->rows[r].cells.size(); ++c) {
          if (c > 0) out += " , ";
          out += marked_shape(t->rows[r].cells[c].blocks);
        }
      }
      out += "]";
    }
  }
  return out;
}

// What a reviewer sees beyond the shape: for each paragraph of the body,
// its direct properties, whether it ends a section, and which characters
// are bold or italic. Empty when both documents agree.
inline std::string unlike(const doc::Document& got, const doc::Document& want) {
  const auto looks = [](const doc::Paragraph& p) {
    std::string out;
    for (const doc::RunRange& run : p.run_ranges()) {
      const char c = run.props->italic.value_or(false) ? (run.props->bold.value_or(false) ? 'B' : 'i')
                                                       : (run.props->bold.value_or(false) ? 'b' : '.');
      out.append(run.range.end - run.range.start, c);
    }
    return out;
  };
  if (got.body.size() != want.body.size()) return "block counts differ";
  std::map<uint32_t, uint32_t> lists;
  std::map<uint32_t, uint32_t> lists_back;
  const auto sections = [](const doc::Document& d) {
    size_t n = 0;
    for (const Arc<doc::Block>& b : d.body) n += b->para() && b->para()->section.has_value();
    return n;
  };
  if (sections(got) != sections(want)) {
    return std::to_string(sections(got)) + " section breaks, want " + std::to_string(sections(want));
  }
  for (size_t k = 0; k < got.body.size(); ++k) {
    const doc::Paragraph* a = got.body[k]->para();
    const doc::Paragraph* b = want.body[k]->para();
    if (!a || !b) continue;
    const std::string where = "paragraph " + std::to_string(k) + " (" + b->plain_text() + "): ";
    // List ids may differ between documents (a list taken over comes under
    // a new id); each must stand for the same list throughout.
    doc::ParaProps pa = a->props->formatting();
    doc::ParaProps pb = b->props->formatting();
    if (pa.numbering && pb.numbering) {
      const auto [at, fresh] = lists.try_emplace(pa.numbering->num, pb.numbering->num);
      const auto [back, fresh_back] = lists_back.try_emplace(pb.numbering->num, pa.numbering->num);
      if (at->second != pb.numbering->num || back->second != pa.numbering->num) return where + "lists differ";
      pa.numbering->num = 0;
      pb.numbering->num = 0;
    }
    if (!(pa == pb)) return where + "paragraph properties differ";
    if (a->section.has_value() != b->section.has_value()) return where + "section breaks differ";
    if (a->text == b->text && looks(*a) != looks(*b)) return where + "formatting " + looks(*a) + " want " + looks(*b);
  }
  return {};
}

/// The document saved as Word and read back.
inline doc::Document through_word(const doc::Document& d) {
  return MUST(docx::read::read(MUST(docx::write::write_as(d, docx::Flavor::Document))));
}

/// A folder of its own for the revised documents, removed at the end.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "brivel-cmp-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) pattern.clear();
    m_path = pattern;
  }
  ~TempDir() {
    std::error_code ignored;
    if (!m_path.empty()) std::filesystem::remove_all(m_path, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return m_path; }

 private:
  std::string m_path;
};

/// A session holding `original` compared with `revised` (saved in `dir`
/// as a document file, which keeps the model as it is).
inline Session compared_docs(const doc::Document& original, const doc::Document& revised, const std::string& dir) {
  const std::string path = dir + "/revised.json";
  EXPECT_TRUE(io::save_path(path, revised));
  Session s = real_session({"x"});
  s.doc = original;
  s.clamp_selection();
  auto r = s.run("review.compare", json::Value::object({{"path", json::Value(path)}}));
  EXPECT_TRUE(r) << (r ? "" : r.error().to_string());
  return s;
}

/// The document with every change accepted or rejected at once.
inline doc::Document resolved_all(const doc::Document& d, bool accept, std::string* changes_after = nullptr) {
  Session s = real_session({"x"});
  s.doc = d;
  s.clamp_selection();
  auto r = s.run(accept ? "review.acceptAll" : "review.rejectAll", json::Value::object());
  EXPECT_TRUE(r) << (r ? "" : r.error().to_string());
  if (changes_after) *changes_after = outcome(s, "review.changes");
  return s.doc;
}

/// The document with its changes walked with "review.nextChange" from the
/// start and each accepted or rejected in turn; `stuck` tells when the walk
/// had to stop with changes left.
inline doc::Document resolved_walking(const doc::Document& d, bool accept, bool& stuck) {
  Session s = real_session({"x"});
  s.doc = d;
  s.sel = Selection::caret(s.doc.start_of(doc::StoryRef::body()));
  size_t left = cmd::review::changes(s.doc).size();
  const size_t limit = 3 * left + 10;
  stuck = false;
  for (size_t step = 0; left > 0; ++step) {
    if (step == limit || !s.run("review.nextChange", json::Value::object()) ||
        !s.run(accept ? "review.accept" : "review.reject", json::Value::object())) {
      stuck = true;
      break;
    }
    left = cmd::review::changes(s.doc).size();
  }
  return s.doc;
}

}  // namespace brivel::engine::tools_test
