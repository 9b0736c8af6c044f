// The neighbour, clamp and range lookups find their answers by walking only
// the blocks around the given path, and the paragraph count walks without
// listing anything. They must answer exactly as the list of
// all paragraph paths would: checked here against that list on random
// documents with nested, empty and ragged tables and deep nesting.
#include "doc/document/document.h"
#include "doc/document/lookup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace brivel::doc {
namespace {

// The answers as the whole paragraph list gives them.
struct Reference {
  // Held by reference: the document must outlive this struct. The paths are listed afresh for each
  // answer, so nothing goes stale if the document changes in between.
  const Document& doc;

  // The binary search relies on para_paths being in ascending path order. lower_bound finds the
  // first path not below the given one; unless it is equal, the path names no paragraph and has no
  // neighbour.
  std::optional<Path> next(StoryRef story, const Path& path) const {
    std::vector<Path> paths = doc.para_paths(story);
    auto it = std::lower_bound(paths.begin(), paths.end(), path);
    if (it == paths.end() || *it != path || std::next(it) == paths.end()) return std::nullopt;
    return *std::next(it);
  }
  std::optional<Path> prev(StoryRef story, const Path& path) const {
    std::vector<Path> paths = doc.para_paths(story);
    auto it = std::lower_bound(paths.begin(), paths.end(), path);
    if (it == paths.end() || *it != path || it == paths.begin()) return std::nullopt;
    return *std::prev(it);
  }
  // A position on a paragraph keeps its path as given, and only its offset is clamped. Any other
  // goes to the last paragraph before it, or to the first of the story if none comes before. With
  // paragraphs {0} and {1,0,0,0}, the path {1} gives upper_bound {1,0,0,0}, and one step back is
  // {0}.
  Pos clamp(const Pos& pos) const {
    if (const Paragraph* p = doc.para_at(pos)) return Pos{pos.story, pos.path, p->clamp(pos.off)};
    // A part that does not exist is answered from the body.
    StoryRef story = (!pos.story.is_body() && doc.story(pos.story)) ? pos.story : StoryRef::body();
    std::vector<Path> paths = doc.para_paths(story);
    Path path = Path{0};
    if (!paths.empty()) {
      auto it = std::upper_bound(paths.begin(), paths.end(), pos.path);
      path = it == paths.begin() ? paths.front() : *std::prev(it);
    }
    const Paragraph* p = doc.para(story, path);
    // A story without paragraphs gives block 0 with offset 0, since there is no text to clamp to.
    return Pos{story, path, p ? p->clamp(pos.off) : 0};
  }
  Pos start_of(StoryRef story) const {
    std::vector<Path> paths = doc.para_paths(story);
    return Pos{story, paths.empty() ? Path{0} : paths.front(), 0};
  }
  Pos end_of(StoryRef story) const {
    std::vector<Path> paths = doc.para_paths(story);
    // This is the fallback for an empty or missing story, which must give a position rather than
    // fail.
    Path path = paths.empty() ? Path{0} : paths.back();
    const Paragraph* p = doc.para(story, path);
    return Pos{story, path, p ? p->text.size() : 0};
  }
  std::vector<Path> between(const Pos& a, const Pos& b) const {
    // order also turns an empty path into {0}, which the comparisons below need. Both ends are
    // included. If the upper end is a table's path such as {1}, its cells are left out, because
    // {1,0,0,0} sorts after {1}.
    auto [lo, hi] = edit::order(a, b);
    std::vector<Path> out;
    if (lo.story != hi.story) return out;
    for (Path& p : doc.para_paths(lo.story)) {
      if (p >= lo.path && p <= hi.path) out.push_back(std::move(p));
    }
    return out;
  }
};

class Generator {
 public:
  explicit Generator(uint32_t seed) : m_rng(seed) {}

  // Gives 0 to n - 1. n must be at least 1, because n - 1 wraps round for 0.
  size_t pick(size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(m_rng); }

  // Gives up to six blocks at the top level and up to three in a cell, about three in ten of them
  // tables while level is below max_level, which ends the recursion. The list may be empty, so
  // stories and cells without any paragraph are tested too.
  BlockList blocks(int level, int max_level) {
    BlockList out;
    const size_t n = pick(level == 0 ? 7 : 4);
    for (size_t k = 0; k < n; ++k) {
      if (level < max_level && pick(10) < 3) {
        out.push_back(make_block(Block(table(level, max_level))));
      } else {
        out.push_back(para_block(Paragraph::with_text(std::string(pick(4), 'x'), CharProps{})));
      }
    }
    return out;
  }

  // The number of cells is drawn for each row separately, from 0 to 3, which makes tables without
  // rows, rows without cells and rows of different lengths.
  Table table(int level, int max_level) {
    Table t;
    const size_t rows = pick(4);
    for (size_t r = 0; r < rows; ++r) {
      Row row;
      const size_t cells = pick(4);
      for (size_t c = 0; c < cells; ++c) {
        Cell cell;
        cell.blocks = blocks(level + 1, max_level);
        row.cells.push_back(std::move(cell));
      }
      t.rows.push_back(std::move(row));
    }
    return t;
  }

  // `levels` tables nested in one another, the innermost holding a
  // paragraph, some levels with paragraphs beside the table.
  Arc<Block> chain(int levels) {
    BlockList inner = {para_block(Paragraph::with_text("in", CharProps{}))};
    // `block` is the outermost table so far and `inner` the list that goes into the next one.
    // Paragraphs added beside a table only count once another level wraps them, so those added in
    // the last round are not in the result.
    Arc<Block> block = inner[0];
    for (int k = 0; k < levels; ++k) {
      Table t = Table::make(1, 1, 10);
      t.rows[0].cells[0].blocks = inner;
      block = make_block(Block(std::move(t)));
      inner = {block};
      // A paragraph in front moves the table to index 1, so the paths into the chain are not all
      // zeros.
      if (pick(2) == 0) inner.insert(inner.begin(), para_block(Paragraph()));
      if (pick(2) == 0) inner.push_back(para_block(Paragraph()));
    }
    return block;
  }

