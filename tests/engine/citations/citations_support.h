#pragma once
// What the citations tests share: sessions over styled paragraphs (from the
// references tests), sources, and a stand-in page layout whose pages the
// paragraphs name themselves.

#include "references/references_support.h"

#include "doc/core/source.h"
#include "doc/document/document.h"
#include "engine/page_layout.h"

#include <map>
#include <memory>

namespace brivel::engine::cit_test {

using namespace refs_test;

inline doc::Source source(std::string tag, std::string author, std::string year, std::string title) {
  doc::Source s;
  s.tag = std::move(tag);
  s.author = std::move(author);
  s.year = std::move(year);
  s.title = std::move(title);
  return s;
}

/// Pages named by the paragraphs: a body paragraph whose plain text holds
/// "@n" shows on page n (numbered from 1, index n - 1); every other
/// position is not laid out.
class NamedPages final : public PageLayout {
 public:
  explicit NamedPages(std::map<doc::Path, uint64_t> pages) : m_pages(std::move(pages)) {}
  size_t page_count() const override {
    uint64_t most = 0;
    for (const auto& [path, page] : m_pages) most = std::max(most, page + 1);
    return most;
  }
  std::optional<CaretPlace> caret_on(const doc::Pos& pos, uint64_t) const override {
    if (!pos.story.is_body()) return std::nullopt;
    const auto found = m_pages.find(pos.path);
    if (found == m_pages.end()) return std::nullopt;
    return CaretPlace{found->second, 0, 0, 10};
  }
  std::optional<doc::Pos> hit(uint64_t, float, float, doc::StoryRef) const override { return std::nullopt; }
  std::optional<Segment> line_bounds(const doc::Pos&, uint64_t) const override { return std::nullopt; }
  std::optional<VerticalMove> vertical(const doc::Pos&, std::optional<float>, Vertical, uint64_t) const override {
    return std::nullopt;
  }
  VisualStep visual_step(const doc::Pos&, Side, uint64_t) const override { return NotLaidOut{}; }
  std::vector<Segment> column_segments(const doc::Document&, const doc::Pos&, const doc::Pos&, float, float,
                                       uint64_t, size_t) const override {
    return {};
  }
  std::optional<doc::Pos> first_body_line(size_t) const override { return std::nullopt; }

 private:
  std::map<doc::Path, uint64_t> m_pages;
};

class NamedPagesLayouter final : public Layouter {
 public:
  std::shared_ptr<const PageLayout> lay_out(const Session& session) override {
    ++layouts;
    std::map<doc::Path, uint64_t> pages;
    for (const doc::Path& path : session.doc.para_paths(doc::StoryRef::body())) {
      const std::string text = session.doc.para(doc::StoryRef::body(), path)->plain_text();
      const size_t at = text.rfind('@');
      if (at == std::string::npos) continue;
      const uint64_t n = std::stoull(text.substr(at + 1));
      if (n > 0) pages[path] = n - 1;
    }
    return std::make_shared<NamedPages>(std::move(pages));
  }
  void clear_cache() override {}
  size_t layouts = 0;
};

/// A session over the paragraphs whose pages they name with "@n".
inline Session named_pages_session(const std::vector<Para>& paras) {
  Session s = session_of(paras);
  s.layouter = std::make_shared<NamedPagesLayouter>();
  return s;
}

/// The body's top-level paragraphs as "style:text" from `first` on.
inline std::vector<std::string> outline_from(const Session& s, size_t first) {
  std::vector<std::string> all = outline_of(s);
  return std::vector<std::string>(all.begin() + static_cast<std::ptrdiff_t>(std::min(first, all.size())), all.end());
}

}  // namespace brivel::engine::cit_test
