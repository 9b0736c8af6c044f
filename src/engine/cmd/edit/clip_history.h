#pragma once
// The Clipboard pane's history: up to 24 copied pieces, newest first,
// bounded per piece and in total by an estimate of their memory cost, so
// that repeated large copies cannot grow the session without limit.

#include "doc/edit/fragment.h"
#include "json/value.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace brivel::engine::cmd::edit {

/// At most this many items.
inline constexpr size_t CLIP_ITEMS = 24;
/// A piece weighing more is not kept.
inline constexpr uint64_t CLIP_ITEM_WEIGHT = 4 * 1048576;
/// The items' weights add up to at most this, the newest always kept.
inline constexpr uint64_t CLIP_TOTAL_WEIGHT = 24 * 1048576;
/// A preview holds at most this many characters before its "…".
inline constexpr size_t CLIP_PREVIEW_CHARS = 120;

/// An estimate of a piece's memory cost from counts alone (no walk of
/// its content): 2 × text bytes + 256 × (line feeds + blocks + parts + 1),
/// saturating.
uint64_t clip_weight(const doc::Fragment& fragment, std::string_view text);

struct ClipItem {
  doc::Fragment fragment;
  /// The fragment's plain text.
  std::string text;
  uint64_t weight = 0;

  /// The words of the text (split at White_Space and U+FFFC) joined by
  /// single spaces, cut with "…" once 120 characters are reached.
  std::string preview() const;
};

struct ClipHistory {
  /// Newest first.
  std::vector<ClipItem> items;

  /// Adds a copied piece: nothing for an empty fragment, one heavier than
  /// CLIP_ITEM_WEIGHT or a repeat of the newest item; otherwise the piece
  /// goes first and the oldest go past the count and total limits.
  void add(const doc::Fragment& fragment, const std::string& text);
  /// [{"index", "preview", "chars", "objects"}] in history order.
  json::Value describe() const;
};

}  // namespace brivel::engine::cmd::edit
