// Paragraph and page layout against LibreOffice: the page counts and page
// sizes (page layout) and line ends (paragraph layout, through the least
// pagination's line texts) of DOCX fixtures as LibreOffice laid them out (data/lo/: the fixtures, the scripts that made them and
// LibreOffice's results). Fonts come from fonts-dejavu-core and
// fonts-liberation only, the fonts LibreOffice used.

#include "layout/page/layout_pass.h"
#include "layout/page/place.h"
#include "layout/para/page_count.h"
#include "layout/para/para_layout.h"

#include "doc/document/document.h"
#include "doc/text/paragraph.h"
#include "docx/docx.h"
#include "support/files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cctype>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace brivel::layout {
namespace {

constexpr const char* DEJAVU_DIR = "/usr/share/fonts/truetype/dejavu";
constexpr const char* LIBERATION_DIR = "/usr/share/fonts/truetype/liberation";

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) out.push_back(line);
  return out;
}

// Where each line ends, counted in the characters of the text that are not
// white space: the same for two layouts exactly where their lines end at
// the same word.
std::set<size_t> line_ends(const std::vector<std::string>& lines) {
  std::set<size_t> out;
  size_t count = 0;
  for (const std::string& line : lines) {
    size_t here = 0;
    for (unsigned char c : line)
      if (c != ' ' && c != '\t' && c != '\n' && c != '\r' && c != '\f' && c != 0x0B) ++here;
    if (here == 0) continue;
    count += here;
    out.insert(count);
  }
  return out;
}

// One test process lays all fixtures out with a font database of the two
// font packages; ctest runs it on its own, so the database is built for it.
TEST(layout_libreoffice, PagesAndLineEndsMatch) {
  for (const char* dir : {DEJAVU_DIR, LIBERATION_DIR})
    if (!std::filesystem::exists(std::filesystem::path(dir)))
      GTEST_SKIP() << dir << " is missing: install fonts-dejavu-core and fonts-liberation";
  setenv("BRIVEL_FONT_DIRS", (std::string(DEJAVU_DIR) + ":" + LIBERATION_DIR).c_str(), 1);

  // pdftotext -layout sets the lines of side-by-side columns on one text
  // line, so a fixture with columns compares its pages only.
  struct Fixture {
    const char* name;
    bool lines;
  };
  const Fixture fixtures[] = {{"prose-serif", true}, {"prose-sans", true}, {"spacing", true}, {"tabs", true},
                              {"indents", true},     {"breaks", true},     {"sections", true}, {"columns", false}};
  size_t pages_equal = 0, same_ends = 0, lo_lines = 0;
  for (const auto& [name, compare_lines] : fixtures) {
    const std::string base = test::data_path("lo/") + name;
    const std::vector<uint8_t> bytes = test::read_bytes(base + ".docx");
    auto doc = docx::read::read(bytes);
    ASSERT_TRUE(doc) << name;
    const Pagination got = paginate(*doc, LineTexts::Keep);
    page::LayoutCache cache;
    const page::DocLayout laid = page::layout(*doc, cache, {});

    const size_t want_pages = std::stoul(test::read_file(base + ".pages"));
    EXPECT_EQ(laid.pages.size(), want_pages) << name;
    if (laid.pages.size() == want_pages) ++pages_equal;
    const std::vector<std::string> sizes = lines_of(test::read_file(base + ".sizes"));
    ASSERT_EQ(sizes.size(), want_pages) << name;
    for (size_t i = 0; i < sizes.size() && i < laid.pages.size(); ++i) {
      float w = 0, h = 0;
      ASSERT_EQ(std::sscanf(sizes[i].c_str(), "%f %f", &w, &h), 2) << name;
      EXPECT_NEAR(laid.pages[i].w, w, 0.5) << name << " page " << i + 1;
      EXPECT_NEAR(laid.pages[i].h, h, 0.5) << name << " page " << i + 1;
    }

    if (!compare_lines) {
      std::printf("%s: %zu pages (LibreOffice %zu)\n", name, laid.pages.size(), want_pages);
      continue;
    }
    const std::set<size_t> want = line_ends(lines_of(test::read_file(base + ".lines")));
    const std::set<size_t> ours = line_ends(got.lines);
    size_t same = 0;
    for (size_t end : want) same += ours.count(end);
    EXPECT_GE(same * 100, want.size() * 95) << name << ": " << same << " of " << want.size() << " lines end alike";
    std::printf("%s: %zu pages (LibreOffice %zu); %zu/%zu lines end at the same word\n", name, laid.pages.size(),
                want_pages, same, want.size());
    same_ends += same;
    lo_lines += want.size();
  }
  std::printf("pages equal %zu/%zu; lines at the same words %zu/%zu\n", pages_equal, std::size(fixtures), same_ends,
              lo_lines);
}

