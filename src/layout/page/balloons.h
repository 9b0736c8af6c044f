#pragma once
// Comment balloons: with balloons on and at least one comment thread
// anchored in the body, every page is widened by a markup margin on its
// right, and each thread is drawn there as a card (a white box with a bar
// and border in its author's colour, the author's name, the text, each
// reply under a thin rule) joined to its anchor by connector lines. Cards
// of a page are stacked top to bottom without overlapping, pushed up from
// the foot of the page, and dropped when no room is left.

#include "layout/page/layout_cache.h"
#include "layout/page/placed.h"

#include "doc/core/position.h"
#include "doc/fwd.h"

#include <array>
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

namespace brivel::layout::page::balloons {

/// Width added to each page.
inline constexpr float MARGIN = 216;
inline constexpr float CARD_GAP_X = 9;
inline constexpr float CARD_WIDTH = 198;
inline constexpr float TEXT_WIDTH = 185;
inline constexpr float TEXT_X = 8;
inline constexpr float PAD = 5;
inline constexpr float BAR = 3;
inline constexpr float EDGE = 0.5f;
inline constexpr float CARD_SPACE = 6;
inline constexpr float TOP_LIMIT = 12;
inline constexpr float ABOVE_ANCHOR = 10;
inline constexpr uint32_t MAX_THREADS = 5000;
inline constexpr size_t MAX_REPLIES = 200;
inline constexpr int MAX_PARENT_STEPS = 64;
inline constexpr std::array<doc::Rgb, 6> AUTHOR_COLORS = {
    doc::Rgb{0xB0, 0x1E, 0x8F}, doc::Rgb{0x1E, 0x6E, 0xB0}, doc::Rgb{0x2E, 0x8B, 0x3E},
    doc::Rgb{0xC0, 0x5A, 0x10}, doc::Rgb{0x70, 0x3C, 0xB0}, doc::Rgb{0x0E, 0x7C, 0x86},
};

/// A thread's root comment and where its start marker stands in the body.
struct Anchor {
  uint32_t id = 0;
  doc::Pos pos;
  friend bool operator==(const Anchor&, const Anchor&) = default;
};

/// A card before it is placed: its items relative to its top-left corner.
struct Card {
  std::vector<Placed> items;
  size_t page = 0;
  /// The anchor point: the caret's x and the bottom of the caret.
  float x = 0;
  float y = 0;
  float height = 0;
  doc::Rgb color;
};

/// The root of a comment's thread (at most 64 steps up).
uint32_t root_of(const doc::Document& doc, uint32_t id);
/// The threads anchored in the body, in document order.
std::vector<Anchor> anchors(const doc::Document& doc);
/// Root id → its replies' ids, in id order.
std::map<uint32_t, std::vector<uint32_t>> replies(const doc::Document& doc);
/// The colour of an author: by the author's place among the distinct
/// authors of all comments in id order.
doc::Rgb author_color(const doc::Document& doc, const std::string& author);

/// The tops of cards of the given anchor ys and heights on a page of
/// height `page_h`: none for a card that does not fit (and all after it);
/// the second value is the card's height once cut to what fits.
std::vector<std::pair<float, float>> stack(std::span<const std::pair<float, float>> wanted, float page_h);

/// Widens the pages and adds the cards.
void add(Ctx& ctx, DocLayout& laid);

}  // namespace brivel::layout::page::balloons
