/*
 * Turns the comments of a document into cards beside its laid-out pages. add drives the work:
 * anchors finds where threads start in the body, replies gathers the comments under their roots,
 * and make_card lays a thread out in coordinates relative to the card's own corner. The cards are
 * then sorted per page, stack chooses their tops and heights, and cut_items shortens a card that
 * got less height than it asked for. The pages must be laid out first, because a card's page and
 * wanted height come from the caret at its anchor. A second run of add on the same layout would
 * widen the pages again.
 */
#include "layout/page/balloons.h"

#include "layout/page/caret.h"

#include "doc/document/document.h"
#include "doc/object/inline_object.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace brivel::layout::page::balloons {

namespace {

constexpr doc::Rgb RULE_GREY{0xC8, 0xC8, 0xC8};
constexpr doc::Rgb WHITE{0xFF, 0xFF, 0xFF};
constexpr float REPLY_RULE = 0.25f;
// Kept both above and below the rule of a reply, so the reply's name starts 6 below the text
// before it.
constexpr float REPLY_GAP = 3;
constexpr float NAME_SIZE = 9;
constexpr float NAME_GAP = 2;
/// A card must be able to start this far above the bottom limit.
constexpr float MIN_CARD = 18;
/// The path of the author line: it names no paragraph.
constexpr uint32_t NO_PARAGRAPH = 4294967295u;

// An empty string counts as blank too. The range from tab to carriage return takes in line feed,
// vertical tab and form feed.
bool blank(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); });
}

Placed rule(doc::BorderStyle style, float width, doc::Rgb color, float x0, float y0, float x1, float y1) {
  return Placed{Rule{doc::Border{style, width, color, 0}, x0, y0, x1, y1}};
}

float finite_or_zero(float v) { return std::isfinite(v) ? v : 0.0f; }

/// Keeps what lies above `limit`: paragraph pieces lose the lines below it,
/// other items lying below it are dropped.
void cut_items(std::vector<Placed>& items, float limit) {
  std::vector<Placed> kept;
  for (Placed& item : items) {
    if (auto* lines = std::get_if<Lines>(&item.item); lines && lines->layout) {
      const auto& ls = lines->layout->lines;
      if (lines->first_line >= ls.size()) continue;
      const float first_top = ls[lines->first_line].top;
      uint64_t end = lines->first_line;
      while (end < lines->end_line && end < ls.size() &&
             lines->origin.y + (ls[end].top - first_top) + ls[end].height <= limit)
        ++end;
      if (end == lines->first_line) continue;
      lines->end_line = end;
      kept.push_back(std::move(item));
      continue;
    }
    if (v_span(item).second <= limit) kept.push_back(std::move(item));
  }
  items = std::move(kept);
}

/// Lays a paragraph out 185 wide and places it at (8, y); returns its height.
float place_para(Ctx& ctx, const doc::Paragraph& para, doc::StoryRef story, doc::Path path, float y,
                 std::vector<Placed>& items) {
  auto laid = ctx.para_labelled(para, TEXT_WIDTH);
  // Without a layout no item is added and the caller's y stays where it was.
  if (!laid) return 0;
  // The origin of the piece is the top of its first line, not of the paragraph, so the space above
  // that line is added here. cut_items measures the later lines from the same point.
  const float top = laid->lines.empty() ? 0 : std::max(laid->lines.front().top, 0.0f);
  Lines lines{std::move(path), story, laid, 0, static_cast<uint32_t>(laid->lines.size()), geom::Point{TEXT_X, y + top}, 0};
  items.push_back(Placed{std::move(lines)});
  return laid->height;
}

