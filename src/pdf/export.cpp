// The document-level sequence of a PDF export: pages chosen, metadata,
// outline, pages with their fit, link annotations, tag tree; and the retry
// that draws a face's text as outlines when the face cannot be embedded.

#include "pdf/export.h"

#include "pdf/exporter.h"

#include "base/log.h"
#include "doc/document/document.h"
#include "layout/display/draw.h"
#include "layout/page/caret.h"
#include "layout/page/layout_pass.h"
#include "layout/para/para_layout.h"
#include "unicode/unicode.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <map>
#include <memory>
#include <set>

namespace brivel::pdf {

namespace lp = layout::page;
namespace ld = layout::display;

namespace {

constexpr size_t TITLE_CHARS = 200;
// Deeper headings are filed at this level; counting from 0 that leaves nine levels. It also keeps
// level + 1 in build far from the end of uint8_t.
constexpr uint8_t MAX_OUTLINE_LEVEL = 8;

// ASCII white space, independent of the locale. Bytes of a multi-byte UTF-8 character do not
// match, so such characters stay whole.
bool space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

std::string trimmed(std::string_view s) {
  while (!s.empty() && space(s.front())) s.remove_prefix(1);
  while (!s.empty() && space(s.back())) s.remove_suffix(1);
  return std::string(s);
}

/// Split at white space and joined with single spaces.
std::string collapse(std::string_view s) {
  std::string out;
  bool gap = false;
  for (const char c : s) {
    if (space(c)) {
      // A gap is noted only once there is output, and written only before the next character, so
      // white space at either end vanishes: "  a \t b " gives "a b".
      gap = !out.empty();
      continue;
    }
    if (gap) out += ' ';
    gap = false;
    out += c;
  }
  return out;
}

// UTF-8 continuation bytes have 10 as their top bits; any other byte starts a character, and the
// end of the text counts as a boundary.
bool on_boundary(std::string_view s, size_t off) {
  return off >= s.size() || (static_cast<uint8_t>(s[off]) & 0xC0) != 0x80;
}

/// The slice [a, b) when it lies inside the text on character boundaries.
std::optional<std::string_view> slice(std::string_view s, size_t a, size_t b) {
  if (b > s.size() || !on_boundary(s, a) || !on_boundary(s, b)) return std::nullopt;
  return s.substr(a, b - a);
}

// A missing slice passes through as no value, so a call to slice can be handed straight in. The
// whole slice has to be a number: 12 is read, 1x is not.
std::optional<int64_t> parse_int(std::optional<std::string_view> s, bool sign) {
  if (!s || s->empty()) return std::nullopt;
  std::string_view t = *s;
  bool negative = false;
  if (sign && (t.front() == '+' || t.front() == '-')) {
    negative = t.front() == '-';
    t.remove_prefix(1);
  }
  if (t.empty()) return std::nullopt;
  int64_t v = 0;
  const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
  // from_chars reads a minus itself, so v < 0 turns away -5 where no sign is allowed and --5 where
  // one is. Too many digits for int64_t show up in ec.
  if (ec != std::errc() || end != t.data() + t.size() || v < 0) return std::nullopt;
  return negative ? -v : v;
}

// The time is UTC, and a negative clock value gives no date at all. 90061 seconds is one day and
// 3661 seconds, so the second day of the epoch at 01:01:01.
std::optional<DateTime> from_clock(const Clock& clock) {
  const int64_t secs = clock();
  if (secs < 0) return std::nullopt;
  const std::chrono::sys_seconds t{std::chrono::seconds(secs)};
  const auto days = std::chrono::floor<std::chrono::days>(t);
  const std::chrono::year_month_day ymd{days};
  const std::chrono::hh_mm_ss hms{t - days};
  return DateTime{static_cast<int>(ymd.year()), static_cast<int>(static_cast<unsigned>(ymd.month())),
                  static_cast<int>(static_cast<unsigned>(ymd.day())), static_cast<int>(hms.hours().count()),
                  static_cast<int>(hms.minutes().count()), static_cast<int>(hms.seconds().count())};
}

/// The fit of a page with a markup margin: scale and downward shift.
struct Fit {
  float s = 1;
  float t = 0;
  float width = 0;
};

Fit fit_of(const lp::Page& p) {
  const float m = p.markup_width, w = p.w, h = p.h;
  // The page is shrunk to the width left by the margin and centred in its unchanged height: w =
  // 800, h = 600 and m = 200 give s = 0.75, width 600 and t = 0.25 * 600 * 0.5 = 75. NaN in the
  // width or margin fails these comparisons, and a margin that would leave 1 or less is ignored,
  // so s stays above 0.
  if (m > 0 && m < 1e6f && std::abs(w) < 1e6f && w - m > 1) {
    const float s = (w - m) / w;
    return {s, (1 - s) * h * 0.5f, w - m};
  }
  return {1, 0, w};
}

const doc::Paragraph* walk(const doc::Document& doc, const lp::Lines& lines) {
  return doc.para(lines.story, lines.path.indices());
}

}  // namespace

int64_t system_clock() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// Reads the fields by position, as in YYYY-MM-DDTHH:MM:SS, without looking at the separators or at
// a zone after the seconds. The clock stands in when the year, month or day cannot be read or the
// month or day is out of range; a bad time does not cause that.
std::optional<DateTime> creation_date(std::string_view d, const Clock& clock) {
  if (d.size() < 4) return from_clock(clock);
  const auto year = parse_int(slice(d, 0, 4), true);
  const auto month = parse_int(slice(d, 5, 7), false);
  const auto day = parse_int(slice(d, 8, 10), false);
  if (!year || !month || !day || *month < 1 || *month > 12 || *day < 1 || *day > 31) return from_clock(clock);
  // A time part that is missing or unreadable is 0 and one too large is capped, so a time of 25:10
  // without seconds gives 23:10:00.
  const auto part = [&](size_t a, int64_t max) {
    const auto v = parse_int(slice(d, a, a + 2), false);
    return static_cast<int>(v ? std::min(*v, max) : 0);
  };
  return DateTime{static_cast<int>(std::clamp<int64_t>(*year, 0, 9999)), static_cast<int>(*month),
                  static_cast<int>(*day), part(11, 23), part(14, 59), part(17, 59)};
}

Metadata metadata(const doc::Document& doc, const PdfOptions& options, const Clock& clock) {
  Metadata m;
  // A text of white space alone counts as empty; any other keeps its outer spaces.
  const auto whole = [](std::string_view s) { return trimmed(s).empty() ? std::string() : std::string(s); };
  // An option that is set replaces the document's title even when it is blank, which leaves the
  // title empty.
  m.title = whole(options.title.value_or(doc.core.title));
  if (const std::string author = whole(options.author.value_or(doc.core.creator)); !author.empty())
    m.authors.push_back(author);
  m.subject = whole(doc.core.subject);
  if (m.subject.empty()) m.subject = whole(doc.core.description);
  std::string_view kw = doc.core.keywords;
  // Cuts at commas and semicolons and drops blank pieces: "a, b c;;d" gives a, b c and d. The
  // piece with no cut after it is the last.
  while (true) {
    const size_t cut = kw.find_first_of(",;");
    if (std::string piece = trimmed(kw.substr(0, cut)); !piece.empty()) m.keywords.push_back(std::move(piece));
    if (cut == std::string_view::npos) break;
    kw.remove_prefix(cut + 1);
  }
  if (doc.styles->default_chr.lang) {
    const std::string& lang = *doc.styles->default_chr.lang;
    // A language with bytes outside ASCII is not passed on, and the metadata goes without one.
    if (!lang.empty() && std::ranges::all_of(lang, [](char c) { return static_cast<uint8_t>(c) < 0x80; }))
      m.language = lang;
  }
  m.created = creation_date(doc.core.created, clock);
  return m;
}

namespace outline {

// The cursor is shared through the recursion, so an entry is taken once. An entry with a level
// below min ends the list and is left for a caller further up. Levels 0, 2, 1, 0 give two top
// nodes, the first with the 2 and the 1 as siblings beneath it, so a skipped level makes no empty
// node.
std::vector<OutlineNode> build(const std::vector<OutlineEntry>& entries, size_t& cursor, uint8_t min) {
  std::vector<OutlineNode> nodes;
  while (cursor < entries.size()) {
    const OutlineEntry& e = entries[cursor];
    if (e.level < min) break;
    ++cursor;
    OutlineNode node{e.title, Destination{e.page, e.x, e.y}, {}};
    if (cursor < entries.size() && entries[cursor].level > e.level)
      node.children = build(entries, cursor, static_cast<uint8_t>(e.level + 1));
    nodes.push_back(std::move(node));
  }
  return nodes;
}

std::vector<OutlineNode> tree(const std::vector<OutlineEntry>& entries) {
  std::vector<OutlineNode> top;
  size_t cursor = 0;
  while (cursor < entries.size()) {
    const size_t before = cursor;
    for (OutlineNode& n : build(entries, cursor, 0)) top.push_back(std::move(n));
    // With a minimum of 0 build takes the whole list; this step makes sure that the loop ends even
    // if it took nothing.
    if (cursor == before) ++cursor;
  }
  return top;
}

}  // namespace outline

namespace {

// The headings of a page that go into the outline, for output page `out`.
void add_headings(const doc::Document& doc, const PdfOptions& options, const lp::Page& p, uint32_t out,
                  OutlineLevels& levels, std::vector<OutlineEntry>& entries) {
  const Fit fit = fit_of(p);
  for (const lp::Placed& item : p.items) {
    const auto* lines = std::get_if<lp::Lines>(&item.item);
    // A paragraph split over pages has several pieces; taking just the one with its first line
    // gives it a single entry.
    if (lines == nullptr || !lines->story.is_body() || lines->first_line != 0) continue;
    if ((lines->path.size() - 1) % 3 != 0) continue;
    const doc::Paragraph* para = walk(doc, *lines);
    if (para == nullptr) continue;
    const std::optional<uint8_t> level = levels.of(*para);
    if (!level) continue;
    std::vector<doc::ByteRange> hidden;
    if (lines->layout)
      for (const auto& [a, b] : lines->layout->sides().hidden) hidden.push_back({a, b});
    // White space is collapsed before the cut, so that it does not use up the limit. A title of
    // white space alone becomes empty and gives no entry.
    std::string title = first_chars(collapse(title_text(options.markup, *para, std::move(hidden))), TITLE_CHARS);
    if (title.empty()) continue;
    entries.push_back({std::min(*level, MAX_OUTLINE_LEVEL), std::move(title), out,
                       fit.s * lines->origin.x, fit.s * lines->origin.y + fit.t});
  }
}

// The output size of a layout page.
std::pair<float, float> page_size(const lp::Page& p, const Fit& fit) {
  // A size that is not finite, infinity included, counts as 612 before the clamp, so both sides of
  // the page lie between 3 and 14400.
  const auto size = [](float v) { return std::clamp(std::isfinite(v) ? v : 612.0f, 3.0f, 14400.0f); };
  return {size(fit.width), size(p.h)};
}

// A link box on the page in output coordinates, its target still unset;
// none when its corners are not a finite rectangle.
std::optional<Link> link_at(const LinkBox& box, const Fit& fit) {
  Link link;
  link.x0 = fit.s * box.x0;
  link.y0 = fit.s * box.y0 + fit.t;
  link.x1 = fit.s * box.x1;
  link.y1 = fit.s * box.y1 + fit.t;
  // Finiteness needs its own test because comparisons with NaN are false and would let such a box
  // through. A box of no width or height is kept.
  if (!std::isfinite(link.x0) || !std::isfinite(link.y0) || !std::isfinite(link.x1) || !std::isfinite(link.y1) ||
      link.x1 < link.x0 || link.y1 < link.y0)
    return std::nullopt;
  return link;
}

// Where a link to the bookmark at `pos` leads: the caret's place on the
// first page showing it, else the first piece of its paragraph. `out`
// gives the output page of a layout page, if it is written.
template <typename OutPage>
std::optional<Destination> bookmark_destination(const lp::DocLayout& layout, const doc::Pos& pos, OutPage out) {
  const lp::IndexEntries pieces = layout.index.find(lp::IndexKey{pos.story, pos.path});
  const auto origin_on = [&](size_t page) -> std::optional<geom::Point> {
    for (const auto& [pg, item] : pieces) {
      if (pg != page) continue;
      if (const auto* l = std::get_if<lp::Lines>(&layout.pages[pg].items[item].item)) return l->origin;
    }
    return std::nullopt;
  };
  // The height comes from the caret, so the link leads to the right line, but x comes from the
  // origin of the paragraph's piece, so that the view does not start in mid-line. A caret on a
  // page that is not written is passed over.
  if (const auto caret = lp::caret_on(layout, pos, 0); caret && out(caret->page)) {
    const Fit f = fit_of(layout.pages[caret->page]);
    const float x = origin_on(caret->page).transform([](geom::Point o) { return o.x; }).value_or(caret->x);
    return Destination{*out(caret->page), f.s * x, f.s * caret->y + f.t};
  }
  // Next best is the first piece on a written page; one that is not a piece of lines gives the
  // page's origin.
  for (const auto& [pg, item] : pieces) {
    if (!out(pg)) continue;
    const Fit f = fit_of(layout.pages[pg]);
    if (const auto* l = std::get_if<lp::Lines>(&layout.pages[pg].items[item].item))
      return Destination{*out(pg), f.s * l->origin.x, f.s * l->origin.y + f.t};
    return Destination{*out(pg), 0, 0};
  }
  return std::nullopt;
}

// The end of an export whose file is handed out later: the writer's
// objects are made and the writer itself is kept here.
struct Prepared {
  std::unique_ptr<Writer> writer;
};

// The end of an export: warnings, the tag tree and the file.
template <typename Bytes = std::string>
[[nodiscard]] std::expected<BasicExported<Bytes>, std::variant<PdfError, FontFailure>> finish_export(
    Exporter& ex, Writer& writer, const PdfOptions& options) {
  if (!ex.stand_ins.empty()) {
    std::string message = ld::stand_in_warning(ex.stand_ins);
    log::warn("brivel_pdf", message);
    ex.warnings.push_back(std::move(message));
  }
  if (ex.missing_glyphs > 0) {
    std::string message = ld::missing_glyphs_warning(ex.missing_glyphs);
    log::warn("brivel_pdf", message);
    ex.warnings.push_back(std::move(message));
  }

  // Taken even for an untagged file, where the tree is simply dropped. It has to reach the writer
  // before the file is made below.
  std::deque<TagNode> tree = ex.take_tags();
  if (options.tagged) writer.set_tag_queue(std::move(tree));

  // Charts and diagrams whose drawings are not built keep an empty frame.
  for (const auto& [count, kind] : {std::pair{ex.blank_charts, "chart"}, std::pair{ex.blank_diagrams, "SmartArt diagram"}}) {
    if (count == 0) continue;
    std::string message = count == 1 ? fmt::format("PDF: left out the drawing of 1 {} (its frame stays empty)", kind)
                                     : fmt::format("PDF: left out the drawings of {} {}s (their frames stay empty)",
                                                   count, kind);
    log::warn("brivel_pdf", message);
    ex.warnings.push_back(std::move(message));
  }

  // The kind of output is chosen at compile time. For Prepared an empty holder reports success
  // here, because the writer belongs to the caller, which moves it into the result afterwards.
  auto bytes = [&] {
    if constexpr (std::is_same_v<Bytes, std::string>) return writer.finish();
    else if constexpr (std::is_same_v<Bytes, Prepared>) {
      auto ready = writer.prepare();
      return ready ? std::expected<Prepared, PdfError>(Prepared{})
                   : std::expected<Prepared, PdfError>(std::unexpect, std::move(ready).error());
    }
    else return writer.finish_bytes();
  }();
  if (!bytes) {
    PdfError& e = bytes.error();
    if (e.font) {
      // A face known to the exporter becomes a FontFailure, which lets the caller try again with
      // that face drawn as outlines. An unknown one ends the export, since there is no face to
      // mark.
      const auto found = ex.font_faces.find(*e.font);
      if (found == ex.font_faces.end())
        return std::unexpected(PdfError::write(fmt::format("a font could not be embedded ({})", e.message)));
      return std::unexpected(FontFailure{fmt::format("font {} {} could not be embedded ({})", found->second.family,
                                                     found->second.style, e.message),
                                         found->second.id});
    }
    return std::unexpected(std::move(e));
  }
  // Warnings leave with the result on success; those of a failed attempt are lost with it, so the
  // result of a retry does not list them twice.
  return BasicExported<Bytes>{std::move(*bytes), std::move(ex.warnings)};
}

// Writes the pages of a streamed layout as they come, every page in order,
// keeping of each only what links to bookmarks need at the end: the pieces
// of the paragraphs that hold bookmarks, whose pages are not known before.
class StreamedPdf final : public lp::PageSink {
 public:
  // Keeps references to the document, options, outlined faces and clock, so they have to outlive
  // the sink.
  StreamedPdf(const doc::Document& doc, const PdfOptions& options, const std::set<uint32_t>& outlined,
              const Clock& clock)
      : m_doc(doc), m_options(options), m_outlined(outlined), m_clock(clock), m_bookmarks(doc.bookmarks()) {
    for (const auto& [name, pos] : m_bookmarks) m_marked.insert(pos.story, pos.path.indices, 0);
  }

