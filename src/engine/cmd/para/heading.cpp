// Heading levels: which paragraphs are headings, the built-in heading
// styles, giving a paragraph a heading level, and promoting and demoting
// the selected paragraphs one outline step.

#include "engine/cmd/para/para.h"
#include "engine/cmd/seen.h"

#include "doc/document/document.h"
#include "engine/cmd/outline/outline.h"
#include "engine/cmd/para/handlers.h"
#include "engine/cmd/positions.h"
#include "engine/session.h"

#include <algorithm>
#include <optional>
#include <set>

namespace brivel::engine::cmd::para {
namespace {

// A list item of its own (a num above 0).
bool is_list_item(const doc::ParaProps& props) { return props.numbering && props.numbering->num != 0; }

[[nodiscard]] CmdResult<void> restyle_heading(Session& session, doc::StoryRef story, const doc::Path& path,
                                              uint8_t level) {
  std::string id = ensure_heading_style(session, level);
  auto para = session.doc.para_mut(story, path);
  if (!para) return std::unexpected(CmdError::from(para.error()));
  (*para)->props.make_mut().style = std::move(id);
  (*para)->props.make_mut().outline_level.reset();
  (*para)->rev = doc::para::next_rev();
  return {};
}

// The heading level of the last heading before the paragraph at `path` in
// its story's reading order (table cells included); 1 when there is none.
uint8_t level_above(const Session& session, doc::StoryRef story, const doc::Path& path) {
  std::optional<doc::Path> at = seen_prev_para(session.doc, story, path);
  while (at) {
    // Paragraphs joined to the one before by deleted marks show its
    // properties, not their own.
    const doc::Paragraph* para = session.doc.para(story, *at);
    if (para && starts_seen(session.doc, story, *at)) {
      if (const std::optional<uint8_t> level = heading_level(session.doc, para->props)) return *level;
    }
    at = seen_prev_para(session.doc, story, *at);
  }
  return 1;
}

// In Outline view: the hidden sub-headings of the collapsed headings in the
// selection, with their levels, each once in the order found.
std::vector<std::pair<size_t, uint8_t>> hidden_sub_headings(Session& session) {
  std::vector<std::pair<size_t, uint8_t>> noted;
  if (session.view.mode != ViewMode::Outline || session.view.outline.collapsed.empty()) return noted;
  const auto blocks = outline::selected_blocks(session);
  if (!blocks) return noted;
  const auto [first, last] = *blocks;
  const std::vector<uint8_t> lv = outline::levels(session);
  const layout::outline::HiddenBlocks hid = outline::hidden_blocks(session, lv);
  std::set<size_t> seen;
  for (const auto& [h, hash] : session.view.outline.collapsed) {
    if (h < first || h > last || h >= lv.size() || lv[h] > 9) continue;
    for (size_t j = h + 1; j < lv.size() && lv[j] > lv[h]; ++j) {
      if (lv[j] <= 9 && hid[j] && seen.insert(j).second) noted.emplace_back(j, lv[j]);
    }
  }
  return noted;
}

}  // namespace

std::optional<uint8_t> heading_level(const doc::Document& document, const doc::ParaProps& props) {
  const std::optional<uint8_t> level = document.styles->resolve_para_in(props, nullptr).outline_level;
  if (level && *level < 9) return static_cast<uint8_t>(*level + 1);
  return std::nullopt;
}

std::string ensure_heading_style(Session& session, uint8_t level) {
  std::string id = "Heading" + std::to_string(level);
  if (session.doc.styles->get(id)) return id;
  const doc::StyleSheet builtin = doc::StyleSheet::builtin();
  for (const std::string& wanted : {id, id + "Char"}) {
    if (session.doc.styles->get(wanted)) continue;
    if (const doc::Style* style = builtin.get(wanted)) session.doc.styles.make_mut().upsert(*style);
  }
  session.dirty = true;
  return id;
}

CmdResult<void> set_heading(Session& session, doc::StoryRef story, const doc::Path& path,
                            std::optional<uint8_t> level) {
  std::optional<std::string> style;
  if (level) style = ensure_heading_style(session, std::clamp<uint8_t>(*level, 1, 9));
  auto para = session.doc.para_mut(story, path);
  if (!para) return std::unexpected(CmdError::from(para.error()));
  (*para)->props.make_mut().style = std::move(style);
  (*para)->props.make_mut().outline_level.reset();
  (*para)->rev = doc::para::next_rev();
  return {};
}

CmdResult<json::Value> outline_step(Session& session, Step step) {
  const bool promoting = step == Step::Promote;
  const std::vector<std::pair<size_t, uint8_t>> noted = hidden_sub_headings(session);
  const auto [start, end] = seen_selection(session);
  const std::vector<doc::Path> paths = session.doc.paths_between(start, end);
  const uint8_t above = promoting ? level_above(session, start.story, start.path) : 1;

  bool changed = false;
  // The paragraph the reader sees last stepped, if it was.
  std::optional<doc::Path> stepped;
  for (const doc::Path& path : paths) {
    const doc::Paragraph* para = session.doc.para(start.story, path);
    if (!para || in_unseen_table(session.doc, start.story, path)) continue;
    // Paragraphs joined to the one before by deleted breaks read as part
    // of it: the level is that paragraph's, stepped once, and they follow
    // it.
    if (!starts_seen(session.doc, start.story, path)) {
      if (!stepped) continue;
      const doc::ParaPropsRef seen = session.doc.para(start.story, *stepped)->props;
      auto target = session.doc.para_mut(start.story, path);
      if (!target) return std::unexpected(CmdError::from(target.error()));
      doc::ParaProps& props = (*target)->props.make_mut();
      props.style = seen->style;
      props.outline_level = seen->outline_level;
      props.numbering = seen->numbering;
      (*target)->rev = doc::para::next_rev();
      continue;
    }
    stepped.reset();
    if (is_list_item(para->props)) {
      const uint8_t level = para->props->numbering->level;
      const uint8_t next = promoting ? (level > 0 ? level - 1 : 0) : std::min<uint8_t>(level + 1, 8);
      if (next == level) continue;
      auto target = session.doc.para_mut(start.story, path);
      if (!target) return std::unexpected(CmdError::from(target.error()));
      (*target)->props.make_mut().numbering->level = next;
      (*target)->rev = doc::para::next_rev();
      changed = true;
      stepped = path;
      continue;
    }
    std::optional<uint8_t> next;
    if (const std::optional<uint8_t> level = heading_level(session.doc, para->props)) {
      if (promoting && *level > 1) next = *level - 1;
      if (!promoting && *level < 9) next = *level + 1;
    } else if (promoting) {
      next = above;
    }
    if (!next) continue;
    if (auto done = restyle_heading(session, start.story, path, *next); !done) return std::unexpected(done.error());
    changed = true;
    stepped = path;
  }
  if (!changed) return std::unexpected(CmdError::failed(promoting ? "nothing to promote" : "nothing to demote"));

  // Collapsed content keeps its shape under its heading.
  for (const auto& [j, level] : noted) {
    const uint8_t next = promoting ? std::max<uint8_t>(level - 1, 1) : std::min<uint8_t>(level + 1, 9);
    if (next == level) continue;
    if (auto done = set_heading(session, doc::StoryRef::body(), doc::Path::top(static_cast<uint32_t>(j)), next); !done) {
      return std::unexpected(done.error());
    }
  }
  return sel_result(session);
}

CmdResult<json::Value> promote(Session& session, const json::Value&) { return outline_step(session, Step::Promote); }

CmdResult<json::Value> demote(Session& session, const json::Value&) { return outline_step(session, Step::Demote); }

}  // namespace brivel::engine::cmd::para