std::optional<Card> make_card(Ctx& ctx, const DocLayout& laid, const Anchor& anchor,
                              const std::map<uint32_t, std::vector<uint32_t>>& threads) {
  const doc::Document& doc = *ctx.document;
  const auto caret = caret_on(laid, anchor.pos, 0);
  // An anchor without a caret in the layout gets no card. The root must be looked up as well,
  // because root_of hands an unknown id back unchanged and anchors lets it through.
  if (!caret) return std::nullopt;
  const auto root = doc.comments.find(anchor.id);
  if (root == doc.comments.end()) return std::nullopt;
  Card card;
  card.color = author_color(doc, root->second.author);
  card.page = caret->page;
  card.x = caret->x;
  card.y = caret->y + caret->height;
  // The root stands first, so r > 0 below means a reply, which gets a rule above it.
  std::vector<uint32_t> thread{anchor.id};
  if (const auto r = threads.find(anchor.id); r != threads.end()) thread.insert(thread.end(), r->second.begin(), r->second.end());
  float y = PAD;
  for (size_t r = 0; r < thread.size(); ++r) {
    const auto found = doc.comments.find(thread[r]);
    if (found == doc.comments.end()) continue;
    const doc::Comment& comment = found->second;
    const doc::StoryRef story = doc::StoryRef::part(comment.part);
    if (r > 0) {
      y += REPLY_GAP;
      card.items.push_back(rule(doc::BorderStyle::Single, REPLY_RULE, RULE_GREY, TEXT_X, y, TEXT_X + TEXT_WIDTH, y));
      y += REPLY_GAP;
    }
    doc::CharProps name_props;
    name_props.size = NAME_SIZE;
    name_props.bold = true;
    // Names of repliers take this colour too: a card has one colour, that of its root comment's
    // author.
    name_props.color = doc::TextColor{card.color};
    const doc::Paragraph name =
        doc::Paragraph::with_text(blank(comment.author) ? std::string_view("Author") : std::string_view(comment.author),
                                  name_props);
    y += place_para(ctx, name, story, doc::Path{NO_PARAGRAPH}, y, card.items) + NAME_GAP;
    const auto part = doc.parts.find(comment.part);
    // A comment whose part is not found still shows its author line, which has been placed by now.
    if (part == doc.parts.end()) continue;
    // FIXME: tables inside comments are left out of the card.
    uint32_t index = 0;
    // The index counts tables as well, so that a path names the paragraph's real position among
    // the blocks: after a paragraph and a table, the next paragraph has index 2.
    for (const auto& block : part->second.blocks) {
      if (const auto* para = std::get_if<doc::Paragraph>(&block->value))
        y += place_para(ctx, *para, story, doc::Path{index}, y, card.items);
      ++index;
    }
  }
  card.height = y + PAD;
  return card;
}

}  // namespace

// The climb ends at a comment that has no parent, names itself, or names a parent that does not
// exist, so an orphaned reply heads its own thread. The step limit ends loops: two comments naming
// each other are back where they started after 64 steps, and each counts as its own root.
uint32_t root_of(const doc::Document& doc, uint32_t id) {
  uint32_t current = id;
  for (int step = 0; step < MAX_PARENT_STEPS; ++step) {
    const auto found = doc.comments.find(current);
    if (found == doc.comments.end() || !found->second.parent) break;
    const uint32_t parent = *found->second.parent;
    if (parent == current || !doc.comments.contains(parent)) break;
    current = parent;
  }
  return current;
}

