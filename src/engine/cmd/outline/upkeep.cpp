// The outline upkeep after every successful command: the collapsed
// headings are found again by their text hashes after edits moved them,
// and in Outline view a caret is moved out of text the view hides.

#include "engine/cmd/outline/outline.h"

#include "doc/document/document.h"
#include "engine/session.h"
#include "layout/outline/outline.h"

#include <algorithm>
#include <set>

namespace brivel::engine::cmd::outline {
namespace {

// The nearest heading not claimed yet with this hash (the lower index
// between two at the same distance), or none.
std::optional<size_t> nearest_with_hash(Session& session, const std::vector<uint8_t>& levels, size_t p, uint64_t hash,
                                        const std::set<size_t>& claimed) {
  const size_t n = levels.size();
  const auto matches = [&](size_t i) {
    return levels[i] <= 9 && !claimed.contains(i) && text_hash(session, i) == hash;
  };
  const size_t reach = std::max(p, n);
  for (size_t d = 0; d <= reach; ++d) {
    const bool below = d <= p && p - d < n;
    const bool above = d > 0 && p + d < n;
    if (below && matches(p - d)) return p - d;
    if (above && matches(p + d)) return p + d;
    if (d >= p && p + d >= n) break;
  }
  return std::nullopt;
}

void reclaim(Session& session) {
  std::vector<std::pair<size_t, uint64_t>> stored = std::move(session.view.outline.collapsed);
  session.view.outline.collapsed.clear();
  const size_t n = session.doc.body.size();
  OutlineMemo& memo = session.outline_memo;
  std::set<size_t> claimed;
  std::vector<std::pair<size_t, uint64_t>> kept;
  // The levels of the whole body only when a heading has to be searched for.
  std::optional<std::vector<uint8_t>> all_levels;
  const auto claim = [&](size_t i) {
    claimed.insert(i);
    kept.emplace_back(i, *memo.hash(session.doc, i));
  };
  for (const auto& [p, hash] : stored) {
    const bool heading = p < n && memo.level(session.doc, p) <= 9;
    if (heading && !claimed.contains(p) && memo.hash(session.doc, p) == hash) {
      claim(p);
      continue;
    }
    if (!all_levels) all_levels = levels(session);
    if (const std::optional<size_t> found = nearest_with_hash(session, *all_levels, p, hash, claimed)) {
      claim(*found);
    } else if (heading && !claimed.contains(p)) {
      // Its text was edited: it stays collapsed where it is.
      claim(p);
    }
  }
  std::sort(kept.begin(), kept.end());
  session.view.outline.collapsed = std::move(kept);
}

bool is_shown_para(const Session& session, const layout::outline::HiddenBlocks& hid, size_t i) {
  return !hid[i] && session.doc.body[i]->is_para();
}

void keep_caret_shown(Session& session, const Selection& before) {
  if (session.view.mode != ViewMode::Outline || !session.sel.is_collapsed()) return;
  const doc::Pos caret = session.sel.focus;
  if (!caret.story.is_body() || caret.path.empty()) return;
  const std::shared_ptr<const PageLayout> layout = session.layout();
  if (!layout || layout->caret_on(caret, session.caret_page)) return;

  const std::vector<uint8_t> lv = levels(session);
  const layout::outline::HiddenBlocks hid = hidden_blocks(session, lv);
  const size_t n = lv.size();
  const size_t m = caret.path[0];
  std::optional<doc::Pos> after;
  for (size_t j = m + 1; j < n; ++j) {
    if (is_shown_para(session, hid, j)) {
      after = doc::Pos::body(static_cast<uint32_t>(j), 0);
      break;
    }
  }
  std::optional<doc::Pos> previous;
  if (m < n && is_shown_para(session, hid, m)) {
    previous = doc::Pos::body(static_cast<uint32_t>(m), 0);
  } else {
    for (size_t j = std::min(m, n); j-- > 0;) {
      if (!is_shown_para(session, hid, j)) continue;
      const doc::Pos end = block_end(session.doc, j);
      previous = layout->caret_on(end, session.caret_page) ? end : doc::Pos::body(static_cast<uint32_t>(j), 0);
      break;
    }
  }
  const bool backwards = before.focus > caret;
  const std::optional<doc::Pos>& first_choice = backwards ? previous : after;
  const std::optional<doc::Pos>& second_choice = backwards ? after : previous;
  const std::optional<doc::Pos>& place = first_choice ? first_choice : second_choice;
  if (place) session.sel = Selection::caret(session.doc.clamp(*place));
}

}  // namespace

void after_command(Session& session, const Selection& before) {
  if (!session.view.outline.collapsed.empty()) reclaim(session);
  keep_caret_shown(session, before);
}

}  // namespace brivel::engine::cmd::outline
