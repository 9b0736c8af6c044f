// Cross-references: the places they point to, the "_Ref" bookmarks around
// headings and captions, and the page a position shows on.

#include "engine/cmd/citations/citations.h"

#include "doc/document/document.h"
#include "engine/cmd/positions.h"
#include "engine/cmd/references/references.h"
#include "engine/cmd/text_edit.h"
#include "engine/p.h"
#include "engine/page_layout.h"
#include "engine/session.h"
#include "layout/page/placed.h"
#include "unicode/unicode.h"

#include <algorithm>
#include <fmt/format.h>

namespace brivel::engine::cmd::citations {
namespace {

// Turns a request naming a kind of target into a REF or PAGEREF field at the caret. cross_ref
// lists the possible targets, or matches the wanted text against them and works out what the field
// will show while the document is still untouched. It then deletes the selection, finds the target
// again and has ref_bookmark supply a bookmark around it, unless the target is a bookmark already.
// That order matters: the edits move text, so positions taken before them can't be used after
// them, and the field's own position is corrected for any markers just put in.
constexpr std::string_view REF_PREFIX = "_Ref";
// The length in bytes of an object's anchor in the paragraph text. Offsets are byte offsets, so
// putting in a marker moves the text after it by this much.
constexpr uint64_t ANCHOR_BYTES = 3;

// A decimal number: an optional "+", then digits, within 64 bits.
std::optional<uint64_t> ref_number(std::string_view text) {
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const auto digit = static_cast<uint64_t>(c - '0');
    // Tests before multiplying, so the next line can't overflow. With 1844674407370955161 read so
    // far, a digit 5 gives exactly UINT64_MAX and passes, while a 6 is refused.
    if (value > (UINT64_MAX - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

// Takes one more than the largest number in use, so gaps left by deleted bookmarks are not filled.
// Names whose tail is not a number are passed over. With "_Ref000000007" and "_Ref12" present the
// result is "_Ref000000013"; nine digits are the least width, not a limit.
std::string next_ref_name(const doc::Document& d) {
  std::optional<uint64_t> largest;
  for (const auto& [name, pos] : d.bookmarks()) {
    if (!name.starts_with(REF_PREFIX)) continue;
    if (const auto n = ref_number(std::string_view(name).substr(REF_PREFIX.size()))) {
      largest = std::max(largest.value_or(0), *n);
    }
  }
  const uint64_t next = !largest ? 1 : *largest == UINT64_MAX ? UINT64_MAX : *largest + 1;
  return fmt::format("_Ref{:09}", next);
}

// The caption paragraphs of the body whose text begins with the label.
std::vector<Target> captions(const doc::Document& d, std::string_view label) {
  std::vector<Target> out;
  for (const doc::Path& path : d.para_paths(doc::StoryRef::body())) {
    const doc::Paragraph* para = d.para(doc::StoryRef::body(), path);
    if (!para || !para->props->style || *para->props->style != "Caption") continue;
    std::string text = para->plain_text();
    if (text.starts_with(label)) out.emplace_back(std::move(text), doc::Pos{doc::StoryRef::body(), path, 0});
  }
  return out;
}

// A heading is a paragraph whose resolved formatting has an outline level, whatever its style is
// called. The text is trimmed for matching and display, but the position stays at offset 0 of the
// paragraph. Blank headings are left out.
std::vector<Target> headings(const doc::Document& d) {
  std::vector<Target> out;
  // Paragraphs of equal formatting share one record: its level is worked
  // out once for a run of them.
  const doc::ParaProps* last_props = nullptr;
  bool last_level = false;
  for (const doc::Path& path : d.para_paths(doc::StoryRef::body())) {
    const doc::Paragraph* para = d.para(doc::StoryRef::body(), path);
    if (!para) continue;
    if (&*para->props != last_props) {
      last_props = &*para->props;
      last_level = d.styles->resolve_para_in(*para->props, nullptr).outline_level.has_value();
    }
    if (!last_level) continue;
    const std::string text = para->plain_text();
    const std::string_view trimmed = unicode::trim(text);
    if (!trimmed.empty()) out.emplace_back(std::string(trimmed), doc::Pos{doc::StoryRef::body(), path, 0});
  }
  return out;
}

// Matches by prefix and takes the first hit in list order, so "Figure 1" finds "Figure 1: Layout"
// and an empty text finds the first target. The result points into `targets`, which must outlive
// it.
const Target* find_target(const std::vector<Target>& targets, std::string_view wanted) {
  for (const Target& target : targets) {
    if (target.first.starts_with(wanted)) return &target;
  }
  return nullptr;
}

CmdError no_target(std::string_view to, std::string_view wanted) {
  return CmdError::bad_params(fmt::format("no {} `{}`", to, wanted));
}

}  // namespace

std::vector<Target> ref_targets(const doc::Document& d, std::string_view kind) {
  if (kind == "bookmark") return d.bookmarks();
  if (kind == "figure") return captions(d, "Figure");
  if (kind == "table") return captions(d, "Table");
  if (kind == "equation") return captions(d, "Equation");
  return headings(d);
}

CmdResult<RefBookmark> ref_bookmark(doc::Document& d, const doc::Pos& target, bool number) {
  const doc::Paragraph* para = d.para(target.story, target.path);
  if (!para) return std::unexpected(CmdError::bad_params("cross-reference target is gone"));
  const std::string& text = para->text;
  const size_t colon = text.find(':');
  // The offset where the bookmark ends. For "Figure 3: Map" a number reference gets 8, just before
  // the colon; without a colon the whole text is covered.
  const uint64_t cut = number && colon != std::string::npos ? colon : text.size();

  // Reuse is considered just when the paragraph opens with an object, since a reference bookmark
  // starts at offset 0. The first object then belongs to that first anchor.
  if (text.size() >= ANCHOR_BYTES && text.starts_with(doc::OBJECT_ANCHOR) && !para->objects.empty()) {
    const auto* start = para->objects[0].as<doc::obj::BookmarkStart>();
    if (start && start->name.starts_with(REF_PREFIX)) {
      const std::vector<uint64_t> anchors = para->object_offsets();
      for (size_t k = 0; k < anchors.size() && k < para->objects.size(); ++k) {
        const auto* end = para->objects[k].as<doc::obj::BookmarkEnd>();
        if (!end || end->name != start->name) continue;
        const uint64_t after = anchors[k] + ANCHOR_BYTES;
        // The end marker must stand exactly where a new one would, so a bookmark around the number
        // is not reused for the full text. In "Figure 3: Map" with markers, the anchors are at 0
        // and 11, and the byte after the second, 14, is the colon.
        const bool fits = number ? after < text.size() && text[after] == ':' : after == text.size();
        if (fits) return RefBookmark{start->name, std::nullopt};
      }
    }
  }

  std::string name = next_ref_name(d);
  doc::Pos at = target;
  at.off = cut;
  auto end = d.insert_object(at, doc::obj::BookmarkEnd{name}, doc::CharProps{});
  if (!end) return std::unexpected(CmdError::from(end.error()));
  // The end marker went in first because a start marker at 0 would have pushed `cut` three bytes
  // along.
  at.off = 0;
  auto start = d.insert_object(at, doc::obj::BookmarkStart{name}, doc::CharProps{});
  if (!start) return std::unexpected(CmdError::from(start.error()));
  return RefBookmark{std::move(name), cut};
}

uint32_t page_of(Session& session, const doc::Pos& pos) {
  const std::shared_ptr<const PageLayout> laid = session.layout();
  if (!laid) return 1;
  const auto place = laid->caret_on(pos, 0);
  if (!place || place->page >= laid->page_count()) return 1;
  if (const layout::page::DocLayout* pages = laid->doc_layout()) {
    // The number the layout gives the page, which need not be its index plus one.
    return place->page < pages->pages.size() ? pages->pages[place->page].number : 1;
  }
  // A layout without pages of its own counts them from 1.
  return static_cast<uint32_t>(std::min<uint64_t>(place->page + 1, UINT32_MAX));
}

CmdResult<json::Value> cross_ref(Session& session, const json::Value& params) {
  const std::string to(p::str(params, "to").value_or("heading"));
  const std::optional<std::string_view> wanted_view = p::str(params, "target");
  const std::string show(p::str(params, "show").value_or("text"));
  if (!wanted_view) {
    // Listing the targets edits nothing, so the command is reported as leaving the session
    // unchanged.
    session.unchanged = true;
    std::vector<json::Value> texts;
    for (auto& [text, pos] : ref_targets(session.doc, to)) texts.emplace_back(std::move(text));
    return json::Value(std::move(texts));
  }
  const std::string wanted(*wanted_view);

  const std::vector<Target> targets = ref_targets(session.doc, to);
  const Target* found = find_target(targets, wanted);
  if (!found) return std::unexpected(no_target(to, wanted));
  // Read before the selection is deleted, while the target's position still fits the document.
  const uint32_t page = page_of(session, found->second);
  std::string shown;
  if (show == "page") {
    shown = std::to_string(page);
  } else if (show == "number") {
    const std::string_view text = found->first;
    shown = std::string(unicode::trim(text.substr(0, text.find(':'))));
  } else if (show == "aboveBelow") {
    // Compares document positions, not pages: a target before the selection's focus is "above",
    // even on the same page.
    shown = found->second < session.sel.focus ? "above" : "below";
  } else if (to == "bookmark") {
    shown = references::bookmark_text(session.doc, found->first).value_or("");
  } else {
    shown = found->first;
  }
  const std::string bookmark_name = found->first;

  const doc::CharProps typing = inserted_props(session);
  auto removed = delete_for_insert(session);
  if (!removed) return std::unexpected(std::move(removed).error());
  doc::Pos at = *removed;

  std::string name;
  if (to == "bookmark") {
    name = bookmark_name;
  } else {
    // The deletion may have moved the target or removed it, so the earlier positions are dropped
    // and the search is run again. The text to show is kept from the first search.
    const std::vector<Target> again = ref_targets(session.doc, to);
    const Target* target = find_target(again, wanted);
    if (!target) return std::unexpected(no_target(to, wanted));
    if (!session.doc.para(target->second.story, target->second.path)) {
      return std::unexpected(CmdError::bad_params("cross-reference target is gone"));
    }
    const doc::Pos target_pos = target->second;
    auto made = ref_bookmark(session.doc, target_pos, show == "number");
    if (!made) return std::unexpected(std::move(made).error());
    name = std::move(made->name);
    // The new markers moved the text after them in the target paragraph.
    if (made->cut && at.story == target_pos.story && at.path == target_pos.path && at.off != 0) {
      // An insertion point before the cut passes the start marker alone; one at or after it passes
      // both. With the cut at 8, offset 5 becomes 8 and offset 10 becomes 16. Offset 0 is left
      // alone, which puts the field in front of the bookmark.
      at.off += at.off < *made->cut ? ANCHOR_BYTES : 2 * ANCHOR_BYTES;
    }
  }

  const std::string instr = fmt::format("{} {} \\h", show == "page" ? "PAGEREF" : "REF", name);
  auto after = session.doc.insert_object(at, doc::obj::Field{instr, shown, false, false}, typing);
  if (!after) return std::unexpected(CmdError::from(after.error()));
  session.sel = Selection::caret(*after);
  session.goal_x.reset();
  return json::Value::object({{"inserted", json::Value(shown)}});
}

}  // namespace brivel::engine::cmd::citations