std::vector<Anchor> anchors(const doc::Document& doc) {
  const std::vector<doc::Path> paths = doc.para_paths(doc::StoryRef::body());
  // Calls `visit(id, is_start, path, offset)` for each comment marker of the body.
  const auto walk = [&](auto&& visit) {
    for (const doc::Path& path : paths) {
      const doc::Paragraph* para = doc.para(doc::StoryRef::body(), path);
      if (!para) continue;
      // The nth anchor character of the text belongs to the nth object, so the count moves on for
      // objects of other kinds too.
      size_t object = 0;
      for (size_t at = para->text.find(doc::OBJECT_ANCHOR); at != std::string::npos;
           at = para->text.find(doc::OBJECT_ANCHOR, at + doc::OBJECT_ANCHOR.size()), ++object) {
        if (object >= para->objects.size()) break;
        const auto& value = para->objects[object].value;
        if (const auto* start = std::get_if<doc::obj::CommentStart>(&value)) {
          if (!visit(start->id, true, path, at)) return;
        } else if (const auto* end = std::get_if<doc::obj::CommentEnd>(&value)) {
          if (!visit(end->id, false, path, at)) return;
        }
      }
    }
  };
  // A comment made at a point (a reference without a range) has only its
  // end marker; it is anchored there.
  std::set<uint32_t> ranged;
  // This walk must finish before the next one, since an end marker serves as anchor only if its id
  // has no start marker anywhere in the body.
  walk([&](uint32_t id, bool is_start, const doc::Path&, size_t) {
    if (is_start) ranged.insert(id);
    return true;
  });
  std::vector<Anchor> out;
  std::set<uint32_t> taken;
  walk([&](uint32_t id, bool is_start, const doc::Path& path, size_t at) {
    if (is_start != ranged.contains(id)) return true;
    // A reply's own markers are passed over, as it is shown in its root's card. Of repeated
    // markers for one id the first wins.
    if (root_of(doc, id) != id || !taken.insert(id).second) return true;
    out.push_back(Anchor{id, doc::Pos{doc::StoryRef::body(), path, at}});
    return out.size() < MAX_THREADS;
  });
  return out;
}

// Threads are flattened: if 3 answers 2 and 2 answers 1, both 2 and 3 are listed under 1. Replies
// past MAX_REPLIES are left out.
std::map<uint32_t, std::vector<uint32_t>> replies(const doc::Document& doc) {
  std::map<uint32_t, std::vector<uint32_t>> out;
  for (const auto& [id, comment] : doc.comments) {
    const uint32_t root = root_of(doc, id);
    if (root == id) continue;
    auto& list = out[root];
    if (list.size() < MAX_REPLIES) list.push_back(id);
  }
  return out;
}

doc::Rgb author_color(const doc::Document& doc, const std::string& author) {
  std::vector<std::string_view> authors;
  for (const auto& [id, comment] : doc.comments)
    if (std::ranges::find(authors, comment.author) == authors.end()) authors.push_back(comment.author);
  // The seventh author (place 6) gets the first colour again. An author not in the list gets the
  // place after the last one, so the index stays valid.
  const size_t place = size_t(std::ranges::find(authors, author) - authors.begin());
  return AUTHOR_COLORS[place % AUTHOR_COLORS.size()];
}

std::vector<std::pair<float, float>> stack(std::span<const std::pair<float, float>> wanted, float page_h) {
  // The floor of 30 is TOP_LIMIT plus MIN_CARD, which lets a first card start even on a very low
  // page.
  const float bottom = std::max(page_h - TOP_LIMIT, 30.0f);
  std::vector<float> tops(wanted.size());
  float run = TOP_LIMIT;
  // Downward pass: a card stands a little above its anchor, or right below the card before it. On
  // a page 792 high (bottom 780), cards wanted at 760 and 770 with heights 50 and 40 get tops 750
  // and 806.
  for (size_t i = 0; i < wanted.size(); ++i) {
    tops[i] = std::max(wanted[i].first - ABOVE_ANCHOR, run);
    run = tops[i] + wanted[i].second + CARD_SPACE;
  }
  float limit = bottom;
  // Upward pass: what reaches past the bottom is pushed up, and pushes the cards above it in turn.
  // In the example the second card moves to 740 and the first to 684.
  for (size_t i = wanted.size(); i-- > 0;) {
    if (tops[i] + wanted[i].second > limit) tops[i] = limit - wanted[i].second;
    limit = tops[i] - CARD_SPACE;
  }
  std::vector<std::pair<float, float>> out;
  // The upward pass may have pushed cards above the top limit, so a last pass moves them down
  // again and cuts or drops what no longer fits.
  run = TOP_LIMIT;
  for (size_t i = 0; i < wanted.size(); ++i) {
    const float top = std::max(tops[i], run);
    if (top + MIN_CARD > bottom + 0.5f) break;
    const float height = std::min(wanted[i].second, bottom - top);
    out.emplace_back(top, height);
    run = top + height + CARD_SPACE;
  }
  return out;
}