// The text of every body line as the pages show it, in page order, a list
// label before its paragraph's first line.
std::vector<std::string> placed_lines(const doc::Document& document, const page::DocLayout& laid) {
  std::vector<std::string> out;
  for (const page::Page& pg : laid.pages) {
    for (const page::Placed& item : pg.items) {
      const auto* piece = std::get_if<page::Lines>(&item.item);
      if (piece == nullptr || !piece->story.is_body() || piece->path.size() != 1) continue;
      const doc::Paragraph* p = document.body[piece->path[0]]->para();
      if (p == nullptr) continue;
      const auto& lines = piece->layout->lines;
      for (uint64_t i = piece->first_line; i < piece->end_line && i < lines.size(); ++i) {
        std::string text;
        if (i == 0 && piece->layout->label)
          for (const auto& run : piece->layout->label->runs) text += run.text + " ";
        const uint64_t a = std::min<uint64_t>(lines[i].start, p->text.size());
        const uint64_t b = std::min<uint64_t>(lines[i].end, p->text.size());
        text += p->text.substr(a, b - a);
        out.push_back(text);
      }
    }
  }
  return out;
}

// Line numbers stand at the start of LibreOffice's text lines; the
// fixture's words hold no digits, so a leading number is one of them.
std::string without_line_number(const std::string& line) {
  size_t i = 0;
  while (i < line.size() && std::isdigit(static_cast<unsigned char>(line[i]))) ++i;
  return i > 0 && i < line.size() && line[i] == ' ' ? line.substr(i + 1) : line;
}

// Our page count and page sizes against LibreOffice's; its page count.
size_t expect_pages_as_peer(const char* name, const std::string& base, const page::DocLayout& laid) {
  const size_t want_pages = std::stoul(test::read_file(base + ".pages"));
  EXPECT_EQ(laid.pages.size(), want_pages) << name;
  const std::vector<std::string> sizes = lines_of(test::read_file(base + ".sizes"));
  for (size_t i = 0; i < sizes.size() && i < laid.pages.size(); ++i) {
    float w = 0, h = 0;
    EXPECT_EQ(std::sscanf(sizes[i].c_str(), "%f %f", &w, &h), 2) << name;
    EXPECT_NEAR(laid.pages[i].w, w, 0.5) << name << " page " << i + 1;
    EXPECT_NEAR(laid.pages[i].h, h, 0.5) << name << " page " << i + 1;
  }
  return want_pages;
}

// Widow control, keep with next, lists, borders with shading and line
// numbers: the pages come out as LibreOffice's, and their lines (labels
// included) end at the same words.
TEST(layout_libreoffice, PlacingRulesMatch) {
  for (const char* dir : {DEJAVU_DIR, LIBERATION_DIR})
    if (!std::filesystem::exists(std::filesystem::path(dir)))
      GTEST_SKIP() << dir << " is missing: install fonts-dejavu-core and fonts-liberation";
  setenv("BRIVEL_FONT_DIRS", (std::string(DEJAVU_DIR) + ":" + LIBERATION_DIR).c_str(), 1);
  for (const char* name : {"widows", "keep", "lists", "borders", "linenumbers"}) {
    const std::string base = test::data_path("lo/") + name;
    auto doc = docx::read::read(test::read_bytes(base + ".docx"));
    ASSERT_TRUE(doc) << name;
    page::LayoutCache cache;
    const page::DocLayout laid = page::layout(*doc, cache, {});
    const size_t want_pages = expect_pages_as_peer(name, base, laid);
    std::vector<std::string> theirs;
    for (const std::string& line : lines_of(test::read_file(base + ".lines"))) theirs.push_back(without_line_number(line));
    const std::set<size_t> want = line_ends(theirs);
    const std::set<size_t> ours = line_ends(placed_lines(*doc, laid));
    size_t same = 0;
    for (size_t end : want) same += ours.count(end);
    EXPECT_GE(same * 100, want.size() * 95) << name << ": " << same << " of " << want.size() << " lines end alike";
    std::printf("%s: %zu pages (LibreOffice %zu); %zu/%zu lines end at the same word\n", name, laid.pages.size(),
                want_pages, same, want.size());
  }
}

}  // namespace
}  // namespace brivel::layout