  // Paths worth asking about: every block at every depth, and variations
  // of them (shorter, longer, indices past the end).
  std::vector<Path> probes(const BlockList& list) {
    // These fixed paths cover the empty path, an index far past the end, paths that stop after a
    // row or a cell index, and a cell that is not there.
    std::vector<Path> out = {Path{}, Path{0}, Path{99}, Path{0, 0}, Path{0, 0, 0}, Path{1, 5, 5, 0}};
    Path prefix;
    collect(list, prefix, out);
    // The loop appends to `out`, so the count is taken first; otherwise it would go on making
    // variations of variations without end.
    const size_t n = out.size();
    for (size_t k = 0; k < n; ++k) {
      // This has to be a copy: push_back may move the vector's storage and leave a reference
      // dangling.
      Path p = out[k];
      if (!p.empty()) {
        Path shorter = p;
        shorter.pop();
        out.push_back(shorter);
        out.push_back(p.with_last(p.last() + 1));
        // The indices are unsigned, so one less than 0 would wrap round.
        if (p.last() > 0) out.push_back(p.with_last(p.last() - 1));
      }
      Path longer = p;
      longer.push(static_cast<uint32_t>(pick(3)));
      out.push_back(longer);
      longer.push(static_cast<uint32_t>(pick(3)));
      out.push_back(longer);
    }
    return out;
  }

 private:
  // Lists tables as well as paragraphs and has no depth limit, so it also gives paths below the
  // level where the document's own walk stops. Each push has its pop, which leaves `prefix` as the
  // caller passed it.
  void collect(const BlockList& list, Path& prefix, std::vector<Path>& out) {
    for (size_t i = 0; i < list.size(); ++i) {
      prefix.push(static_cast<uint32_t>(i));
      out.push_back(prefix);
      if (const Table* t = list[i]->table()) {
        for (size_t r = 0; r < t->rows.size(); ++r) {
          for (size_t c = 0; c < t->rows[r].cells.size(); ++c) {
            prefix.push(static_cast<uint32_t>(r));
            prefix.push(static_cast<uint32_t>(c));
            collect(t->rows[r].cells[c].blocks, prefix, out);
            prefix.pop();
            prefix.pop();
          }
        }
      }
      prefix.pop();
    }
  }

  // The document and the probes draw from this one stream, so adding or moving a pick changes all
  // that follows for the same seed.
  std::mt19937 m_rng;
};

void check_document(const Document& doc, Generator& gen) {
  const Reference ref{doc};
  // Part 7 does not exist in either test, and part 1 only in the first one.
  for (StoryRef story : {StoryRef::body(), StoryRef::part(1), StoryRef::part(7)}) {
    SCOPED_TRACE(story.to_string());
    EXPECT_EQ(doc.start_of(story), ref.start_of(story));
    EXPECT_EQ(doc.end_of(story), ref.end_of(story));
    EXPECT_EQ(doc.para_count(story), doc.para_paths(story).size());
    const BlockList* list = doc.story(story);
    // For a missing story the body's paths are used, so that the lookups are asked about paths
    // that would be right elsewhere.
    const std::vector<Path> probes = gen.probes(list ? *list : doc.body);
    for (const Path& path : probes) {
      SCOPED_TRACE(path.to_string());
      EXPECT_EQ(doc.next_para(story, path), ref.next(story, path));
      EXPECT_EQ(doc.prev_para(story, path), ref.prev(story, path));
      // Offsets reach 5 while the random texts have at most three characters, so the offset often
      // has to be clamped.
      const Pos pos{story, path, gen.pick(6)};
      EXPECT_EQ(doc.clamp(pos), ref.clamp(pos));
    }
    for (size_t k = 0; k < 40; ++k) {
      // The two ends are drawn independently, so they come in either order and may name tables or
      // nothing at all.
      const Pos a{story, probes[gen.pick(probes.size())], gen.pick(3)};
      const Pos b{story, probes[gen.pick(probes.size())], gen.pick(3)};
      EXPECT_EQ(doc.paths_between(a, b), ref.between(a, b)) << a.path.to_string() << " .. " << b.path.to_string();
    }
  }
}

TEST(LookupWalk, AnswersAsTheParagraphList) {
  for (uint32_t seed = 1; seed <= 300; ++seed) {
    SCOPED_TRACE(seed);
    Generator gen(seed);
    Document doc;
    // The body is set directly and may stay empty, whereas add_part gives an empty list a
    // paragraph.
    doc.body = gen.blocks(0, 3);
    (void)doc.add_part(PartKind::Header, gen.blocks(0, 2));
    check_document(doc, gen);
    // Stops at the first seed that fails, because later seeds would only bury its messages.
    if (HasFailure()) return;
  }
}

TEST(LookupWalk, DeepNestingStopsWhereTheWalkStops) {
  // The walk enters 16 nested tables, so these depths lie on both sides of the limit.
  for (int levels : {15, 16, 17, 18}) {
    SCOPED_TRACE(levels);
    Generator gen(static_cast<uint32_t>(levels));
    Document doc;
    // The paragraphs around the chains make the lookups step over a table whose innermost
    // paragraph is too deep to be listed, and find the next one behind it.
    doc.body = {para_block(Paragraph()), gen.chain(levels), para_block(Paragraph()), gen.chain(levels)};
    check_document(doc, gen);
  }
}

}  // namespace
}  // namespace brivel::doc