void add(Ctx& ctx, DocLayout& laid) {
  const doc::Document& doc = *ctx.document;
  if (doc.comments.empty() || laid.pages.empty()) return;
  const std::vector<Anchor> list = anchors(doc);
  if (list.empty()) return;
  const auto threads = replies(doc);
  std::vector<Card> cards;
  for (const Anchor& anchor : list)
    if (auto card = make_card(ctx, laid, anchor, threads)) cards.push_back(std::move(*card));

  std::vector<float> widths;
  // The old widths are kept because the connector lines and the cards start from the former right
  // edge. Pages without cards are widened as well.
  for (size_t p = 0; p < laid.pages.size(); ++p) {
    Page& page = laid.pages.edit(p);
    widths.push_back(page.w);
    page.w += MARGIN;
    page.markup_width = MARGIN;
  }
  std::vector<std::vector<Card>> by_page(laid.pages.size());
  for (Card& card : cards)
    if (card.page < by_page.size()) by_page[card.page].push_back(std::move(card));

  for (size_t p = 0; p < by_page.size(); ++p) {
    std::vector<Card>& on_page = by_page[p];
    if (on_page.empty()) continue;
    std::stable_sort(on_page.begin(), on_page.end(), [](const Card& a, const Card& b) {
      // strong_order ranks NaN too, which keeps the comparison valid for the sort. Anchors on one
      // line go left to right, and full ties stay in document order.
      if (const auto c = std::strong_order(a.y, b.y); c != 0) return c < 0;
      return std::strong_order(a.x, b.x) < 0;
    });
    std::vector<std::pair<float, float>> wanted;
    for (const Card& c : on_page) wanted.emplace_back(c.y, c.height);
    Page& page = laid.pages.edit(p);
    const auto placed = stack(wanted, page.h);
    const float w0 = widths[p];
    const float cx = w0 + CARD_GAP_X, cr = cx + CARD_WIDTH;
    // placed may be shorter than on_page; the cards past its end are not drawn.
    for (size_t i = 0; i < placed.size(); ++i) {
      Card& card = on_page[i];
      const auto [top, height] = placed[i];
      if (height < card.height) cut_items(card.items, height - PAD);
      const float bottom = top + height;
      const doc::Rgb c = card.color;
      // The connector runs dashed at the anchor's height to the old page edge, then solid to a
      // point 8 below the card's top.
      page.items.push_back(rule(doc::BorderStyle::Dashed, EDGE, c, card.x, card.y, w0, card.y));
      page.items.push_back(rule(doc::BorderStyle::Single, EDGE, c, w0, card.y, cx, top + 8));
      const float fill_top = finite_or_zero(top), fill_h = std::max(finite_or_zero(height), 0.0f);
      // The white box goes in before the card's items, so that it does not cover them.
      page.items.push_back(Placed{Fill{geom::Rect{cx, fill_top, CARD_WIDTH, fill_h}, WHITE}});
      page.items.push_back(Placed{Fill{geom::Rect{cx, fill_top, BAR, fill_h}, c}});
      page.items.push_back(rule(doc::BorderStyle::Single, EDGE, c, cx, top, cr, top));
      page.items.push_back(rule(doc::BorderStyle::Single, EDGE, c, cr, top, cr, bottom));
      page.items.push_back(rule(doc::BorderStyle::Single, EDGE, c, cx, bottom, cr, bottom));
      page.items.push_back(rule(doc::BorderStyle::Single, EDGE, c, cx, top, cx, bottom));
      for (Placed& item : card.items) {
        item.translate(cx, top);
        page.items.push_back(std::move(item));
      }
    }
  }
}

}  // namespace brivel::layout::page::balloons
