// The table style commands: new, modify and delete, with the regions that
// describe a style's fills, character formatting and borders.

#include "engine/cmd/table/table_style.h"

#include "doc/block/block.h"
#include "doc/document/document.h"
#include "engine/cmd/table/table.h"
#include "engine/p.h"
#include "engine/session.h"
#include "base/ascii.h"
#include "base/try.h"
#include "json/codec.h"
#include "unicode/unicode.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <fmt/format.h>
#include <utility>

namespace brivel::engine::cmd::table_style {
namespace {

// Three commands create, change and delete the table styles of the document's style sheet. New and
// modify fill in a doc::Style of their own, let edit translate the region parameters into its
// fields, and put it into the sheet only after edit has succeeded; apply then names the style in
// the table around the caret. Delete works on the sheet directly: it folds the style into its
// direct dependents, unlinks and erases it, and then walks the body and the document's parts to
// rename the style in tables. User text becomes a style id through table_style_id, which accepts
// table styles only.
constexpr std::string_view STYLES = "Table Design › Table Styles";
constexpr std::string_view GRID = "TableGrid";
// Tables nested deeper below a story's own tables are not looked at.
constexpr uint32_t MAX_DEPTH = 32;

[[nodiscard]] CmdResult<json::Value> new_style(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> modify_style(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> delete_command(Session& session, const json::Value& params);

// The handlers are declared ahead of this table because its rows point to them, while their
// definitions need the helpers further down.
const std::array<CommandSpec, 3> SPECS = {{
    {"table.newStyle", "New Table Style", STYLES, "",
     R"~({"name": string, "basedOn"?: string, "wholeTable"?: Region, "headerRow"?: Region, "lastRow"?: Region (total row), "firstColumn"?: Region, "lastColumn"?: Region, "bandedRows"?: Region, "bandedColumns"?: Region, "bandSize"?: n (rows per band), "para"?: ParaProps, "apply"?: bool} where Region = {"borders"?: bool | null (true: single lines, false: none, null: inherit), "borderColor"?: "RRGGBB", "borderWidth"?: pt, "fill"?: "RRGGBB" | null, "bold"?: bool, "italic"?: bool, "color"?: "RRGGBB" | null, "size"?: pt, "font"?: string})~",
     always, new_style, true, outside(Untracked::Definitions)},
    {"table.modifyStyle", "Modify Table Style", STYLES, "",
     R"~({"style"?: string (default: the current table's), "name"?: string, "basedOn"?: string, "wholeTable"?: Region, "headerRow"?: Region, "lastRow"?: Region (total row), "firstColumn"?: Region, "lastColumn"?: Region, "bandedRows"?: Region, "bandedColumns"?: Region, "bandSize"?: n (rows per band), "para"?: ParaProps, "apply"?: bool} where Region = {"borders"?: bool | null (true: single lines, false: none, null: inherit), "borderColor"?: "RRGGBB", "borderWidth"?: pt, "fill"?: "RRGGBB" | null, "bold"?: bool, "italic"?: bool, "color"?: "RRGGBB" | null, "size"?: pt, "font"?: string})~",
     always, modify_style, true, outside(Untracked::Definitions)},
    {"table.deleteStyle", "Delete Table Style", STYLES, "", R"~({"style"?: string (default: the current table's)})~",
     always, delete_command, true, outside(Untracked::Definitions)},
}};

// The table around the caret: the focus path without its last (row, cell,
// block) triple; nothing outside a table.
std::optional<doc::Path> current_table(const Session& session) {
  // The path ends in (row, cell, block) below the table's own path, so fewer than four entries
  // can't lie in a table. For a caret in a nested table this gives the innermost one.
  const doc::Path& path = session.sel.focus.path;
  if (path.size() < 4) return std::nullopt;
  auto cell = path.cell();
  if (!cell) return std::nullopt;
  return cell->table;
}

// Which style a modify or delete works on: "style" resolved, else the
// current table's style as it is named.
[[nodiscard]] CmdResult<std::string> target(const Session& session, const json::Value& params) {
  // A given name that matches nothing is an error and does not fall back to the current table, so
  // a misspelt name can't change or delete another style.
  if (auto text = p::str(params, "style")) {
    if (auto id = table_style_id(session, *text)) return *id;
    return std::unexpected(CmdError::bad_params(fmt::format("no table style `{}`", *text)));
  }
  if (auto path = current_table(session)) {
    const doc::Table* t = session.doc.table(session.sel.focus.story, *path);
    // The id is passed on as the table holds it, without a look in the sheet. It may name a style
    // that is gone or of another kind, so callers must check it.
    if (t && t->props.style) return *t->props.style;
  }
  return std::unexpected(CmdError::not_available("the cursor isn't in a table with a style"));
}

// A colour key of a region: null removes, a colour sets, anything else is
// refused.
[[nodiscard]] CmdResult<std::optional<doc::Rgb>> colour(const json::Value& value, std::string_view key) {
  // The two layers differ: an error means a bad value, an empty optional means the colour is to be
  // removed. A missing key never gets here, because callers ask only for keys that are present.
  if (value.is_null()) return std::optional<doc::Rgb>();
  if (const std::string* text = value.as_string()) {
    if (auto rgb = doc::Rgb::parse(*text)) return std::optional<doc::Rgb>(*rgb);
    return std::unexpected(CmdError::bad_params(fmt::format("`{}`: bad colour `{}`", key, *text)));
  }
  return std::unexpected(CmdError::bad_params(fmt::format("`{}` is \"RRGGBB\" or null", key)));
}

doc::Borders six(const doc::Border& line) { return doc::Borders{line, line, line, line, line, line}; }

// One region: its fill, character formatting and border set.
// `key` is the region's parameter, which messages name its keys under.
[[nodiscard]] CmdResult<void> region(const json::Value& value, std::string_view key, std::optional<doc::Rgb>& fill,
                                     doc::CharProps& chr, std::optional<doc::Borders>& borders) {
  // The fields are written one by one as the keys are read, so an error in a later key leaves the
  // earlier ones changed. Callers must therefore pass fields of a copy they can drop.
  if (!value.is_object()) return std::unexpected(CmdError::bad_params(fmt::format("`{}`: a region is an object", key)));
  // An absent key leaves the field as it was, which is what lets a modify change one property of a
  // region and keep the rest.
  if (const json::Value* v = value.get("fill")) fill = TRY(colour(*v, p::key_path(key, "fill")));
  if (const json::Value* v = value.get("color")) {
    const std::optional<doc::Rgb> rgb = TRY(colour(*v, p::key_path(key, "color")));
    if (rgb) {
      chr.color = doc::TextColor::of(*rgb);
    } else {
      chr.color.reset();
    }
  }
  if (auto bold = p::boolean(value, "bold")) {
    // The bold and bold_cs fields are set together so that they can't disagree after an edit;
    // italic and size below follow the same rule.
    chr.bold = *bold;
    chr.bold_cs = *bold;
  }
  if (auto italic = p::boolean(value, "italic")) {
    chr.italic = *italic;
    chr.italic_cs = *italic;
  }
  if (auto size = p::f32(value, "size")) {
    // Sizes outside the range are pulled in, not refused: 0 becomes 1 pt and 2000 becomes 1638 pt.
    const float points = std::clamp(*size, 1.0f, 1638.0f);
    chr.size = points;
    chr.size_cs = points;
  }
  if (auto font = p::str(value, "font")) {
    // A blank name changes nothing, so a font that is already set stays.
    const std::string_view name = unicode::trim(*font);
    if (!name.empty()) chr.font = std::string(name);
  }
  // Null and false differ: null empties the optional, so the region has no border set of its own,
  // while false stores six default borders as an explicit set. The width and colour keys are read
  // only when borders is true; without it they have no effect.
  if (const json::Value* v = value.get("borders")) {
    if (v->is_null()) {
      borders.reset();
    } else if (!v->is_bool()) {
      return std::unexpected(CmdError::bad_params(fmt::format("`{}` is true, false or null", p::key_path(key, "borders"))));
    } else if (!v->bool_value()) {
      borders = six(doc::Border{});
    } else {
      // With no width given the line is 0.5 pt; 0.1 is raised to 0.25 and 10 is cut to 6.
      const float width = std::clamp(p::f32(value, "borderWidth").value_or(0.5f), 0.25f, 6.0f);
      std::optional<doc::Rgb> line_colour;
      // A null borderColor gives the same result as leaving it out: a line without a colour of its
      // own.
      if (const json::Value* c = value.get("borderColor")) line_colour = TRY(colour(*c, p::key_path(key, "borderColor")));
      borders = six(doc::Border{doc::BorderStyle::Single, width, line_colour, 0});
    }
  }
  return {};
}

// bandSize: a whole number from 0 up, 0 read as 1 and capped at 1000;
// anything else removes it.
std::optional<uint32_t> band_size(const json::Value& value) {
  // For example, 3 stays 3, 0 gives 1 and 5000 gives 1000, while -1, 2.5 or a string gives
  // nothing. The range tests must come before the cast, since converting a double beyond the range
  // of uint32_t is undefined.
  const std::optional<double> n = value.as_f64();
  if (!n || !std::isfinite(*n) || *n < 0 || *n != std::floor(*n)) return std::nullopt;
  if (*n == 0) return 1;
  if (*n >= 1000) return 1000;
  return static_cast<uint32_t>(*n);
}

// Applies the style parameters to the style; on an error nothing of it is
// kept (the caller drops the copy).
[[nodiscard]] CmdResult<void> edit(doc::Style& style, const json::Value& params) {
  // Work starts from the style's present parts, so regions the parameters don't mention survive.
  // They are edited in a local copy and boxed again at the end.
  doc::TableStyleParts parts = style.table ? **style.table : doc::TableStyleParts();
  if (params.is_object()) {
    // Pointers to members tie a parameter key to the three fields its region writes, so one loop
    // serves these regions. A new conditional region needs only another row here, plus its key in
    // the parameter texts of the commands.
    struct Region {
      std::string_view key;
      std::optional<doc::Rgb> doc::TableStyleParts::*fill;
      doc::CharProps doc::TableStyleParts::*chr;
      std::optional<doc::Borders> doc::TableStyleParts::*borders;
    };
    static constexpr std::array<Region, 6> PARTS = {{
        {"headerRow", &doc::TableStyleParts::header_fill, &doc::TableStyleParts::header_chr,
         &doc::TableStyleParts::header_borders},
        {"bandedRows", &doc::TableStyleParts::band_fill, &doc::TableStyleParts::band_chr,
         &doc::TableStyleParts::band_borders},
        {"lastRow", &doc::TableStyleParts::total_fill, &doc::TableStyleParts::total_chr,
         &doc::TableStyleParts::total_borders},
        {"firstColumn", &doc::TableStyleParts::first_col_fill, &doc::TableStyleParts::first_col_chr,
         &doc::TableStyleParts::first_col_borders},
        {"lastColumn", &doc::TableStyleParts::last_col_fill, &doc::TableStyleParts::last_col_chr,
         &doc::TableStyleParts::last_col_borders},
        {"bandedColumns", &doc::TableStyleParts::col_band_fill, &doc::TableStyleParts::col_band_chr,
         &doc::TableStyleParts::col_band_borders},
    }};
    // The whole table is handled apart from the list because its character formatting goes to the
    // style's own chr, not to a field of the parts.
    if (const json::Value* whole = p::get(params, "wholeTable")) TRY(region(*whole, "wholeTable", parts.fill, style.chr, parts.borders));
    // The regions are read in the order of PARTS, not in the order of the parameters, so with two
    // bad regions the one listed first is reported.
    for (const Region& r : PARTS) {
      if (const json::Value* v = p::get(params, r.key)) TRY(region(*v, r.key, parts.*r.fill, parts.*r.chr, parts.*r.borders));
    }
    // A bandSize that is present but unusable, null included, clears the stored size; leaving the
    // key out keeps it.
    if (const json::Value* v = p::get(params, "bandSize")) parts.band_size = band_size(*v);
    if (const json::Value* v = p::get(params, "para")) {
      // The formatting is decoded in full before any of it is laid over the style's own, and a
      // decoding error is reported under the para key.
      auto para = json::from_value<doc::ParaProps>(*v);
      if (!para) return std::unexpected(p::nested_error("para", para.error()));
      style.para.overlay(*para);
    }
  }
  // A table style's paragraph formatting never names a paragraph style or
  // a list: cell paragraphs keep their own.
  style.para.style.reset();
  // Both resets run even when no para was given, so a style that already carried such a reference
  // loses it on its next edit.
  style.para.numbering.reset();
  // Parts equal to the default are stored as no parts at all, so a style without table formatting
  // has a single form. delete_style keeps to the same rule after folding.
  if (parts == doc::TableStyleParts()) {
    style.table.reset();
  } else {
    style.table = Box<doc::TableStyleParts>(std::move(parts));
  }
  return {};
}

// Gives the current table the style; nothing outside a table.
[[nodiscard]] CmdResult<void> apply(Session& session, const std::string& id) {
  // Having no table at the caret counts as success here, so a style can be created or changed from
  // ordinary text with apply left on.
  const std::optional<doc::Path> path = current_table(session);
  if (!path) return {};
  auto t = session.doc.table_mut(session.sel.focus.story, *path);
  if (!t) return std::unexpected(CmdError::from(t.error()));
  (*t)->props.style = id;
  // Only the table's style name changed, not its paragraphs, yet the style can alter how they
  // look. The fresh stamps mark them as changed.
  return table::touch_cells(session, *path);
}

// Reads only, so that restyle can ask whether a table or anything nested in it is affected before
// it takes a writable copy. The table's own style is tested before the depth limit: with a story's
// tables at depth 0, a table at depth 32 is still checked but its cells are not searched. restyle
// must stop at the same depth.
bool uses_style(const doc::Table& table, std::string_view old_id, uint32_t depth) {
  if (table.props.style && *table.props.style == old_id) return true;
  if (depth > MAX_DEPTH - 1) return false;
  for (const doc::Row& row : table.rows) {
    for (const doc::Cell& cell : row.cells) {
      for (size_t k = 0; k < cell.blocks.size(); ++k) {
        const doc::Table* inner = std::as_const(cell.blocks)[k]->table();
        if (inner && uses_style(*inner, old_id, depth + 1)) return true;
      }
    }
  }
  return false;
}

// Moves the tables of a block list that use `old_id` to `new_id` (none
// removes the style); blocks that don't hold such a table stay shared.
uint64_t restyle(doc::BlockList& blocks, std::string_view old_id, const std::optional<std::string>& new_id,
                 uint32_t depth) {
  uint64_t count = 0;
  // The list knows where its tables are: paragraphs are not read.
  for (size_t k = blocks.next_table(0); k < blocks.size(); k = blocks.next_table(k + 1)) {
    // The const view looks at the block without requesting a writable one, which would give up
    // sharing for tables that need no change.
    const doc::Table* seen = std::as_const(blocks)[k]->table();
    if (!seen || !uses_style(*seen, old_id, depth)) continue;
    // From here on only this reference may be used: make_mut can replace a shared block with a
    // copy, and the pointer read above would still refer to the former one.
    doc::Table& table = *blocks[k].make_mut().table();
    // A table may have been opened only because a nested one uses the style. Its own style then
    // stays, and it isn't counted.
    if (table.props.style && *table.props.style == old_id) {
      table.props.style = new_id;
      count += 1;
    }
    if (depth < MAX_DEPTH) {
      for (doc::Row& row : table.rows) {
        for (doc::Cell& cell : row.cells) count += restyle(cell.blocks, old_id, new_id, depth + 1);
      }
    }
  }
  return count;
}

[[nodiscard]] CmdResult<json::Value> new_style(Session& session, const json::Value& params) {
  const std::string_view given = TRY(p::req_str(params, "name"));
  // The name is trimmed before the clash test and before the id is made, so the two work on the
  // text that is stored.
  const std::string name(unicode::trim(given));
  if (name.empty()) return std::unexpected(CmdError::bad_params("name is empty"));
  const doc::StyleSheet& sheet = *session.doc.styles;
  if (sheet.find(name)) return std::unexpected(CmdError::failed(fmt::format("a style named `{}` already exists", name)));
  std::optional<std::string> base;
  if (auto based_on = p::str(params, "basedOn")) {
    base = table_style_id(session, *based_on);
    if (!base) return std::unexpected(CmdError::bad_params(fmt::format("no table style `{}`", *based_on)));
  } else {
    // Without basedOn the style builds on TableGrid, or else on TableNormal. When the sheet has
    // neither, it is left without a base.
    base = table_style_id(session, GRID);
    if (!base) base = table_style_id(session, "TableNormal");
  }
  doc::Style style;
  style.id = sheet.new_id(name);
  style.name = name;
  style.kind = doc::StyleKind::Table;
  style.based_on = base;
  style.priority = 99;
  // All parameters are checked before the sheet is touched, so a bad region adds no style.
  TRY(edit(style, params));
  // The id is copied out because the style is moved into the sheet on the next line and can't be
  // read afterwards.
  const std::string id = style.id;
  session.doc.styles.make_mut().upsert(std::move(style));
  const json::Value* apply_value = p::get(params, "apply");
  // Applying is the default here: only an explicit false prevents it, and a missing or non-boolean
  // value still applies the style. modify_style does the opposite and applies only on true.
  if (!(apply_value && apply_value->is_bool() && !apply_value->bool_value())) TRY(apply(session, id));
  return json::Value::object({{"id", json::Value(id)}});
}

[[nodiscard]] CmdResult<json::Value> modify_style(Session& session, const json::Value& params) {
  const std::string id = TRY(target(session, params));
  const doc::StyleSheet& sheet = *session.doc.styles;
  std::optional<std::string> new_name;
  if (auto given = p::str(params, "name")) {
    const std::string_view name = unicode::trim(*given);
    if (!name.empty()) {
      // A match that is the style itself is no clash, so passing its present name along with other
      // changes works.
      const doc::Style* found = sheet.find(name);
      if (found && found->id != id) {
        return std::unexpected(CmdError::failed(fmt::format("a style named `{}` already exists", name)));
      }
      new_name = std::string(name);
    }
  }
  std::optional<std::string> new_base;
  if (auto based_on = p::str(params, "basedOn")) {
    new_base = table_style_id(session, *based_on);
    if (!new_base) return std::unexpected(CmdError::bad_params(fmt::format("no table style `{}`", *based_on)));
    // Finding this style among the ancestors of the new base would close a loop. If A is based on
    // B, then basing B on A is refused, because the chain from A leads to B.
    for (const doc::Style* s : sheet.chain(*new_base)) {
      if (s->id == id) return std::unexpected(CmdError::bad_params("a style can't be based on itself"));
    }
  }
  // The id can come unchecked from the current table, so it may have no style in the sheet.
  const doc::Style* existing = sheet.get(id);
  if (!existing) return std::unexpected(CmdError::bad_params("no such style"));
  doc::Style style = *existing;
  if (new_name) style.name = *new_name;
  if (new_base) style.based_on = new_base;
  TRY(edit(style, params));
  // The id stays the same even when the name changed, so tables and dependent styles that refer to
  // it need no update.
  session.doc.styles.make_mut().upsert(std::move(style));
  if (p::boolean(params, "apply") == true) TRY(apply(session, id));
  return json::Value::object({{"id", json::Value(id)}});
}

[[nodiscard]] CmdResult<json::Value> delete_command(Session& session, const json::Value& params) {
  const std::string id = TRY(target(session, params));
  return delete_style(session, id);
}

}  // namespace

std::span<const CommandSpec> specs() { return SPECS; }

std::optional<std::string> table_style_id(const Session& session, std::string_view text) {
  const std::vector<doc::Style>& styles = session.doc.styles->styles;
  // The ids are searched through the whole list before any name. With one pass, an early style
  // whose name matches would hide a later one whose id is exactly the text.
  for (const doc::Style& s : styles) {
    if (s.kind == doc::StyleKind::Table && s.id == text) return s.id;
  }
  for (const doc::Style& s : styles) {
    if (s.kind == doc::StyleKind::Table && ascii::iequals(s.name, text)) return s.id;
  }
  return std::nullopt;
}

bool is_builtin_table_style(const doc::Style& style) {
  if (style.builtin) return true;
  // The ids and names are tested too, so a style that lacks the flag but carries one of them is
  // still protected from deletion.
  for (std::string_view id : {"TableNormal", "TableGrid"}) {
    if (ascii::iequals(style.id, id)) return true;
  }
  for (std::string_view name : {"table normal", "normal table", "table grid"}) {
    if (ascii::iequals(style.name, name)) return true;
  }
  return false;
}

CmdResult<json::Value> delete_style(Session& session, std::string_view id) {
  const doc::Style* found = session.doc.styles->get(id);
  if (!found) return std::unexpected(CmdError::bad_params("no such style"));
  // This is a copy because the pointer leads into the list that is about to be edited and
  // shortened, while the formatting, base and id are needed until the end.
  const doc::Style deleted = *found;
  if (deleted.kind != doc::StyleKind::Table) {
    return std::unexpected(CmdError::bad_params(fmt::format("`{}` isn't a table style", deleted.name)));
  }
  if (is_builtin_table_style(deleted)) {
    return std::unexpected(
        CmdError::failed(fmt::format("`{}` is a built-in table style and can't be deleted", deleted.name)));
  }
  json::Value rebased = json::Value::array();
  doc::StyleSheet& sheet = session.doc.styles.make_mut();
  for (doc::Style& s : sheet.styles) {
    // Only direct dependents are changed. Styles further down still get the folded formatting
    // through the dependent they are based on.
    if (!s.based_on || *s.based_on != deleted.id) continue;
    // The deleted style's values go underneath and the dependent's own on top. If the deleted
    // style set bold and red and the dependent set blue, the dependent ends up bold and blue.
    doc::ParaProps para = deleted.para;
    para.overlay(s.para);
    s.para = std::move(para);
    s.chr = deleted.chr.overlaid(s.chr);
    // A dependent of another kind takes over the paragraph and character formatting only; table
    // parts are given to table styles alone.
    if (s.kind == doc::StyleKind::Table) {
      doc::TableStyleParts parts = deleted.table ? **deleted.table : doc::TableStyleParts();
      if (s.table) parts.overlay(**s.table);
      if (parts == doc::TableStyleParts()) {
        s.table.reset();
      } else {
        s.table = Box<doc::TableStyleParts>(std::move(parts));
      }
    }
    // The dependent moves up to the deleted style's own base, so the chain has no gap and whatever
    // came from further up still reaches it.
    s.based_on = deleted.based_on;
    rebased.push(json::Value(s.id));
  }
  std::erase_if(sheet.styles, [&](const doc::Style& s) { return s.id == deleted.id; });
  // This lookup has to follow the erase. It also matches by name, so before the erase it could
  // return the very style being deleted.
  const std::optional<std::string> replacement = table_style_id(session, GRID);
  uint64_t tables = restyle(session.doc.body, deleted.id, replacement, 0);
  // The body and the parts hold separate block lists; a table missed in either would go on naming
  // a style that no longer exists.
  for (auto& [part_id, part] : session.doc.parts.mut()) tables += restyle(part.blocks, deleted.id, replacement, 0);
  return json::Value::object(
      {{"deleted", json::Value(deleted.id)}, {"rebased", std::move(rebased)}, {"tables", json::Value(tables)}});
}

}  // namespace brivel::engine::cmd::table_style
