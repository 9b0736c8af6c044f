// Named styles: applying one to the selection (and the four quick styles),
// creating a paragraph style from the selection, changing a style and
// deleting one with the references to it.

#include "engine/cmd/para/para.h"

#include "base/try.h"
#include "doc/document/document.h"
#include "engine/cmd/builtin_styles.h"
#include "engine/cmd/format/format.h"
#include "engine/cmd/para/handlers.h"
#include "engine/cmd/positions.h"
#include "engine/cmd/props_params.h"
#include "engine/cmd/seen.h"
#include "engine/cmd/table/table_style.h"
#include "engine/p.h"
#include "engine/session.h"
#include "json/codec.h"
#include "unicode/unicode.h"

#include <fmt/format.h>
#include <stdexcept>

namespace brivel::engine::cmd::para {
namespace {

// A paragraph style applied within one paragraph takes away the run fonts,
// sizes and colour, so that the style's own show. A face goes with its
// theme font and its high-ANSI face: left behind, they would still pick
// the font.
void clear_style_fonts(doc::CharProps& c) {
  c.font.reset();
  c.font_hansi.reset();
  c.font_theme.reset();
  c.font_hansi_theme.reset();
  c.font_cs.reset();
  c.font_cs_theme.reset();
  c.font_ea.reset();
  c.font_ea_theme.reset();
  c.size.reset();
  c.size_cs.reset();
  c.color.reset();
}

// "Normal", "Title" and every id that begins with the seven bytes
// "Heading" take a paragraph out of its list.
bool resets_list(std::string_view id) { return id.starts_with("Heading") || id == "Normal" || id == "Title"; }

[[nodiscard]] CmdResult<json::Value> quick_style(Session& session, std::string_view id) {
  return apply_style(session, json::Value::object({{"style", json::Value(id)}}));
}

// The formatting a new style takes from the paragraph at the focus.
void take_selection_formatting(const Session& session, doc::Style& style) {
  const doc::Pos& focus = session.sel.focus;
  const doc::Paragraph* para = session.doc.para(focus.story, focus.path);
  if (!para) return;
  doc::ParaProps props = para->props;
  props.style.reset();
  props.numbering.reset();
  style.para = props.formatting();
  doc::CharProps chars = para->props_at(focus.off).formatting();
  chars.style.reset();
  style.chr = std::move(chars);
}

}  // namespace

CmdResult<std::string> style_param(Session& session, const json::Value& params) {
  const std::string_view text = TRY(p::req_str(params, "style"));
  const doc::Style* found = find_style(session.doc, text);
  if (!found) return std::unexpected(CmdError::bad_params(fmt::format("no style `{}`", text)));
  return found->id;
}

doc::Style& style_mut(Session& session, std::string_view id) {
  for (doc::Style& style : session.doc.styles.make_mut().styles) {
    if (style.id == id) return style;
  }
  // Callers look the id up first; reaching here is a broken invariant.
  throw std::logic_error(fmt::format("no style with the id `{}`", id));
}

json::Value style_ids(std::span<const doc::Style> styles) {
  json::Value out = json::Value::array();
  for (const doc::Style& style : styles) out.push(json::Value(style.id));
  return out;
}

CmdResult<json::Value> apply_style(Session& session, const json::Value& params) {
  const std::string id = TRY(style_param(session, params));
  if (session.doc.styles->get(id)->kind == doc::StyleKind::Character) {
    return format::apply(session, [&](doc::CharProps& c) { c.style = id; });
  }
  // Within one paragraph as a reader sees it: paragraphs joined by deleted
  // breaks read as one, and the break accepting keeps may be any of theirs,
  // so the fonts go from all of them.
  const Seen seen(session);
  const auto [from, to] = session.sel.ordered();
  const bool one_para = from.story == to.story && seen.first(from.story, from.path) == seen.first(to.story, to.path);
  const std::vector<doc::Path> paths = seen_changed_paths(session);
  const bool reset = resets_list(id);
  if (auto done = session.doc.format_paragraphs(from.story, paths,
                                                [&](doc::ParaProps& props) {
                                                  props.style = id;
                                                  if (reset && props.numbering && props.numbering->num != 0) {
                                                    props.numbering.reset();
                                                  }
                                                });
      !done) {
    return std::unexpected(CmdError::from(done.error()));
  }
  if (one_para) {
    for (const doc::Path& path : paths) {
      auto para = session.doc.para_mut(from.story, path);
      if (!para) return std::unexpected(CmdError::from(para.error()));
      doc::Paragraph& p = **para;
      if (auto done = p.format(0, p.text.size(), [](doc::CharProps& c) { clear_style_fonts(c); }); !done) {
        return std::unexpected(CmdError::from(done.error()));
      }
      clear_style_fonts(p.mark.make_mut());
      p.rev = doc::para::next_rev();
    }
  }
  session.typing.reset();
  return sel_result(session);
}

CmdResult<json::Value> normal(Session& session, const json::Value&) { return quick_style(session, "Normal"); }
CmdResult<json::Value> heading1(Session& session, const json::Value&) { return quick_style(session, "Heading1"); }
CmdResult<json::Value> heading2(Session& session, const json::Value&) { return quick_style(session, "Heading2"); }
CmdResult<json::Value> heading3(Session& session, const json::Value&) { return quick_style(session, "Heading3"); }

CmdResult<json::Value> create_style(Session& session, const json::Value& params) {
  const std::string name(unicode::trim(TRY(p::req_str(params, "name"))));
  if (name.empty()) return std::unexpected(CmdError::bad_params("name is empty"));
  const doc::StyleSheet& sheet = *session.doc.styles;
  if (sheet.find(name)) return std::unexpected(CmdError::failed(fmt::format("a style named `{}` already exists", name)));

  doc::Style style;
  style.id = sheet.new_id(name);
  style.name = name;
  style.kind = doc::StyleKind::Paragraph;
  style.based_on = std::string(doc::DEFAULT_PARA_STYLE);
  if (const std::optional<std::string_view> based_on = p::str(params, "basedOn")) {
    if (const doc::Style* base = sheet.find(*based_on)) style.based_on = base->id;
  }
  style.next = style.id;
  style.priority = 50;
  style.quick = true;
  // Only an explicit false leaves the style empty.
  if (p::boolean(params, "fromSelection") != false) take_selection_formatting(session, style);

  const std::string id = style.id;
  session.doc.styles.make_mut().upsert(std::move(style));
  TRY(quick_style(session, id));
  return json::Value::object({{"id", json::Value(id)}});
}

CmdResult<json::Value> modify_style(Session& session, const json::Value& params) {
  const std::string id = TRY(style_param(session, params));
  std::optional<doc::CharProps> chars;
  std::optional<doc::ParaProps> para;
  std::optional<std::string_view> next;
  std::optional<std::string_view> name;
  if (params.is_object()) {
    if (const json::Value* given = p::get(params, "chr")) {
      chars = TRY(char_props_param(*given, "chr"));
    }
    if (const json::Value* given = p::get(params, "para")) {
      para = TRY(para_props_param(*given, "para"));
    }
    next = p::str(params, "next");
    name = p::str(params, "name");
  }
  if (name && !unicode::trim(*name).empty()) {
    // Two styles of one name would leave one of them out of reach by name,
    // as styles.create knows.
    const std::string_view trimmed = unicode::trim(*name);
    if (const doc::Style* other = session.doc.styles->find(trimmed); other && other->id != id) {
      return std::unexpected(CmdError::failed(fmt::format("a style named `{}` already exists", trimmed)));
    }
  }
  doc::Style& style = style_mut(session, id);
  if (chars) style.chr.overlay(*chars);
  if (para) style.para.overlay(*para);
  // The next style is stored as given, even a name or an unknown id.
  if (next) style.next = std::string(*next);
  if (name && !unicode::trim(*name).empty()) style.name = std::string(*name);
  session.dirty = true;
  return sel_result(session);
}

CmdResult<json::Value> delete_style(Session& session, const json::Value& params) {
  const std::string id = TRY(style_param(session, params));
  const doc::Style style = *session.doc.styles->get(id);
  if (style.kind == doc::StyleKind::Table) {
    json::Value result = TRY(table_style::delete_style(session, id));
    if (result.is_object()) {
      const json::Value* tables = result.get("tables");
      json::Value restyled = tables ? *tables : json::Value(0u);
      result.set("deleted", json::Value::array({json::Value(id)}));
      result.set("restyled", std::move(restyled));
    }
    return result;
  }
  if (style.builtin) {
    return std::unexpected(CmdError::failed(fmt::format("`{}` is a built-in style and can't be deleted", style.name)));
  }

  std::vector<doc::Style> doomed = {style};
  if (style.linked) {
    // The partner goes too only when it links back and is not built in.
    const doc::Style* partner = session.doc.styles->get(*style.linked);
    if (partner && !partner->builtin && partner->linked == style.id) doomed.push_back(*partner);
  }
  uint64_t restyled = 0;
  for (const doc::Style& gone : doomed) {
    doc::StyleSheet& sheet = session.doc.styles.make_mut();
    (void)sheet.remove(gone.id);
    std::optional<std::string> replacement;
    if (gone.based_on) {
      const doc::Style* base = sheet.get(*gone.based_on);
      if (base && base->kind == gone.kind) replacement = base->id;
    }
    restyled += session.doc.restyle(gone.id, replacement);
  }
  session.dirty = true;
  return json::Value::object({{"deleted", style_ids(doomed)}, {"restyled", json::Value(restyled)}});
}

}  // namespace brivel::engine::cmd::para