namespace brivel::layout {
namespace {

// Each page's lines from top to bottom (header, body, notes, footer) as
// (top, text), the objects' anchor characters left out; with `by_top`
// false, in the order they were placed (column by column).
std::vector<std::vector<std::string>> page_lines(const doc::Document& document, const page::DocLayout& laid,
                                                 bool by_top = true) {
  std::vector<std::vector<std::string>> out;
  for (const page::Page& pg : laid.pages) {
    std::vector<std::pair<float, std::string>> rows;
    for (const auto* list : {&pg.header_items, &pg.items, &pg.footer_items}) {
      for (const page::Placed& item : *list) {
        const auto* piece = std::get_if<page::Lines>(&item.item);
        if (piece == nullptr || piece->path.size() != 1 || !piece->layout) continue;
        const doc::BlockList* blocks = &document.body;
        if (!piece->story.is_body()) {
          const auto part = document.parts.find(piece->story.id);
          if (part == document.parts.end()) continue;
          blocks = &part->second.blocks;
        }
        if (piece->path[0] >= blocks->size()) continue;
        const doc::Paragraph* p = (*blocks)[piece->path[0]]->para();
        if (p == nullptr) continue;
        const auto& lines = piece->layout->lines;
        if (piece->first_line >= lines.size()) continue;
        const para::ParaLayout& laid = *piece->layout;
        for (uint64_t i = piece->first_line; i < piece->end_line && i < lines.size(); ++i) {
          // What the line shows: its text, with note marks and field
          // results in place of their objects.
          std::string text;
          for (uint64_t k = lines[i].cl_start; k < lines[i].cl_end && k < laid.clusters.size(); ++k) {
            const auto atomic = std::find_if(laid.sides().atomics.begin(), laid.sides().atomics.end(),
                                             [&](const para::Atomic& a) { return a.cluster == k; });
            if (atomic != laid.sides().atomics.end()) {
              text += atomic->text;
              continue;
            }
            const uint64_t a = std::min<uint64_t>(laid.clusters[k].start, p->text.size());
            const uint64_t b = std::min<uint64_t>(laid.glyphs.end_of(laid.clusters[k]), p->text.size());
            text += p->text.substr(a, b - a);
          }
          const float top = piece->origin.y + lines[i].top - lines[piece->first_line].top;
          rows.emplace_back(top, std::move(text));
        }
      }
    }
    if (by_top)
      std::stable_sort(rows.begin(), rows.end(), [](const auto& x, const auto& y) { return x.first < y.first - 0.5f; });
    std::vector<std::string> texts;
    for (auto& [top, text] : rows) texts.push_back(std::move(text));
    out.push_back(std::move(texts));
  }
  return out;
}

// A line without digits (note marks and page numbers; the fixtures' words
// hold none) and without object anchors, so both layouts count the same
// characters.
std::string words_only(const std::string& line) {
  std::string out;
  for (size_t i = 0; i < line.size(); ++i) {
    if (line.compare(i, 3, "\xEF\xBF\xBC") == 0) {
      i += 2;
      continue;
    }
    if (!std::isdigit(static_cast<unsigned char>(line[i]))) out += line[i];
  }
  return out;
}

// The lines of a fixture written page by page (each page after a line
// "=== page N"), each passed through `clean`.
std::vector<std::vector<std::string>> lines_by_page(const std::string& file, std::string (*clean)(const std::string&)) {
  std::vector<std::vector<std::string>> out;
  for (const std::string& line : lines_of(test::read_file(file))) {
    if (line.rfind("=== page ", 0) == 0) out.emplace_back();
    else if (!out.empty()) out.back().push_back(clean(line));
  }
  return out;
}

// Notes, headers and footers, mirrored margins: page counts and sizes as
// LibreOffice's, and on every page the lines from top to bottom, headers,
// footnotes and footers included, end at the same words.
TEST(layout_libreoffice, NotesAndHeadersMatchPageByPage) {
  for (const char* dir : {DEJAVU_DIR, LIBERATION_DIR})
    if (!std::filesystem::exists(std::filesystem::path(dir)))
      GTEST_SKIP() << dir << " is missing: install fonts-dejavu-core and fonts-liberation";
  setenv("BRIVEL_FONT_DIRS", (std::string(DEJAVU_DIR) + ":" + LIBERATION_DIR).c_str(), 1);
  // The least share of LibreOffice's line ends ours meet. Footnotes split
  // over pages differ: LibreOffice sets about one more note line at the
  // foot of a page and cuts the long note elsewhere, which moves the line
  // ends of the pages after it.
  const std::pair<const char*, size_t> fixtures[] = {{"footnotes", 75}, {"endnotes", 95}, {"headers", 95}, {"mirror", 95}};
  for (const auto& [name, least] : fixtures) {
    const std::string base = test::data_path("lo/") + name;
    auto doc = docx::read::read(test::read_bytes(base + ".docx"));
    ASSERT_TRUE(doc) << name;
    page::LayoutCache cache;
    const page::DocLayout laid = page::layout(*doc, cache, {});
    const size_t want_pages = expect_pages_as_peer(name, base, laid);
    const auto theirs = lines_by_page(base + ".lines", words_only);
    const auto ours = page_lines(*doc, laid);
    size_t same = 0, total = 0;
    for (size_t p = 0; p < theirs.size(); ++p) {
      std::vector<std::string> mine;
      if (p < ours.size())
        for (const std::string& l : ours[p]) mine.push_back(words_only(l));
      const std::set<size_t> want = line_ends(theirs[p]);
      const std::set<size_t> got = line_ends(mine);
      size_t here = 0;
      for (size_t end : want) here += got.count(end);
      std::printf("%s page %zu: %zu/%zu lines end at the same word\n", name, p + 1, here, want.size());
      if (std::getenv("BRIVEL_LO_DUMP") != nullptr)
        for (const std::string& l : mine) std::printf("  | %s\n", l.c_str());
      same += here;
      total += want.size();
    }
    EXPECT_GE(same * 100, total * least) << name << ": " << same << " of " << total << " lines end alike";
    std::printf("%s: %zu pages (LibreOffice %zu); %zu/%zu lines end at the same word\n", name, laid.pages.size(),
                want_pages, same, total);
  }
}

// Two columns over more than a page before a continuous section: pages as
// LibreOffice's; on every page the lines, column by column, end at the
// same words; and the columns of each page hold as many lines as
// LibreOffice's, the balanced last page's included.
TEST(layout_libreoffice, BalancedColumnsMatch) {
  for (const char* dir : {DEJAVU_DIR, LIBERATION_DIR})
    if (!std::filesystem::exists(std::filesystem::path(dir)))
      GTEST_SKIP() << dir << " is missing: install fonts-dejavu-core and fonts-liberation";
  setenv("BRIVEL_FONT_DIRS", (std::string(DEJAVU_DIR) + ":" + LIBERATION_DIR).c_str(), 1);
  const char* name = "balance";
  const std::string base = test::data_path("lo/") + name;
  auto doc = docx::read::read(test::read_bytes(base + ".docx"));
  ASSERT_TRUE(doc);
  page::LayoutCache cache;
  const page::DocLayout laid = page::layout(*doc, cache, {});
  const size_t want_pages = expect_pages_as_peer(name, base, laid);

  const auto theirs = lines_by_page(base + ".lines", words_only);
  const auto ours = page_lines(*doc, laid, false);
  size_t same = 0, total = 0;
  for (size_t p = 0; p < theirs.size(); ++p) {
    const std::set<size_t> want = line_ends(theirs[p]);
    const std::set<size_t> got = p < ours.size() ? line_ends(ours[p]) : std::set<size_t>{};
    for (size_t end : want) same += got.count(end);
    total += want.size();
  }
  EXPECT_GE(same * 100, total * 95) << name << ": " << same << " of " << total << " lines end alike";

  // Lines per column of the columned section, page by page.
  const size_t columned_last = doc->sections().front().first;
  for (const std::string& row : lines_of(test::read_file(base + ".columns"))) {
    size_t page = 0, left = 0, right = 0;
    ASSERT_EQ(std::sscanf(row.c_str(), "%zu %zu %zu", &page, &left, &right), 3) << row;
    if (page == 0 || page > laid.pages.size()) continue;
    const page::Page& pg = laid.pages[page - 1];
    size_t mine[2] = {0, 0};
    for (const page::Placed& item : pg.items) {
      const auto* piece = std::get_if<page::Lines>(&item.item);
      if (piece == nullptr || !piece->story.is_body() || piece->path.size() != 1 || piece->path[0] > columned_last)
        continue;
      mine[piece->origin.x < pg.w / 2 ? 0 : 1] += piece->end_line - piece->first_line;
    }
    std::printf("%s page %zu: columns of %zu and %zu lines (LibreOffice %zu and %zu)\n", name, page, mine[0],
                mine[1], left, right);
    EXPECT_LE(mine[0] > left ? mine[0] - left : left - mine[0], 1u) << name << " page " << page;
    EXPECT_LE(mine[1] > right ? mine[1] - right : right - mine[1], 1u) << name << " page " << page;
  }
  std::printf("%s: %zu pages (LibreOffice %zu); %zu/%zu lines end at the same word\n", name, laid.pages.size(),
              want_pages, same, total);
}

}  // namespace
}  // namespace brivel::layout