  // Starts the file from nothing and throws away what an earlier pass wrote. take and finish use
  // the state made here, so this has to run before either.
  void restart() override {
    // The old state goes before the new one is made, so that two unfinished files are not held at
    // once.
    m_state.reset();
    WriterOptions wo;
    wo.compress = m_options.compress;
    wo.tagged = m_options.tagged;
    m_state = std::make_unique<State>(m_doc, wo, m_options, m_outlined);
    m_state->writer->set_metadata(metadata(m_doc, m_options, m_clock));
  }

  void take(size_t index, lp::Page&& page) override {
    State& st = *m_state;
    const uint32_t out = static_cast<uint32_t>(index);
    add_headings(m_doc, m_options, page, out, st.levels, st.entries);
    const Fit fit = fit_of(page);
    const auto [W, H] = page_size(page, fit);
    Surface& s = st.writer->begin_page(W, H);
    // Undone below under the same test, so that push and pop stay paired. With s = 0.75, x = 400
    // lands at 300.
    if (fit.s < 1) s.push_transform({fit.s, 0, 0, fit.s, 0, fit.t});
    // Links are collected page by page; those of the page before are already dealt with.
    st.ex.links.clear();
    st.ex.page(s, page, W, H);
    if (fit.s < 1) s.pop();
    for (const LinkBox& box : st.ex.links) {
      std::optional<Link> link = link_at(box, fit);
      if (!link) continue;
      if (box.target.starts_with('#')) {
        const std::string_view name = std::string_view(box.target).substr(1);
        const auto mark = std::ranges::find_if(m_bookmarks, [&](const auto& b) { return b.first == name; });
        if (mark == m_bookmarks.end()) continue;
        // Pointed at once every page is known.
        const std::vector<Link>* links = st.writer->page_links(out);
        // Notes the place the link will take: the count before add_link runs, or 0 when the page
        // has no list yet. The bookmark may lie on a later page, so the target stays unset until
        // finish.
        st.pending.push_back({out, links == nullptr ? 0 : links->size(), mark->second});
      } else {
        std::string uri = trimmed(box.target);
        if (uri.empty()) continue;
        link->target = std::move(uri);
      }
      link->contents = box.target;
      st.writer->add_link(std::move(*link));
    }
    st.writer->end_page();
    // What bookmark links look for stays, the rest of the page goes.
    const auto marked = [&](std::vector<lp::Placed>& items) {
      // Removing items shifts the places of those left, which is why the index is not built until
      // finish.
      std::erase_if(items, [&](const lp::Placed& item) {
        const auto* l = std::get_if<lp::Lines>(&item.item);
        return l == nullptr || m_marked.find(l->story, l->path.indices()) == ParaIndex::NONE;
      });
      items.shrink_to_fit();
    };
    marked(page.items);
    marked(page.header_items);
    marked(page.footer_items);
    // Pages are kept even when emptied, so their places still equal the output page numbers.
    st.marks.pages.push_back(std::move(page));
  }

