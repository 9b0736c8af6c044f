/*
 * Draws random edits from a seed and plays each one on two sessions, one tracking changes and one
 * not. The list of edits fixes only a kind and a private seed; the place, word or style is worked
 * out when the edit is made, from the paragraphs the untracked document shows at that moment.
 * Those places are indexes into that reading, so both sessions must show the same paragraphs
 * before an edit starts. An empty string means the sessions agreed or there was nothing to do.
 */
#include "harness.h"

#include <fmt/format.h>

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace brivel::engine::answers {
namespace {

// The visible paragraphs standing just before and just after each table of
// the body that stands between two paragraphs, in the untracked document
// (where every block is seen).
std::vector<std::pair<size_t, size_t>> around_tables(const doc::Document& d, const std::vector<Visible>& u) {
  std::vector<std::pair<size_t, size_t>> out;
  // Starts at 1 and stops one short of the end, so b - 1 can't wrap and a table that opens or
  // closes the body is left out.
  for (uint32_t b = 1; b + 1 < d.body.size(); ++b) {
    if (!d.body[b]->is_table() || !d.body[b - 1]->is_para() || !d.body[b + 1]->is_para()) continue;
    std::optional<size_t> before;
    std::optional<size_t> after;
    for (size_t k = 0; k < u.size(); ++k) {
      if (u[k].first == doc::Path{b - 1}) before = k;
      if (u[k].first == doc::Path{b + 1}) after = k;
    }
    if (before && after) out.emplace_back(*before, *after);
  }
  return out;
}

}  // namespace

// `kinds` must not be empty, since an index into it is drawn for each edit. A `longest` of 0
// counts as 1, so there is at least one edit.
std::vector<RandomEdit> random_edits(uint64_t seed, std::span<const EditKind> kinds, size_t longest) {
  Rng rng(seed);
  std::vector<RandomEdit> out(1 + pick(rng, std::max<size_t>(longest, 1)));
  for (RandomEdit& e : out) {
    const EditKind kind = kinds[pick(rng, kinds.size())];
    // With a seed of its own, an edit draws the same numbers whichever edits around it are
    // dropped, which shrinking a failing sequence relies on.
    e = RandomEdit{kind, rng()};
  }
  return out;
}

std::string make_edit(Pair& pair, const RandomEdit& edit, std::string& log) {
  Rng rng(edit.seed);
  // A difference left by earlier edits is reported before anything is changed, because a paragraph
  // index would then mean different places in the two sessions.
  if (std::string differs = same_reading(pair); !differs.empty()) return differs;
  const std::vector<Visible> u = visible(pair.untracked.doc);
  if (u.empty()) return "";
  const auto any_para = [&] { return static_cast<size_t>(pick(rng, u.size())); };
  const auto spot = [&] {
    const size_t i = any_para();
    return Target{i, offset_in(rng, u[i])};
  };
  const auto name = [](const Target& x) { return fmt::format("({}:{})", x.para, x.off); };
  // After a deletion, now and then a second edit where the caret stands:
  // what the user types or deletes next.
  const auto then = [&](std::string first) {
    // A failed first edit is passed on unchanged, with no second edit on top of it.
    if (!first.empty() || rng() % 2 == 0) return first;
    static const char* const NEXT[] = {"text.delete", "text.backspace", "text.insert"};
    const char* id = NEXT[pick(rng, 3)];
    log += fmt::format(", then {}", id);
    return both_here(pair, id, std::string_view(id) == "text.insert" ? R"({"text":"typed "})" : "{}");
  };
  // Now and then a range made backwards, its focus before its anchor.
  const auto maybe_backwards = [&](Target& a, Target& b) {
    if (rng() % 3 == 0) std::swap(a, b);
  };
  // These go into the JSON parameters unescaped, so they must hold no quotes or backslashes.
  static const char* const WORDS[] = {"red", "Green", "blue sky", "x", "Oak tree."};
  // Drawn for every kind, used or not: moving this draw would change the edits that existing seeds
  // give.
  const std::string word = WORDS[pick(rng, 5)];
  // A range inside one paragraph, or with `across` from one to one of the
  // next few of the same story or cell.
  const auto span = [&](bool across) -> std::pair<Target, Target> {
    const size_t i = any_para();
    if (across) {
      std::vector<size_t> later;
      // Paragraphs of other containers are passed over, not stopped at, so a range between two
      // body paragraphs can run across a table.
      for (size_t j = i + 1; j < u.size() && later.size() < 4; ++j) {
        if (u[j].container == u[i].container) later.push_back(j);
      }
      if (!later.empty()) {
        const size_t j = later[pick(rng, later.size())];
        // A braced list is evaluated left to right, which keeps the order of the draws fixed for a
        // seed.
        return {Target{i, offset_in(rng, u[i])}, Target{j, offset_in(rng, u[j])}};
      }
    }
    uint64_t a = offset_in(rng, u[i]);
    uint64_t b = offset_in(rng, u[i]);
    // Both offsets may be equal, which leaves a caret instead of a range.
    if (a > b) std::swap(a, b);
    return {Target{i, a}, Target{i, b}};
  };
  switch (edit.kind) {
    case EditKind::Type: {
      const Target x = spot();
      log = fmt::format("type \"{}\" at {}", word, name(x));
      return then(both(pair, "text.insert", fmt::format(R"({{"text":"{}"}})", word), x, x));
    }
    case EditKind::DeleteInside:
    case EditKind::DeleteAcross: {
      auto [a, b] = span(edit.kind == EditKind::DeleteAcross);
      maybe_backwards(a, b);
      log = fmt::format("delete {}-{}", name(a), name(b));
      return then(both(pair, "text.delete", "{}", a, b));
    }
    case EditKind::DeleteWhole: {
      const size_t i = any_para();
      const Target a{i, 0};
      // Ending at the start of the next paragraph takes the break too. The last paragraph of a
      // container loses only its text: "abc" as paragraph 2 gives (2:0)-(3:0) when another
      // follows, else (2:0)-(2:3).
      const Target b = i + 1 < u.size() && u[i + 1].container == u[i].container ? Target{i + 1, 0}
                                                                                 : Target{i, u[i].text.size()};
      log = fmt::format("delete the paragraph {}-{}", name(a), name(b));
      return then(both(pair, "text.delete", "{}", a, b));
    }
    case EditKind::DeleteAroundTable: {
      const auto pairs = around_tables(pair.untracked.doc, u);
      if (pairs.empty()) return "";
      const auto [i, j] = pairs[pick(rng, pairs.size())];
      Target a{i, offset_in(rng, u[i])};
      Target b{j, offset_in(rng, u[j])};
      maybe_backwards(a, b);
      log = fmt::format("delete over the table {}-{}", name(a), name(b));
      return then(both(pair, "text.delete", "{}", a, b));
    }
    case EditKind::Backspace: {
      Target x = spot();
      // Half the time at the very start, where there is no character of this paragraph to remove
      // before the caret.
      if (rng() % 2 == 0) x.off = 0;
      log = fmt::format("backspace at {}", name(x));
      return then(both(pair, "text.backspace", "{}", x, x));
    }
    case EditKind::DeleteKey: {
      Target x = spot();
      if (rng() % 2 == 0) x.off = u[x.para].text.size();
      log = fmt::format("delete key at {}", name(x));
      return then(both(pair, "text.delete", "{}", x, x));
    }
    case EditKind::Enter: {
      const Target x = spot();
      log = fmt::format("Enter at {}", name(x));
      return both(pair, "text.newParagraph", "{}", x, x);
    }
    case EditKind::PasteLines: {
      const Target x = spot();
      log = fmt::format("paste two lines at {}", name(x));
      return both(pair, "edit.paste", R"({"text":"one1 two2\nthree3"})", x, x);
    }
    case EditKind::Bold:
    case EditKind::Italic: {
      const auto [a, b] = span(rng() % 3 == 0);
      const char* id = edit.kind == EditKind::Bold ? "format.bold" : "format.italic";
      log = fmt::format("{} {}-{}", id, name(a), name(b));
      return both(pair, id, R"({"value":true})", a, b);
    }
    case EditKind::Style: {
      static const char* const STYLES[] = {"Heading1", "Heading2", "Normal", "Quote"};
      const std::string style = STYLES[pick(rng, 4)];
      const auto [a, b] = span(rng() % 2 == 0);
      log = fmt::format("style {} over {}-{}", style, name(a), name(b));
      return both(pair, "para.style", fmt::format(R"({{"style":"{}"}})", style), a, b);
    }
    case EditKind::RowInsert:
    case EditKind::RowDelete: {
      std::vector<size_t> cells;
      for (size_t k = 0; k < u.size(); ++k) {
        // A paragraph with an empty container stands outside any table, where a row command has no
        // row to act on.
        if (!u[k].container.empty()) cells.push_back(k);
      }
      if (cells.empty()) return "";
      const Target x{cells[pick(rng, cells.size())], 0};
      const char* id = edit.kind == EditKind::RowDelete ? "table.deleteRow"
                       : rng() % 2 == 0                 ? "table.insertRowAbove"
                                                        : "table.insertRowBelow";
      log = fmt::format("{} at {}", id, name(x));
      return both(pair, id, "{}", x, x);
    }
  }
  return "";
}

}  // namespace brivel::engine::answers
