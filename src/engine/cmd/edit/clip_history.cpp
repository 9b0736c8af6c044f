/*
 * Keeps copied fragments with their plain text in a newest-first list bounded by number and
 * weight, and describes that list as JSON. A new piece is weighed, compared with the newest item
 * and put in front, and then the oldest are dropped until the limits hold. Each item stores its
 * weight, so trimming only sums numbers. Previews and object counts are worked out from the stored
 * text on request.
 */
#include "engine/cmd/edit/clip_history.h"

#include "unicode/unicode.h"

#include <algorithm>
#include <limits>

namespace brivel::engine::cmd::edit {
namespace {

constexpr uint64_t MAX = std::numeric_limits<uint64_t>::max();

uint64_t sat_add(uint64_t a, uint64_t b) { return a > MAX - b ? MAX : a + b; }
// Overflow is tested by division before multiplying, and a != 0 keeps that division from dividing
// by zero.
uint64_t sat_mul(uint64_t a, uint64_t b) { return a != 0 && b > MAX / a ? MAX : a * b; }

constexpr char32_t OBJECT_ANCHOR = 0xFFFC;

bool splits_words(char32_t c) { return c == OBJECT_ANCHOR || unicode::is_white_space(c); }

}  // namespace

uint64_t clip_weight(const doc::Fragment& fragment, std::string_view text) {
  const uint64_t line_feeds = static_cast<uint64_t>(std::count(text.begin(), text.end(), '\n'));
  uint64_t units = sat_add(line_feeds, fragment.blocks.size());
  units = sat_add(units, fragment.parts.size());
  units = sat_add(units, 1);
  // A text of 4 bytes with one line feed, in one block without parts, weighs 2 * 4 + 256 * 3 =
  // 776.
  return sat_add(sat_mul(2, text.size()), sat_mul(256, units));
}

std::string ClipItem::preview() const {
  std::string out;
  size_t chars = 0;
  bool in_word = false;
  bool any_word = false;
  for (auto [cp, off, len] : unicode::Utf8Chars(text)) {
    if (splits_words(cp)) {
      in_word = false;
      continue;
    }
    if (!in_word) {
      in_word = true;
      // The space before every word but the first counts as a character
      // and stays even when the limit then cuts the word itself.
      if (any_word) {
        out += ' ';
        chars += 1;
      }
      any_word = true;
    }
    // Tested only when another visible character is waiting, so a text of exactly 120 characters,
    // or one followed only by white space, gets no ellipsis.
    if (chars >= CLIP_PREVIEW_CHARS) {
      out += "\u2026";
      return out;
    }
    out.append(text, off, len);
    chars += 1;
  }
  return out;
}

void ClipHistory::add(const doc::Fragment& fragment, const std::string& text) {
  if (fragment.blocks.empty()) return;
  const uint64_t weight = clip_weight(fragment, text);
  if (weight > CLIP_ITEM_WEIGHT) return;
  if (!items.empty()) {
    const ClipItem& newest = items.front();
    if (newest.text == text && newest.fragment.blocks == fragment.blocks && newest.fragment.parts == fragment.parts) {
      return;
    }
  }
  items.insert(items.begin(), ClipItem{fragment, text, weight});
  if (items.size() > CLIP_ITEMS) items.resize(CLIP_ITEMS);
  uint64_t total = 0;
  for (const ClipItem& item : items) total = sat_add(total, item.weight);
  // Six items of the full item weight fit. The newest stays in any case, and the subtraction
  // matches the sum because no item is heavier than CLIP_ITEM_WEIGHT.
  while (items.size() > 1 && total > CLIP_TOTAL_WEIGHT) {
    total -= items.back().weight;
    items.pop_back();
  }
}

json::Value ClipHistory::describe() const {
  json::Value out = json::Value::array();
  for (size_t i = 0; i < items.size(); ++i) {
    const ClipItem& item = items[i];
    const uint64_t anchors = [&] {
      uint64_t n = 0;
      for (auto [cp, off, len] : unicode::Utf8Chars(item.text)) n += cp == OBJECT_ANCHOR;
      return n;
    }();
    out.push(json::Value::object({{"index", json::Value(static_cast<uint64_t>(i))},
                                  {"preview", json::Value(item.preview())},
                                  {"chars", json::Value(static_cast<uint64_t>(unicode::count_chars(item.text)))},
                                  {"objects", json::Value(anchors)}}));
  }
  return out;
}

}  // namespace brivel::engine::cmd::edit