  template <typename Bytes>
  [[nodiscard]] std::expected<BasicExported<Bytes>, std::variant<PdfError, FontFailure>> finish() {
    State& st = *m_state;
    // Has to follow the last take, because the index refers to items by their place in the trimmed
    // lists.
    lp::build_index(st.marks);
    const size_t count = st.marks.pages.size();
    const auto out = [&](size_t page) -> std::optional<uint32_t> {
      if (page >= count) return std::nullopt;
      return static_cast<uint32_t>(page);
    };
    // From the last, so that dropping a link leaves the places of those
    // before it alone.
    for (auto it = st.pending.rbegin(); it != st.pending.rend(); ++it) {
      std::vector<Link>* links = st.writer->page_links(it->page);
      if (links == nullptr || it->link >= links->size()) continue;
      // A link that leads nowhere is removed, since its target was never set.
      if (const auto dest = bookmark_destination(st.marks, it->pos, out)) (*links)[it->link].target = *dest;
      else links->erase(links->begin() + static_cast<std::ptrdiff_t>(it->link));
    }
    // Headings were gathered as the pages came, so the outline is complete only now.
    if (!st.entries.empty()) st.writer->set_outline(outline::tree(st.entries));
    auto done = finish_export<Bytes>(st.ex, *st.writer, m_options);
    // The file is handed out later by its writer.
    if constexpr (std::is_same_v<Bytes, Prepared>)
      if (done) done->bytes.writer = std::move(st.writer);
    return done;
  }

