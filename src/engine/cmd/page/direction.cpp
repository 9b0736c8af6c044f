// layout.textDirection: the text turned by 90 or 270 degrees, or back to
// horizontal, wherever the caret is: the selected cells of a table, a text
// box, else every section the selection touches. Without a value the next
// direction after the one at the caret.

#include "base/try.h"
#include "doc/block/block.h"
#include "doc/document/document.h"
#include "doc/table/table.h"
#include "engine/cmd/objects/objects.h"
#include "engine/cmd/page/handlers.h"
#include "engine/cmd/sections.h"
#include "engine/p.h"
#include "engine/session.h"
#include "json/codec.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <string_view>
#include <utility>

namespace brivel::engine::cmd::page {
namespace {

// The names each direction answers to.
constexpr std::array<std::pair<std::string_view, doc::TextDirection>, 11> NAMES = {{
    {"horizontal", doc::TextDirection::Horizontal},
    {"lrTb", doc::TextDirection::Horizontal},
    {"horz", doc::TextDirection::Horizontal},
    {"down", doc::TextDirection::Down},
    {"tbRl", doc::TextDirection::Down},
    {"vert", doc::TextDirection::Down},
    {"rotate90", doc::TextDirection::Down},
    {"up", doc::TextDirection::Up},
    {"btLr", doc::TextDirection::Up},
    {"vert270", doc::TextDirection::Up},
    {"rotate270", doc::TextDirection::Up},
}};

// A caret path of four entries or more stands in a table cell.
constexpr size_t CELL_PATH = 4;

doc::TextDirection next_of(doc::TextDirection d) {
  switch (d) {
    case doc::TextDirection::Horizontal: return doc::TextDirection::Down;
    case doc::TextDirection::Down: return doc::TextDirection::Up;
    case doc::TextDirection::Up: return doc::TextDirection::Horizontal;
  }
  return doc::TextDirection::Horizontal;
}

doc::TextDirection of_vert(doc::TextVert v) {
  switch (v) {
    case doc::TextVert::Vert: return doc::TextDirection::Down;
    case doc::TextVert::Vert270: return doc::TextDirection::Up;
    // Stacked letters stay upright: that reads as horizontal.
    case doc::TextVert::Horz:
    case doc::TextVert::Stacked: return doc::TextDirection::Horizontal;
  }
  return doc::TextDirection::Horizontal;
}

doc::TextVert vert_of(doc::TextDirection d) {
  switch (d) {
    case doc::TextDirection::Down: return doc::TextVert::Vert;
    case doc::TextDirection::Up: return doc::TextVert::Vert270;
    case doc::TextDirection::Horizontal: return doc::TextVert::Horz;
  }
  return doc::TextVert::Horz;
}

std::string_view table_name(doc::TextDirection d) {
  switch (d) {
    case doc::TextDirection::Down: return "tbRl";
    case doc::TextDirection::Up: return "btLr";
    case doc::TextDirection::Horizontal: return "lrTb";
  }
  return "lrTb";
}

bool in_cell(const Session& session) { return session.sel.focus.path.size() >= CELL_PATH; }

}  // namespace

doc::TextDirection text_direction_at(const Session& session) {
  const doc::Pos& focus = session.sel.focus;
  if (in_cell(session)) {
    const std::optional<doc::Path::CellOf> at = focus.path.cell();
    const doc::Table* table = at ? session.doc.table(focus.story, at->table) : nullptr;
    if (!table || at->row >= table->rows.size() || at->cell >= table->rows[at->row].cells.size()) {
      return doc::TextDirection::Horizontal;
    }
    return table->rows[at->row].cells[at->cell].props.text_direction;
  }
  if (const auto box = objects::text_box_target(session)) {
    const auto part = session.doc.parts.find(box->second);
    return part == session.doc.parts.end() ? doc::TextDirection::Horizontal : of_vert(part->second.body.vert);
  }
  return sect(session).text_direction;
}

CmdResult<json::Value> text_direction(Session& session, const json::Value& params) {
  doc::TextDirection chosen = next_of(text_direction_at(session));
  if (const auto name = p::str(params, "value")) {
    const auto found =
        std::find_if(NAMES.begin(), NAMES.end(), [&](const auto& entry) { return entry.first == *name; });
    if (found == NAMES.end()) {
      return std::unexpected(CmdError::bad_params(fmt::format("unknown text direction `{}`", *name)));
    }
    chosen = found->second;
  }

  if (in_cell(session)) {
    // The table module turns the selected cells; it is reached through the
    // command table, as the user would reach it.
    const CommandSpec* spec = session.registry ? session.registry->get("table.textDirection") : nullptr;
    if (!spec) return std::unexpected(CmdError::unknown_command("table.textDirection"));
    return spec->handler(session, json::Value::object({{"value", json::Value(table_name(chosen))}}));
  }

  if (objects::text_box_target(session)) {
    // The box's own text settings; its size and outline stay with the shape.
    return objects::set_text_body(session, [chosen](doc::TextBody& body) { body.vert = vert_of(chosen); });
  }

  return with_sect(session, [chosen](doc::SectionProps& section) { section.text_direction = chosen; });
}

}  // namespace brivel::engine::cmd::page