namespace brivel::layout {
namespace {

// The words of a line, joined by single spaces.
std::string joined_words(const std::string& line) {
  std::istringstream in(line);
  std::string out;
  for (std::string word; in >> word;) out += (out.empty() ? "" : " ") + word;
  return out;
}

// The text of every line on each page, table cells included (the pieces of
// the body at any depth), with note marks and field results in place of
// their objects.
std::vector<std::vector<std::string>> cell_and_body_lines(const doc::Document& document, const page::DocLayout& laid) {
  std::vector<std::vector<std::string>> out;
  for (const page::Page& pg : laid.pages) {
    std::vector<std::string>& texts = out.emplace_back();
    for (const page::Placed& item : pg.items) {
      const auto* piece = std::get_if<page::Lines>(&item.item);
      if (piece == nullptr || !piece->story.is_body() || !piece->layout) continue;
      const doc::Paragraph* p = document.para(piece->story, piece->path);
      if (p == nullptr) continue;
      const para::ParaLayout& lay = *piece->layout;
      for (uint64_t i = piece->first_line; i < piece->end_line && i < lay.lines.size(); ++i) {
        std::string text;
        for (uint64_t k = lay.lines[i].cl_start; k < lay.lines[i].cl_end && k < lay.clusters.size(); ++k) {
          const uint64_t a = std::min<uint64_t>(lay.clusters[k].start, p->text.size());
          const uint64_t b = std::min<uint64_t>(lay.glyphs.end_of(lay.clusters[k]), p->text.size());
          text += p->text.substr(a, b - a);
        }
        const std::string words = joined_words(text);
        if (!words.empty()) texts.push_back(words);
      }
    }
  }
  return out;
}

// Tables: autofit, merged and nested cells, rows split under repeated
// header rows, banded built-in styles. The page counts and sizes are
// LibreOffice's; of the lines of LibreOffice's PDF (its line boxes, cell by
// cell) those our pages show with the same words on the same page are
// counted, each of ours used once.
TEST(layout_libreoffice, TablesMatch) {
  for (const char* dir : {DEJAVU_DIR, LIBERATION_DIR})
    if (!std::filesystem::exists(std::filesystem::path(dir)))
      GTEST_SKIP() << dir << " is missing: install fonts-dejavu-core and fonts-liberation";
  setenv("BRIVEL_FONT_DIRS", (std::string(DEJAVU_DIR) + ":" + LIBERATION_DIR).c_str(), 1);
  // The least share of LibreOffice's lines ours show alike.
  const std::pair<const char*, size_t> fixtures[] = {{"tables", 90}, {"table-split", 95}, {"table-styles", 95}};
  for (const auto& [name, least] : fixtures) {
    const std::string base = test::data_path("lo/") + name;
    auto doc = docx::read::read(test::read_bytes(base + ".docx"));
    ASSERT_TRUE(doc) << name;
    page::LayoutCache cache;
    const page::DocLayout laid = page::layout(*doc, cache, {});
    const size_t want_pages = expect_pages_as_peer(name, base, laid);
    const auto theirs = lines_by_page(base + ".lines", joined_words);
    const auto ours = cell_and_body_lines(*doc, laid);
    size_t same = 0, total = 0;
    for (size_t p = 0; p < theirs.size(); ++p) {
      std::multiset<std::string> mine;
      if (p < ours.size()) mine.insert(ours[p].begin(), ours[p].end());
      size_t here = 0;
      for (const std::string& line : theirs[p]) {
        const auto it = mine.find(line);
        if (it == mine.end()) continue;
        mine.erase(it);
        ++here;
      }
      std::printf("%s page %zu: %zu/%zu lines alike\n", name, p + 1, here, theirs[p].size());
      if (std::getenv("BRIVEL_LO_DUMP") != nullptr && p < ours.size())
        for (const std::string& l : ours[p]) std::printf("  | %s\n", l.c_str());
      same += here;
      total += theirs[p].size();
    }
    EXPECT_GE(same * 100, total * least) << name << ": " << same << " of " << total << " lines alike";
    std::printf("%s: %zu pages (LibreOffice %zu); %zu/%zu lines at the same words\n", name, laid.pages.size(),
                want_pages, same, total);
  }
}

}  // namespace
}  // namespace brivel::layout