 private:
  // A link waiting for its target, by page and by place in that page's list. The place holds until
  // finish, since links are only added meanwhile.
  struct Pending {
    uint32_t page = 0;
    size_t link = 0;
    doc::Pos pos;
  };
  struct State {
    State(const doc::Document& doc, const WriterOptions& wo, const PdfOptions& options, std::set<uint32_t> outlined)
        : writer(std::make_unique<Writer>(wo)), ex(doc, *writer, options, std::move(outlined)), levels(doc) {}
    // Held apart, so that a prepared file can outlive the export.
    std::unique_ptr<Writer> writer;
    // Built from *writer, so it has to stay declared after it; members are made in order and
    // destroyed in reverse. Moving the pointer out later leaves the writer itself where it is.
    Exporter ex;
    OutlineLevels levels;
    std::vector<OutlineEntry> entries;
    std::vector<Pending> pending;
    lp::DocLayout marks;
  };

  const doc::Document& m_doc;
  const PdfOptions& m_options;
  const std::set<uint32_t>& m_outlined;
  const Clock& m_clock;
  const std::vector<std::pair<std::string, doc::Pos>> m_bookmarks;
  // The paragraphs holding bookmarks, looked up for every placed piece.
  ParaIndex m_marked;
  std::unique_ptr<State> m_state;
};

}  // namespace

// One attempt at the file from a finished layout. After a FontFailure the caller repeats it with
// one more face in outlined, so the writer and exporter are made anew each time.
std::expected<Exported, std::variant<PdfError, FontFailure>> write(const doc::Document& doc,
                                                                   const lp::DocLayout& layout,
                                                                   const PdfOptions& options,
                                                                   const std::vector<uint32_t>& pages,
                                                                   const std::set<uint32_t>& outlined,
                                                                   const Clock& clock) {
  WriterOptions wo;
  wo.compress = options.compress;
  wo.tagged = options.tagged;
  Writer writer(wo);
  writer.set_metadata(metadata(doc, options, clock));

  std::map<size_t, uint32_t> page_map;
  // A page chosen twice maps to its last copy: for pages 4, 2, 4, bookmark links into page 4 lead
  // to output page 2, counted from 0.
  for (size_t i = 0; i < pages.size(); ++i) page_map[pages[i]] = static_cast<uint32_t>(i);
  const auto out = [&](size_t page) -> std::optional<uint32_t> {
    const auto it = page_map.find(page);
    if (it == page_map.end()) return std::nullopt;
    return it->second;
  };

  Exporter ex(doc, writer, options, outlined);

  // Outline from the body's headings, in output page order.
  std::vector<OutlineEntry> entries;
  OutlineLevels levels(doc);
  for (size_t i = 0; i < pages.size(); ++i) {
    // This only stops the outline; the page loop below reports the bad page.
    if (pages[i] >= layout.pages.size()) break;
    add_headings(doc, options, layout.pages[pages[i]], static_cast<uint32_t>(i), levels, entries);
  }
  if (!entries.empty()) writer.set_outline(outline::tree(entries));

  const auto bookmarks = doc.bookmarks();
  for (size_t i = 0; i < pages.size(); ++i) {
    if (pages[i] >= layout.pages.size()) return std::unexpected(PdfError{PdfError::Kind::NoSuchPage, pages[i] + 1, {}, {}});
    const lp::Page& p = layout.pages[pages[i]];
    const Fit fit = fit_of(p);
    const auto [W, H] = page_size(p, fit);
    Surface& s = writer.begin_page(W, H);
    if (fit.s < 1) s.push_transform({fit.s, 0, 0, fit.s, 0, fit.t});
    ex.links.clear();
    ex.page(s, p, W, H);
    if (fit.s < 1) s.pop();

    for (const LinkBox& box : ex.links) {
      std::optional<Link> link = link_at(box, fit);
      if (!link) continue;
      if (box.target.starts_with('#')) {
        const std::string_view name = std::string_view(box.target).substr(1);
        const auto mark = std::ranges::find_if(bookmarks, [&](const auto& b) { return b.first == name; });
        if (mark == bookmarks.end()) continue;
        // The whole layout is known, so the target is settled at once. A bookmark whose paragraph
        // is on no chosen page loses its link, as does an unknown name.
        const std::optional<Destination> dest = bookmark_destination(layout, mark->second, out);
        if (!dest) continue;
        link->target = *dest;
      } else {
        std::string uri = trimmed(box.target);
        if (uri.empty()) continue;
        link->target = std::move(uri);
      }
      link->contents = box.target;
      writer.add_link(std::move(*link));
    }
    writer.end_page();
  }
  return finish_export(ex, writer, options);
}

std::expected<Exported, PdfError> export_layout(const doc::Document& doc, const lp::DocLayout& layout,
                                                const PdfOptions& options, const Clock& clock) {
  std::vector<uint32_t> pages;
  if (!options.pages) {
    for (size_t i = 0; i < layout.pages.size(); ++i) pages.push_back(static_cast<uint32_t>(i));
  } else {
    // The choice is taken as given: order and repeats are kept, and one index out of range fails
    // the export before anything is written.
    for (const uint32_t index : *options.pages) {
      if (index >= layout.pages.size()) return std::unexpected(PdfError{PdfError::Kind::NoSuchPage, index + 1, {}, {}});
      pages.push_back(index);
    }
  }
  if (pages.empty()) return std::unexpected(PdfError{PdfError::Kind::NoPages, 0, {}, {}});
  std::set<uint32_t> outlined;
  std::vector<std::string> warnings;
  // Each failed round adds one face to outlined. A face that fails although it is already there,
  // or a full set, gives up, so the loop cannot run forever.
  while (true) {
    auto r = write(doc, layout, options, pages, outlined, clock);
    if (r) {
      // Notes about faces drawn as outlines come before the warnings of the attempt that
      // succeeded.
      warnings.insert(warnings.end(), r->warnings.begin(), r->warnings.end());
      r->warnings = std::move(warnings);
      return std::move(*r);
    }
    if (auto* e = std::get_if<PdfError>(&r.error())) return std::unexpected(std::move(*e));
    FontFailure& failure = std::get<FontFailure>(r.error());
    if (outlined.size() >= MAX_OUTLINED_FACES || outlined.contains(failure.face))
      return std::unexpected(PdfError::write(std::move(failure.message)));
    outlined.insert(failure.face);
    std::string message = fmt::format("PDF: {}; its text is drawn as outlines", failure.message);
    log::warn("brivel_pdf", message);
    warnings.push_back(std::move(message));
  }
}

namespace {

// Every page in order: each is written as the layout finishes it, and
// dropped. A face that cannot be embedded means laying out again.
template <typename Bytes>
[[nodiscard]] std::expected<BasicExported<Bytes>, PdfError> export_streamed(const doc::Document& doc,
                                                                           const PdfOptions& options,
                                                                           const Clock& clock, const lp::LayoutOptions& lo) {
  std::set<uint32_t> outlined;
  std::vector<std::string> warnings;
  while (true) {
    // A new sink for each round, because the pages already written refer to the face that failed.
    // The set it refers to grows only after finish has returned.
    StreamedPdf sink(doc, options, outlined, clock);
    lp::layout_streamed(doc, lo, sink);
    auto r = sink.finish<Bytes>();
    if (r) {
      warnings.insert(warnings.end(), r->warnings.begin(), r->warnings.end());
      r->warnings = std::move(warnings);
      return std::move(*r);
    }
    if (auto* e = std::get_if<PdfError>(&r.error())) return std::unexpected(std::move(*e));
    FontFailure& failure = std::get<FontFailure>(r.error());
    if (outlined.size() >= MAX_OUTLINED_FACES || outlined.contains(failure.face))
      return std::unexpected(PdfError::write(std::move(failure.message)));
    outlined.insert(failure.face);
    std::string message = fmt::format("PDF: {}; its text is drawn as outlines", failure.message);
    log::warn("brivel_pdf", message);
    warnings.push_back(std::move(message));
  }
}

// Both ways of exporting lay out with these options, so a chosen page is laid out under the same
// settings as in a full export.
lp::LayoutOptions output_layout_options(const PdfOptions& options) {
  lp::LayoutOptions lo;
  lo.mode = lp::ViewMode::Print;
  lo.width = 0;
  lo.proof_options = {true, true, true, true};
  lo.hide_deleted = !options.markup;
  lo.balloons = options.comments;
  return lo;
}

[[nodiscard]] std::expected<Exported, PdfError> export_chosen_pages(const doc::Document& doc, const PdfOptions& options,
                                                      const Clock& clock) {
  lp::LayoutCache cache;
  // The whole document is laid out even for a single page, since where a page starts depends on
  // what comes before it.
  const lp::DocLayout layout = lp::layout(doc, cache, output_layout_options(options));
  // The pages hold the paragraph layouts they show; those the cache keeps
  // from earlier passes are freed before the export needs memory of its own.
  cache.clear();
  return export_layout(doc, layout, options, clock);
}

}  // namespace

std::expected<Exported, PdfError> export_document(const doc::Document& doc, const PdfOptions& options,
                                                  const Clock& clock) {
  // Chosen pages may come in any order or repeat, which needs the whole layout at hand; otherwise
  // the pages are streamed.
  if (options.pages) return export_chosen_pages(doc, options, clock);
  return export_streamed<std::string>(doc, options, clock, output_layout_options(options));
}

std::expected<ExportedBytes, PdfError> export_document_bytes(const doc::Document& doc, const PdfOptions& options,
                                                             const Clock& clock) {
  if (options.pages) {
    // Chosen pages are laid out whole first; their file is copied once.
    auto exported = export_chosen_pages(doc, options, clock);
    if (!exported) return std::unexpected(std::move(exported).error());
    std::vector<uint8_t> bytes(exported->bytes.begin(), exported->bytes.end());
    return ExportedBytes{std::move(bytes), std::move(exported->warnings)};
  }
  return export_streamed<std::vector<uint8_t>>(doc, options, clock, output_layout_options(options));
}

std::expected<ExportedFile, PdfError> export_document_file(const doc::Document& doc, const PdfOptions& options,
                                                           const Clock& clock) {
  if (options.pages) {
    auto exported = export_chosen_pages(doc, options, clock);
    if (!exported) return std::unexpected(std::move(exported).error());
    return ExportedFile{PdfFile(std::move(exported->bytes)), std::move(exported->warnings)};
  }
  auto exported = export_streamed<Prepared>(doc, options, clock, output_layout_options(options));
  if (!exported) return std::unexpected(std::move(exported).error());
  return ExportedFile{PdfFile(std::move(exported->bytes.writer)), std::move(exported->warnings)};
}

// This form writes from a prepared writer, the one below from finished bytes; write_to tells them
// apart by whether m_writer is set.
PdfFile::PdfFile(std::unique_ptr<Writer> prepared) : m_writer(std::move(prepared)) {}
PdfFile::PdfFile(std::string bytes) : m_bytes(std::move(bytes)) {}
PdfFile::PdfFile(PdfFile&&) noexcept = default;
PdfFile& PdfFile::operator=(PdfFile&&) noexcept = default;
PdfFile::~PdfFile() = default;

bool PdfFile::write_to(const std::function<bool(std::string_view)>& sink) {
  if (m_spent) return false;
  // Set before writing, so a sink that fails halfway still uses up the file; a second call returns
  // false and writes nothing.
  m_spent = true;
  if (m_writer) {
    const bool wrote = m_writer->write_prepared(sink);
    m_writer.reset();
    return wrote;
  }
  const bool wrote = sink(m_bytes);
  // Swapping with an empty string gives the memory back, where clear would keep the capacity.
  std::string().swap(m_bytes);
  return wrote;
}

}  // namespace brivel::pdf
