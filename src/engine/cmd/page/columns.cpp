// Text columns of sections, and page, column, line and section breaks.

#include "engine/cmd/page/handlers.h"

#include "base/try.h"
#include "doc/block/block.h"
#include "doc/document/document.h"
#include "engine/cmd/positions.h"
#include "engine/cmd/sections.h"
#include "engine/cmd/text_edit.h"
#include "engine/p.h"
#include "engine/session.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <fmt/format.h>
#include <vector>

namespace brivel::engine::cmd::page {
namespace {

constexpr uint64_t MAX_COLUMNS = 12;
constexpr float DEFAULT_SPACE = 36;
constexpr float MAX_SPACE = 300;
// A quarter inch.
constexpr float MIN_COLUMN_WIDTH = 18;
// How far explicit columns may overrun the text width, points.
constexpr float WIDTH_SLACK = 1;

constexpr std::string_view WIDTHS_FORM = "widths: [[width, space after], …] in points, 1–12 columns";

CmdError bad(std::string message) { return CmdError::bad_params(std::move(message)); }

// A number of a list, when it is finite as a 32-bit float.
std::optional<float> finite_f32(const json::Value* v) {
  if (!v) return std::nullopt;
  const std::optional<double> d = v->as_f64();
  if (!d) return std::nullopt;
  const float f = static_cast<float>(*d);
  return std::isfinite(f) ? std::optional<float>(f) : std::nullopt;
}

// Explicit columns from a "widths" list, checked in full before any use.
[[nodiscard]] CmdResult<doc::Columns> explicit_columns(const json::Value& list, float space, float text_width) {
  const json::Array* entries = list.as_array();
  if (!entries || entries->empty() || entries->size() > MAX_COLUMNS) return std::unexpected(bad(std::string(WIDTHS_FORM)));
  std::vector<std::pair<float, float>> widths;
  for (size_t k = 0; k < entries->size(); ++k) {
    const json::Value& entry = (*entries)[k];
    const std::optional<float> width = entry.is_array() ? finite_f32(entry.at(0)) : std::nullopt;
    if (!width) return std::unexpected(bad(std::string(WIDTHS_FORM)));
    // Nothing follows the last column.
    const float after = k + 1 == entries->size() ? 0 : finite_f32(entry.at(1)).value_or(0);
    if (!(*width >= MIN_COLUMN_WIDTH) || !(after >= 0 && after <= MAX_SPACE)) {
      return std::unexpected(bad("each column must be at least 0.25\" wide, with 0–300 pt after it"));
    }
    widths.emplace_back(*width, after);
  }
  float total = 0;
  for (const auto& [width, after] : widths) total += width + after;
  if (total > text_width + WIDTH_SLACK) {
    return std::unexpected(bad(fmt::format("the columns ({:.0f} pt) are wider than the text ({:.0f} pt)",
                                           static_cast<double>(total), static_cast<double>(text_width))));
  }
  doc::Columns out;
  out.space = space;
  if (widths.size() > 1) {
    out.count = static_cast<uint32_t>(widths.size());
    out.space = widths.front().second;
    out.widths = std::move(widths);
  }
  return out;
}

enum class Apply { Section, Document, Forward };

// A section break at the caret: the paragraph before it closes a section
// with the caret section's settings, and the section after it begins with
// `start`.
[[nodiscard]] CmdResult<json::Value> section_break(Session& session, doc::SectionStart start) {
  constexpr std::string_view NOT_HERE = "section breaks go in the main text";
  const doc::Pos& focus = session.sel.focus;
  if (!focus.story.is_body() || focus.path.size() > 3) return std::unexpected(CmdError::failed(std::string(NOT_HERE)));
  doc::Pos at = TRY(delete_for_insert(session));
  if (at.path.empty()) at.path = doc::Path::top(0);
  // Deleting a selection that began in a table leaves the caret there.
  if (!at.story.is_body() || at.path.size() != 1) return std::unexpected(CmdError::failed(std::string(NOT_HERE)));
  const doc::SectionProps props = sect(session);
  doc::Document& d = session.doc;
  auto tail = d.split_paragraph(at);
  if (!tail) return std::unexpected(CmdError::from(tail.error()));
  auto head = d.para_mut(doc::StoryRef::body(), at.path);
  if (!head) return std::unexpected(CmdError::from(head.error()));
  (*head)->section = props;
  doc::SectionProps after = props;
  after.start = start;
  // The new start is made untracked: the section's recorded earlier
  // states, which rejecting a tracked change of its setup brings back,
  // start the same way.
  for (doc::SectionProps* earlier = &after; earlier->fmt_change; earlier = &*earlier->fmt_change->old) {
    earlier->fmt_change->old->start = start;
  }
  const size_t tail_block = tail->path.empty() ? 0 : tail->path[0];
  // The tail is the body's last paragraph when the caret was in the last
  // section; section_mut then gives the last section's properties.
  d.section_mut(tail_block) = std::move(after);
  session.sel = Selection::caret(doc::Pos{doc::StoryRef::body(), tail->path, 0});
  return sel_result(session);
}

}  // namespace

CmdResult<json::Value> columns(Session& session, const json::Value& params) {
  const std::optional<std::string_view> preset = p::str(params, "preset");
  const std::optional<float> given_space = p::f32(params, "space");
  const float space = given_space ? std::clamp(*given_space, 0.0f, MAX_SPACE) : DEFAULT_SPACE;
  const bool separator = p::boolean(params, "separator").value_or(false);
  const float tw = text_width(sect(session));

  doc::Columns cols;
  const json::Value* widths = p::get(params, "widths");
  if (widths && !widths->is_null()) {
    cols = TRY(explicit_columns(*widths, space, tw));
  } else {
    const bool sided = preset == "left" || preset == "right";
    const uint64_t count = count_param(params, "count").value_or(sided ? 2 : 1);
    if (count < 1 || count > MAX_COLUMNS) return std::unexpected(bad("columns must be 1–12"));
    cols.count = static_cast<uint32_t>(count);
    cols.space = space;
    if (sided) {
      const float t = tw - space;
      const float narrow = t / 3;
      const float wide = 2 * t / 3;
      // Stored as computed, whatever the count: the layout uses them only
      // when there are as many as columns.
      if (preset == "left") {
        cols.widths = {{narrow, space}, {wide, 0}};
      } else {
        cols.widths = {{wide, space}, {narrow, 0}};
      }
    }
  }
  cols.separator = separator;

  Apply apply = Apply::Section;
  if (const auto name = p::str(params, "apply")) {
    if (*name == "document") {
      apply = Apply::Document;
    } else if (*name == "forward") {
      apply = Apply::Forward;
    } else if (*name != "section") {
      return std::unexpected(bad("unknown apply `" + std::string(*name) + "` (section, document or forward)"));
    }
  }
  const auto store = [&](doc::SectionProps& s) { s.columns = cols; };
  switch (apply) {
    case Apply::Section:
      return with_sect(session, store);
    case Apply::Document: {
      doc::Document& d = session.doc;
      std::vector<size_t> ends;
      for (const auto& [end, props] : d.sections()) ends.push_back(end);
      for (size_t i = 0; i + 1 < ends.size(); ++i) store(d.section_mut(ends[i]));
      store(d.last_section);
      return sect_json(session);
    }
    case Apply::Forward: {
      session.sel = Selection::caret(session.sel.ordered().first);
      TRY(section_break(session, doc::SectionStart::Continuous));
      return with_sect(session, store);
    }
  }
  return sect_json(session);
}

CmdResult<json::Value> breaks(Session& session, const json::Value& params) {
  const std::string_view kind = p::str(params, "kind").value_or("page");
  std::string_view text_command;
  if (kind == "page") {
    text_command = "text.pageBreak";
  } else if (kind == "column") {
    text_command = "text.columnBreak";
  } else if (kind == "textWrapping") {
    text_command = "text.lineBreak";
  }
  if (!text_command.empty()) {
    // The text command's own handler, not Session::run: the break belongs
    // to this command's undo step.
    const CommandSpec* spec = session.registry ? session.registry->get(text_command) : nullptr;
    if (!spec || !spec->handler) return sel_result(session);
    return spec->handler(session, params);
  }
  constexpr std::array<std::pair<std::string_view, doc::SectionStart>, 4> KINDS = {{
      {"nextPage", doc::SectionStart::NextPage},
      {"continuous", doc::SectionStart::Continuous},
      {"evenPage", doc::SectionStart::EvenPage},
      {"oddPage", doc::SectionStart::OddPage},
  }};
  for (const auto& [name, start] : KINDS) {
    if (name != kind) continue;
    TRY(refuse_untracked(session, "inserting a section break"));
    return section_break(session, start);
  }
  return std::unexpected(bad("unknown break `" + std::string(kind) + "`"));
}

}  // namespace brivel::engine::cmd::page
