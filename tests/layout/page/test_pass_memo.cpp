// Relayout with the cache of earlier layouts (which takes unchanged pages
// over from the pass before) against a fresh layout, after random edits.

#include "layout/page/layout_pass.h"

#include "doc/document/document.h"
#include "doc/object/markers.h"
#include "doc/section/section_props.h"
#include "doc/style/numbering.h"
#include "doc/table/table.h"
#include "doc/text/paragraph.h"
#include "json/codec.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <iomanip>
#include <optional>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>

namespace brivel::layout::page {
namespace {

const bool MEMO_WITHOUT_SYSTEM_FONTS = [] { return setenv("BRIVEL_FONT_DIRS", "", 0) == 0; }();

// Everything a layout shows: each page's geometry and every item with its
// place, and for paragraph pieces the lines they show.
std::string memo_dump(const DocLayout& layout) {
  std::ostringstream out;
  out << std::setprecision(9);
  const auto rect = [&](const geom::Rect& r) { out << ' ' << r.x << ',' << r.y << ',' << r.w << ',' << r.h; };
  const auto items = [&](const std::vector<Placed>& list, auto&& self) -> void {
    for (const Placed& item : list) {
      if (const auto* l = std::get_if<Lines>(&item.item)) {
        out << "  lines " << l->path.path().to_string() << ' ' << l->story.is_body() << ' ' << l->first_line << '-'
            << l->end_line << " at " << l->origin.x << ',' << l->origin.y << ' ' << int(l->turn) << ':';
        for (uint64_t i = l->first_line; i < l->end_line && i < l->layout->lines.size(); ++i) {
          const para::Line& line = l->layout->lines[i];
          out << ' ' << line.start << '-' << line.end << '@' << line.top << '+' << line.height;
        }
        if (l->layout->label)
          for (const para::LabelRun& run : l->layout->label->runs) out << " label " << run.text;
      } else if (const auto* f = std::get_if<Fill>(&item.item)) {
        out << "  fill";
        rect(f->rect);
      } else if (const auto* r = std::get_if<Rule>(&item.item)) {
        out << "  rule " << r->x0 << ',' << r->y0 << ',' << r->x1 << ',' << r->y1;
      } else if (const auto* p = item_as<Picture>(item)) {
        out << "  picture " << p->media << ' ' << p->path.to_string();
        rect(p->rect);
      } else if (const auto* s = item_as<Shape>(item)) {
        out << "  shape";
        rect(s->rect);
      } else if (const auto* g = item_as<Graphic>(item)) {
        out << "  graphic";
        rect(g->rect);
      } else if (const auto* g = std::get_if<Group>(&item.item)) {
        out << "  group";
        rect(g->rect);
        out << '\n';
        self(g->children, self);
      } else if (const auto* c = std::get_if<Cell>(&item.item)) {
        out << "  cell " << c->path.to_string() << ' ' << c->row << ',' << c->cell;
        rect(c->rect);
      } else if (const auto* o = item_as<Object>(item)) {
        out << "  object " << o->path.to_string() << ' ' << o->offset << ' ' << o->anchor.x << ',' << o->anchor.y;
        rect(o->rect);
      }
      out << '\n';
    }
  };
  for (const Page& page : layout.pages) {
    out << "page " << page.number << " section " << page.section << " first " << page.first_block << ' ' << page.w
        << 'x' << page.h;
    rect(page.body);
    out << '\n';
    items(page.items, items);
    items(page.header_items, items);
    items(page.footer_items, items);
  }
  out << "index " << layout.index.size() << '\n';
  for (const auto& [key, pieces] : layout.index.all()) {
    out << key.first.id << key.second.to_string();
    for (const auto& [page, item] : pieces) out << ' ' << page << '.' << item;
    out << '\n';
  }
  return out.str();
}

doc::Paragraph memo_prose(std::mt19937& rng, size_t words) {
  static const char* const WORDS[] = {"layout", "of", "pages", "moves", "text", "along", "the", "columns", "when",
                                      "a", "character", "is", "typed", "into", "one", "paragraph"};
  std::string text;
  for (size_t i = 0; i < words; ++i) {
    if (i > 0) text += ' ';
    text += WORDS[rng() % std::size(WORDS)];
  }
  doc::Paragraph p = doc::Paragraph::with_text(text, {});
  p.props.make_mut().space_after = 6;
  return p;
}

void memo_field(doc::Paragraph& p, std::string instr) {
  ASSERT_TRUE(p.insert_object(0, doc::InlineObject(doc::obj::Field{std::move(instr), "1", false, false}), {}));
}

void memo_cite(doc::Paragraph& p, uint32_t id) {
  ASSERT_TRUE(p.insert_object(p.text.size(), doc::InlineObject(doc::obj::NoteRef{doc::NoteKind::Footnote, id, {}}), {}));
}

// Prose over sections (one of two columns followed by a continuous one),
// with footnotes, page fields, a total-pages field, kept and page-broken
// paragraphs and a table.
doc::Document memo_mixed(std::mt19937& rng) {
  doc::Document d;
  d.body.clear();
  for (size_t i = 0; i < 90; ++i) {
    doc::Paragraph p = memo_prose(rng, 5 + rng() % 90);
    if (i % 17 == 3) {
      doc::BlockList note;
      note.push_back(doc::para_block(memo_prose(rng, 10 + rng() % 60)));
      const auto id = d.add_part(doc::PartKind::Footnote, std::move(note));
      EXPECT_TRUE(id);
      if (id) memo_cite(p, *id);
    }
    if (i % 13 == 5) memo_field(p, " PAGE ");
    if (i == 40) memo_field(p, " NUMPAGES ");
    p.props.make_mut().keep_next = i % 11 == 7;
    p.props.make_mut().page_break_before = i == 60;
    p.props.make_mut().widow_control = true;
    d.body.push_back(doc::para_block(std::move(p)));
    if (i == 50) {
      doc::Table t;
      t.grid = {150, 150, 168};
      for (int r = 0; r < 3; ++r) {
        doc::Row row;
        for (int c = 0; c < 3; ++c) {
          doc::Cell cell;
          cell.blocks.push_back(doc::para_block(memo_prose(rng, 3 + rng() % 12)));
          row.cells.push_back(std::move(cell));
        }
        t.rows.push_back(std::move(row));
      }
      d.body.push_back(doc::make_block(doc::Block(std::move(t))));
    }
  }
  doc::SectionProps two;
  two.columns.count = 2;
  two.columns.space = 36;
  d.body[20].make_mut().para()->section = doc::SectionProps{};
  d.body[45].make_mut().para()->section = two;
  doc::SectionProps continuous;
  continuous.start = doc::SectionStart::Continuous;
  d.body[70].make_mut().para()->section = continuous;
  // A header showing the page number, a footer showing the page count (the
  // pages a partial layout holds), and a title page with its own header.
  doc::Paragraph head = memo_prose(rng, 4);
  memo_field(head, " PAGE ");
  doc::Paragraph foot = memo_prose(rng, 3);
  memo_field(foot, " NUMPAGES ");
  const auto header = d.add_part(doc::PartKind::Header, {doc::para_block(std::move(head))});
  const auto footer = d.add_part(doc::PartKind::Footer, {doc::para_block(std::move(foot))});
  const auto title = d.add_part(doc::PartKind::Header, {doc::para_block(memo_prose(rng, 6))});
  EXPECT_TRUE(header && footer && title);
  if (header && footer && title) {
    doc::SectionProps& first = *d.body[20].make_mut().para()->section;
    first.headers.default_ = *header;
    first.headers.first = *title;
    first.title_page = true;
    first.footers.default_ = *footer;
  }
  // The last section's header is numbered in a list of its own: each
  // page's header goes on from the one before.
  doc::Paragraph numbered = memo_prose(rng, 4);
  numbered.props.make_mut().numbering = doc::NumRef{d.numbering.add_list(doc::ListKind::Number), 0};
  const auto counting = d.add_part(doc::PartKind::Header, {doc::para_block(std::move(numbered))});
  EXPECT_TRUE(counting);
  if (counting) d.last_section.headers.default_ = *counting;
  return d;
}

doc::Document memo_json(const char* path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  auto document = json::from_text<doc::Document>(text.str());
  EXPECT_TRUE(document) << path;
  return document ? std::move(*document) : doc::Document{};
}

// The text-box fixture over pages of numbered prose, with the second box of
// its chain pages after the first: the chain's numbers continue a list that
// the paragraphs after it go on with.
doc::Document memo_text_boxes(std::mt19937& rng) {
  doc::Document d = memo_json(BRIVEL_TEST_DATA "/textboxes.json");
  const std::optional<doc::NumRef> numbering = d.body[1]->para()->props->numbering;
  for (size_t i = 0; i < 60; ++i) {
    doc::Paragraph p = memo_prose(rng, 5 + rng() % 60);
    if (i % 3 == 0) p.props.make_mut().numbering = numbering;
    d.body.insert(d.body.begin() + static_cast<std::ptrdiff_t>(i % 2 == 0 ? d.body.size() : 0),
                  doc::para_block(std::move(p)));
  }
  // The boxes' paragraph is block 30; its second object shows box 2.
  doc::Paragraph& boxes = *d.body[30].make_mut().para();
  const doc::InlineObject second = boxes.objects.at(1);
  EXPECT_TRUE(boxes.delete_range(3, 6));
  boxes.rev = doc::para::next_rev();
  doc::Paragraph& later = *d.body[50].make_mut().para();
  EXPECT_TRUE(later.insert_object(0, second, {}));
  later.rev = doc::para::next_rev();
  return d;
}

// The indices of the body's paragraphs.
std::vector<size_t> memo_paras(const doc::Document& d) {
  std::vector<size_t> out;
  for (size_t i = 0; i < d.body.size(); ++i)
    if (d.body[i]->para() != nullptr) out.push_back(i);
  return out;
}

// One random edit, as the editing commands make them: every changed
// paragraph gets a fresh edit stamp.
void memo_edit(doc::Document& d, std::mt19937& rng) {
  const std::vector<size_t> paras = memo_paras(d);
  if (paras.empty()) return;
  const size_t at = paras[rng() % paras.size()];
  const auto stamp = [](doc::Paragraph& p) { p.rev = doc::para::next_rev(); };
  switch (rng() % 8) {
    case 0:
    case 1:
    case 2: {  // one typed character
      doc::Paragraph& p = *d.body[at].make_mut().para();
      ASSERT_TRUE(p.insert_text(0, "x", {}));
      stamp(p);
      break;
    }
    case 3: {  // a typed phrase long enough to add a line
      doc::Paragraph& p = *d.body[at].make_mut().para();
      ASSERT_TRUE(p.insert_text(0, "several more words that fill another line of this paragraph ", {}));
      stamp(p);
      break;
    }
    case 4: {  // deleted text
      doc::Paragraph& p = *d.body[at].make_mut().para();
      if (p.text.size() > 20) {
        ASSERT_TRUE(p.delete_range(0, 12));
        stamp(p);
      }
      break;
    }
    case 5: {  // a new paragraph
      doc::Paragraph copy = *d.body[at]->para();
      copy.section.reset();
      stamp(copy);
      d.body.insert(d.body.begin() + static_cast<std::ptrdiff_t>(at), doc::para_block(std::move(copy)));
      break;
    }
    case 6: {  // a paragraph removed (never one that ends a section)
      if (d.body.size() > 10 && !d.body[at]->para()->section) d.body.erase(d.body.begin() + static_cast<std::ptrdiff_t>(at));
      break;
    }
    default: {  // kept with the next one, or not
      doc::Paragraph& p = *d.body[at].make_mut().para();
      p.props.make_mut().keep_next = !p.props.make_mut().keep_next.value_or(false);
      stamp(p);
      break;
    }
  }
}

TEST(PassMemo, RelayoutAfterRandomEditsEqualsAFreshLayout) {
  ASSERT_TRUE(MEMO_WITHOUT_SYSTEM_FONTS);
  struct Case {
    const char* name;
    doc::Document (*make)(std::mt19937&);
    int edits;
  };
  const Case cases[] = {
      {"sections, columns, notes, page fields, a table", memo_mixed, 60},
      {"floating pictures", [](std::mt19937&) { return memo_json(BRIVEL_TEST_DATA "/floats.json"); }, 30},
      {"numbered equations", [](std::mt19937&) { return memo_json(BRIVEL_TEST_DATA "/numbered-equations.json"); },
       40},
      {"text boxes", memo_text_boxes, 40},
      {"vertical sections", [](std::mt19937&) { return memo_json(BRIVEL_TEST_DATA "/vertical.json"); }, 20},
  };
  for (const Case& c : cases) {
    std::mt19937 rng(7);
    doc::Document d = c.make(rng);
    LayoutCache cache;
    (void)layout(d, cache, {});
    for (int e = 0; e < c.edits; ++e) {
      memo_edit(d, rng);
      if (HasFatalFailure()) return;
      const DocLayout again = layout(d, cache, {});
      LayoutCache fresh;
      const DocLayout expected = layout(d, fresh, {});
      ASSERT_EQ(again.pages.size(), expected.pages.size()) << c.name << " edit " << e;
      ASSERT_EQ(memo_dump(again), memo_dump(expected)) << c.name << " edit " << e;
      EXPECT_EQ(footnote_pages_of(d, again), footnote_pages_of(d, expected)) << c.name << " edit " << e;
    }
  }
}

TEST(PassMemo, UnchangedPagesAreTakenOver) {
  ASSERT_TRUE(MEMO_WITHOUT_SYSTEM_FONTS);
  std::mt19937 rng(11);
  doc::Document d;
  d.body.clear();
  for (size_t i = 0; i < 300; ++i) d.body.push_back(doc::para_block(memo_prose(rng, 20 + rng() % 40)));
  LayoutCache cache;
  const DocLayout first = layout(d, cache, {});
  ASSERT_GT(first.pages.size(), 10u);

  // Unchanged: nothing is looked up again.
  uint64_t lookups = cache.hits + cache.misses;
  EXPECT_EQ(memo_dump(layout(d, cache, {})), memo_dump(first));
  EXPECT_EQ(cache.hits + cache.misses, lookups);

  // One typed character in the middle: the paragraph is laid out again, and
  // only the paragraphs of a page or two around it are looked up.
  doc::Paragraph& p = *d.body[150].make_mut().para();
  ASSERT_TRUE(p.insert_text(0, "x", {}));
  p.rev = doc::para::next_rev();
  lookups = cache.hits + cache.misses;
  const uint64_t misses = cache.misses;
  const DocLayout typed = layout(d, cache, {});
  EXPECT_EQ(cache.misses - misses, 1u);
  EXPECT_LT(cache.hits + cache.misses - lookups, 60u);
  LayoutCache fresh;
  EXPECT_EQ(memo_dump(typed), memo_dump(layout(d, fresh, {})));

  // The paragraphs on the pages taken over still count as used: a cache
  // that must trim keeps them.
  for (uint64_t i = 0; i < 5000; ++i) {
    Key key;
    key.stamp = ~i;
    cache.paras[key] = {};
  }
  (void)layout(d, cache, {});
  const uint64_t settled = cache.misses;
  doc::Paragraph& q = *d.body[20].make_mut().para();
  ASSERT_TRUE(q.insert_text(0, "y", {}));
  q.rev = doc::para::next_rev();
  (void)layout(d, cache, {});
  EXPECT_EQ(cache.misses - settled, 1u);

  // A cleared cache forgets the pages too.
  cache.clear();
  EXPECT_TRUE(cache.memos.empty());
  EXPECT_EQ(memo_dump(layout(d, cache, {})), memo_dump(layout(d, fresh, {})));
}

// The last page showing a line of top-level body block `block`, if any.
std::optional<size_t> memo_last_page_of(const DocLayout& layout, size_t block) {
  std::optional<size_t> found;
  for (size_t i = 0; i < layout.pages.size(); ++i) {
    for (const Placed& item : layout.pages[i].items) {
      const ItemPath* path = nullptr;
      if (const auto* l = std::get_if<Lines>(&item.item)) path = l->story.is_body() ? &l->path : nullptr;
      else if (const auto* c = std::get_if<Cell>(&item.item)) path = c->story.is_body() ? &c->path : nullptr;
      if (path && !path->empty() && (*path)[0] == block) found = i;
    }
  }
  return found;
}

// The dump of the first `n` pages (at most) without the index.
std::string memo_pages(const DocLayout& layout, size_t n) {
  DocLayout copy;
  for (size_t i = 0; i < std::min(n, layout.pages.size()); ++i) copy.pages.push_back(layout.pages[i]);
  std::string text = memo_dump(copy);
  return text.substr(0, text.rfind("index"));
}

// Layouts that stop at a block or a page count, between edits, against the
// same partial layout made afresh; the whole layout made after them against
// a fresh one; and a partial layout against the start of the whole one
// where no page-count field makes them differ.
TEST(PassMemo, PartialLayoutsResumeAndEqualFreshOnes) {
  ASSERT_TRUE(MEMO_WITHOUT_SYSTEM_FONTS);
  struct Case {
    const char* name;
    doc::Document (*make)(std::mt19937&);
    int edits;
  };
  const Case cases[] = {
      {"sections, columns, notes, page fields, a table", memo_mixed, 40},
      {"floating pictures", [](std::mt19937&) { return memo_json(BRIVEL_TEST_DATA "/floats.json"); }, 20},
      {"text boxes", memo_text_boxes, 30},
      {"vertical sections", [](std::mt19937&) { return memo_json(BRIVEL_TEST_DATA "/vertical.json"); }, 15},
  };
  for (const Case& c : cases) {
    std::mt19937 rng(5);
    doc::Document d = c.make(rng);
    LayoutCache cache;
    for (int e = 0; e < c.edits; ++e) {
      if (e % 3 != 0) memo_edit(d, rng);
      if (HasFatalFailure()) return;
      Until until;
      if (e % 4 == 3) until.pages = 1 + rng() % 4;
      else until.block = rng() % d.body.size();
      const PartLayout part = layout_until(d, cache, {}, until);
      LayoutCache fresh;
      const PartLayout expected = layout_until(d, fresh, {}, until);
      // Reaching the end (here by taking the rest over from the pass
      // before) gives the whole layout. Otherwise a pass resumed after the
      // block asked for may stop later than one from the start: the pages
      // both hold must be the same.
      if (part.complete) {
        LayoutCache whole;
        ASSERT_EQ(memo_dump(part.pages), memo_dump(layout(d, whole, {}))) << c.name << " edit " << e;
      } else if (!expected.complete) {
        ASSERT_EQ(memo_pages(part.pages, expected.pages.pages.size()),
                  memo_pages(expected.pages, part.pages.pages.size()))
            << c.name << " edit " << e;
      }
      if (!part.complete) {
        EXPECT_GE(part.pages.pages.size(), until.pages) << c.name << " edit " << e;
        if (until.block) {
          const auto last = memo_last_page_of(part.pages, *until.block);
          ASSERT_TRUE(last) << c.name << " edit " << e << " block " << *until.block;
          EXPECT_LT(*last + 1, part.pages.pages.size()) << c.name << " edit " << e;
        }
      }
      if (e % 5 == 4) {
        LayoutCache whole;
        ASSERT_EQ(memo_dump(layout(d, cache, {})), memo_dump(layout(d, whole, {}))) << c.name << " edit " << e;
      }
    }
  }

  // Without page-count fields a partial layout is the start of the whole.
  std::mt19937 rng(3);
  doc::Document d;
  d.body.clear();
  for (size_t i = 0; i < 200; ++i) d.body.push_back(doc::para_block(memo_prose(rng, 20 + rng() % 40)));
  LayoutCache cache;
  const PartLayout part = layout_until(d, cache, {}, Until{120, 0});
  ASSERT_FALSE(part.complete);
  LayoutCache fresh;
  DocLayout whole = layout(d, fresh, {});
  ASSERT_LT(part.pages.pages.size(), whole.pages.size());
  EXPECT_EQ(memo_pages(part.pages, SIZE_MAX), memo_pages(whole, part.pages.pages.size()));
  // Typing near the start lays out a page or two again, not the pages
  // between there and the block asked for.
  doc::Paragraph& p = *d.body[3].make_mut().para();
  ASSERT_TRUE(p.insert_text(0, "x", {}));
  p.rev = doc::para::next_rev();
  const uint64_t lookups = cache.hits + cache.misses;
  (void)layout_until(d, cache, {}, Until{5, 0});
  EXPECT_LT(cache.hits + cache.misses - lookups, 30u);
  // The whole layout goes on from where the partial ones stopped: only the
  // paragraphs never laid out are new to the cache.
  const uint64_t misses = cache.misses;
  EXPECT_EQ(memo_dump(layout(d, cache, {})), memo_dump(layout(d, fresh, {})));
  EXPECT_LT(cache.misses - misses, 120u);
}

// A partial layout resumed after an edit shares the pages before the edit
// with the layout before (they are not copied, finished or indexed again),
// and its index finds what a fresh index finds.
TEST(PassMemo, ResumedLayoutsShareThePagesBefore) {
  ASSERT_TRUE(MEMO_WITHOUT_SYSTEM_FONTS);
  std::mt19937 rng(13);
  doc::Document d;
  d.body.clear();
  for (size_t i = 0; i < 300; ++i) d.body.push_back(doc::para_block(memo_prose(rng, 20 + rng() % 40)));
  doc::Paragraph head = memo_prose(rng, 4);
  memo_field(head, " PAGE ");
  doc::Paragraph foot = memo_prose(rng, 3);
  memo_field(foot, " NUMPAGES ");
  const auto header = d.add_part(doc::PartKind::Header, {doc::para_block(std::move(head))});
  const auto footer = d.add_part(doc::PartKind::Footer, {doc::para_block(std::move(foot))});
  ASSERT_TRUE(header && footer);
  d.last_section.headers.default_ = *header;
  d.last_section.footers.default_ = *footer;
  LayoutCache cache;
  const PartLayout before = layout_until(d, cache, {}, Until{200, 0});
  ASSERT_FALSE(before.complete);
  const auto edited = memo_last_page_of(before.pages, 150);
  ASSERT_TRUE(edited);
  ASSERT_GT(*edited, 4u);
  doc::Paragraph& p = *d.body[150].make_mut().para();
  ASSERT_TRUE(p.insert_text(0, "x", {}));
  p.rev = doc::para::next_rev();
  const PartLayout after = layout_until(d, cache, {}, Until{200, 0});
  ASSERT_FALSE(after.complete);
  LayoutCache fresh;
  const PartLayout expected = layout_until(d, fresh, {}, Until{200, 0});
  ASSERT_EQ(memo_dump(after.pages), memo_dump(expected.pages));
  // The page count the footers show is the same, so the pages before the
  // one holding the edit are the very pages shown before; from there on
  // they are new.
  ASSERT_EQ(after.pages.pages.size(), before.pages.pages.size());
  for (size_t i = 0; i + 1 < *edited; ++i) EXPECT_EQ(&after.pages.pages[i], &before.pages.pages[i]) << "page " << i;
  EXPECT_NE(&after.pages.pages[*edited], &before.pages.pages[*edited]);
  // A page count that changes lays the footers out again.
  const PartLayout further = layout_until(d, cache, {}, Until{250, 0});
  ASSERT_FALSE(further.complete);
  ASSERT_GT(further.pages.pages.size(), after.pages.pages.size());
  EXPECT_NE(&further.pages.pages[0], &after.pages.pages[0]);
  EXPECT_EQ(memo_dump(further.pages), memo_dump(layout_until(d, fresh, {}, Until{250, 0}).pages));
}

// Pages after a change that are the very pages placed before keep the
// headers and footers they were finished with (and their index entries);
// a change that reaches the headers, the notes or the styles, or the page
// count a footer shows, lays them out again. Every layout equals a fresh one.
TEST(PassMemo, PagesAfterTheChangeKeepTheirHeaders) {
  ASSERT_TRUE(MEMO_WITHOUT_SYSTEM_FONTS);
  struct Made {
    doc::Document d;
    uint32_t header = 0;
    uint32_t note = 0;
  };
  const auto make = [] {
    std::mt19937 rng(19);
    Made m;
    m.d.body.clear();
    for (size_t i = 0; i < 240; ++i) {
      doc::Paragraph p = memo_prose(rng, 20 + rng() % 40);
      if (i % 7 == 2) {
        const auto id = m.d.add_part(doc::PartKind::Footnote, {doc::para_block(memo_prose(rng, 12))});
        EXPECT_TRUE(id);
        if (id) memo_cite(p, *id);
        if (id && i > 120 && m.note == 0) m.note = *id;
      }
      m.d.body.push_back(doc::para_block(std::move(p)));
    }
    doc::Paragraph head = memo_prose(rng, 4);
    memo_field(head, " PAGE ");
    doc::Paragraph foot = memo_prose(rng, 3);
    memo_field(foot, " NUMPAGES ");
    memo_field(foot, " PAGE ");
    const auto header = m.d.add_part(doc::PartKind::Header, {doc::para_block(std::move(head))});
    const auto footer = m.d.add_part(doc::PartKind::Footer, {doc::para_block(std::move(foot))});
    EXPECT_TRUE(header && footer);
    if (header && footer) {
      m.header = *header;
      m.d.last_section.headers.default_ = *header;
      m.d.last_section.footers.default_ = *footer;
    }
    return m;
  };
  const auto typed = [](doc::Paragraph& p, const std::string& text) {
    ASSERT_TRUE(p.insert_text(0, text, {}));
    p.rev = doc::para::next_rev();
  };
  struct Case {
    const char* name;
    std::function<void(Made&)> edit;
    bool kept;  // the pages well after the edit are the very pages shown before
  };
  const Case cases[] = {
      {"one typed character", [&](Made& m) { typed(*m.d.body[120].make_mut().para(), "x"); }, true},
      {"a character typed before a footnote reference",
       [&](Made& m) { typed(*m.d.body[121 + (7 + 2 - 121 % 7) % 7].make_mut().para(), "x"); }, true},
      {"a paragraph long enough to add a page (the footers count pages)",
       [&](Made& m) {
         std::string many;
         for (int k = 0; k < 400; ++k) many += "more words ";
         typed(*m.d.body[120].make_mut().para(), many);
       },
       false},
      {"the header's text",
       [&](Made& m) { typed(*m.d.parts.mut().at(m.header).blocks[0].make_mut().para(), "new "); }, false},
      {"a footnote's text",
       [&](Made& m) { typed(*m.d.parts.mut().at(m.note).blocks[0].make_mut().para(), "longer footnote text "); },
       false},
      {"a footnote reference removed",
       [&](Made& m) {
         doc::Paragraph& p = *m.d.body[121 + (7 + 2 - 121 % 7) % 7].make_mut().para();
         // The reference's anchor ends the paragraph (three bytes).
         ASSERT_EQ(p.objects.size(), 1u);
         ASSERT_TRUE(p.delete_range(p.text.size() - 3, p.text.size()));
         ASSERT_TRUE(p.objects.empty());
         p.rev = doc::para::next_rev();
       },
       false},
      {"the paragraph style",
       [&](Made& m) {
         m.d.styles.make_mut().default_chr.size = 12.5f;
       },
       false},
  };
  for (const Case& c : cases) {
    Made m = make();
    LayoutCache cache;
    const DocLayout before = layout(m.d, cache, {});
    const auto edited = memo_last_page_of(before, 121);
    ASSERT_TRUE(edited) << c.name;
    c.edit(m);
    if (HasFatalFailure()) return;
    const DocLayout after = layout(m.d, cache, {});
    LayoutCache fresh;
    ASSERT_EQ(memo_dump(after), memo_dump(layout(m.d, fresh, {}))) << c.name;
    const size_t n = std::min(after.pages.size(), before.pages.size());
    ASSERT_GT(n, *edited + 4) << c.name;
    // The pages before the edit are kept whatever the edit (unless it reached
    // them); the ones after only where nothing they show changed.
    if (c.kept) {
      ASSERT_EQ(after.pages.size(), before.pages.size()) << c.name;
      for (size_t i = *edited + 2; i + 1 < n; ++i)
        EXPECT_EQ(&after.pages[i], &before.pages[i]) << c.name << " page " << i;
    } else {
      EXPECT_NE(&after.pages[n - 2], &before.pages[n - 2]) << c.name;
    }
  }
}

TEST(PageList, CopiesSharePagesAndEditsCopyThem) {
  PageList a;
  a.push_back(Page{});
  a.push_back(Page{});
  a.edit(0).number = 1;
  PageList b = a;
  EXPECT_EQ(&a[0], &b[0]);
  EXPECT_TRUE(b.same_page(1, a, 1));
  b.edit(0).number = 2;
  EXPECT_EQ(a[0].number, 1u);
  EXPECT_EQ(b[0].number, 2u);
  EXPECT_FALSE(b.same_page(0, a, 0));
  // A page no other list holds is changed in place.
  const Page* own = &b[0];
  b.edit(0).number = 3;
  EXPECT_EQ(&b[0], own);
  PageList c;
  c.append(b, 1, 5);
  c.share(0, a, 0);
  EXPECT_EQ(c.size(), 1u);
  EXPECT_EQ(&c[0], &a[0]);
}

// An index kept in layers (some pages kept from an index before, the rest
// added, many times over) finds what an index of the same pages made at
// once finds.
TEST(PageList, LayeredIndexEqualsAFreshOne) {
  const auto laid = std::make_shared<para::ParaLayout>();
  laid->lines.resize(4);
  const auto page_of = [&](size_t n, uint32_t tag) {
    Page page;
    page.items.push_back(Placed{Rule{}});
    // A paragraph over pages n and n+1, one on page n alone, one per tag.
    page.items.push_back(Placed{Lines{doc::Path{uint32_t(n)}, doc::StoryRef::body(), laid, 0, 1, {}, 0}});
    page.items.push_back(Placed{Lines{doc::Path{uint32_t(n + 1)}, doc::StoryRef::body(), laid, 0, 1, {}, 0}});
    page.items.push_back(Placed{Lines{doc::Path{tag}, doc::StoryRef::part(9), laid, 0, 1, {}, 0}});
    return page;
  };
  std::mt19937 rng(17);
  PageList pages;
  PageIndex index;
  for (int round = 0; round < 60; ++round) {
    const size_t keep = pages.empty() ? 0 : rng() % (pages.size() + 1);
    pages.resize(keep);
    index.keep_before(keep);
    const size_t add = 1 + rng() % 9;
    for (size_t k = 0; k < add; ++k) pages.push_back(page_of(pages.size(), uint32_t(rng() % 5)));
    index.add(pages, keep);
    PageIndex whole;
    whole.add(pages, 0);
    ASSERT_EQ(index.all(), whole.all()) << "round " << round;
    ASSERT_EQ(index.find({doc::StoryRef::body(), doc::Path{uint32_t(keep)}}),
              whole.find({doc::StoryRef::body(), doc::Path{uint32_t(keep)}}));
  }
  // Changed pages among kept ones, anywhere: the kept ones take their
  // entries over, the others are indexed.
  for (int round = 0; round < 60; ++round) {
    PageList next;
    for (size_t p = 0; p < pages.size(); ++p) {
      if (rng() % 4 == 0) next.push_back(page_of(p, uint32_t(rng() % 5)));
      else next.append(pages, p, p + 1);
    }
    const size_t more = rng() % 3;
    for (size_t k = 0; k < more; ++k) next.push_back(page_of(next.size(), uint32_t(rng() % 5)));
    if (rng() % 5 == 0 && !next.empty()) next.resize(next.size() - 1);
    PageIndex changed;
    changed.add_changed(next, pages, index);
    PageIndex whole;
    whole.add(next, 0);
    ASSERT_EQ(changed.all(), whole.all()) << "round " << round;
    for (uint32_t k = 0; k < 5; ++k)
      ASSERT_EQ(changed.find({doc::StoryRef::part(9), doc::Path{k}}), whole.find({doc::StoryRef::part(9), doc::Path{k}}))
          << "round " << round;
    pages = next;
    index = changed;
  }
  EXPECT_TRUE(index.find({doc::StoryRef::body(), doc::Path{9999}}).empty());
  EXPECT_FALSE(index.contains({doc::StoryRef::body(), doc::Path{9999}}));
  EXPECT_THROW((void)index.at({doc::StoryRef::body(), doc::Path{9999}}), std::out_of_range);
}

}  // namespace
}  // namespace brivel::layout::page
