// Update Style to Match Selection: a style redefined so that it produces
// the look found at the start of the selection, and the direct formatting
// that the style now supplies taken off the selected paragraphs.
//
// Both looks are pairs of (paragraph, character) properties laid over the
// sheet's defaults: E, what the selection's start shows, and B, what the
// style produces now. The style's own records change field by field
// wherever E and B differ; records are compared and edited in their JSON
// form, where a record holds exactly its set fields.

#include "engine/cmd/para/para.h"

#include "base/try.h"
#include "doc/document/document.h"
#include "engine/cmd/para/handlers.h"
#include "engine/cmd/positions.h"
#include "engine/cmd/seen.h"
#include "engine/p.h"
#include "engine/session.h"
#include "json/codec.h"

#include <algorithm>
#include <array>
#include <fmt/format.h>

namespace brivel::engine::cmd::para {
namespace {

// Fields never moved into a style and never taken off a paragraph or run.
constexpr std::array<std::string_view, 5> CHAR_SKIP = {"style", "link", "ins", "del", "fmtChange"};
constexpr std::array<std::string_view, 5> PARA_SKIP = {"style", "outlineLevel", "numbering", "numChange", "fmtChange"};

bool skipped(std::span<const std::string_view> skip, std::string_view key) {
  return std::find(skip.begin(), skip.end(), key) != skip.end();
}

template <typename Props>
Props strip(const Props& props, const Props& reference, std::span<const std::string_view> skip) {
  json::Value own = json::to_value(props);
  const json::Value against = json::to_value(reference);
  json::Object* fields = own.as_object();
  if (!fields) return props;
  erase_if(*fields, [&](const auto& field) {
    const json::Value* other = against.get(field.first);
    return !skipped(skip, field.first) && other && *other == field.second;
  });
  auto read = json::from_value<Props>(own);
  return read ? std::move(*read) : props;
}

// The style's own record `own` changed to carry `effective` wherever it
// differs from `base`, field by field outside the skip list.
template <typename Props>
[[nodiscard]] CmdResult<Props> rewrite(const Props& own, const Props& base, const Props& effective,
                                       std::span<const std::string_view> skip) {
  json::Value out = json::to_value(own);
  if (!out.is_object()) out = json::Value::object();
  const json::Value b = json::to_value(base);
  const json::Value e = json::to_value(effective);
  const auto visit = [&](const json::Value& side) {
    const json::Object* fields = side.as_object();
    if (!fields) return;
    for (const auto& [key, unused] : *fields) {
      if (skipped(skip, key)) continue;
      const json::Value* in_b = b.get(key);
      const json::Value* in_e = e.get(key);
      if ((in_b && in_e && *in_b == *in_e) || (!in_b && !in_e)) continue;
      if (in_e) out.set(key, *in_e);
      else out.as_object()->erase(key);
    }
  };
  visit(b);
  visit(e);
  auto read = json::from_value<Props>(out);
  if (!read) return std::unexpected(CmdError::failed(read.error().to_string()));
  return std::move(*read);
}

// Lays the character formatting of the paragraph and character styles of
// the chain of `id` over `chars`, root first.
void overlay_char_chain(const doc::StyleSheet& sheet, std::string_view id, doc::CharProps& chars) {
  for (const doc::Style* style : sheet.chain(id)) {
    if (style->kind == doc::StyleKind::Paragraph || style->kind == doc::StyleKind::Character) {
      chars.overlay(style->chr);
    }
  }
}

// The target style's id: the "style" parameter's, else the paragraph's own
// style or "Normal".
[[nodiscard]] CmdResult<std::string> target_id(Session& session, const json::Value& params,
                                               const std::string& para_style) {
  if (p::str(params, "style")) return style_param(session, params);
  return para_style;
}

}  // namespace

doc::CharProps strip_matching(const doc::CharProps& props, const doc::CharProps& reference) {
  return strip(props, reference, CHAR_SKIP);
}

doc::ParaProps strip_matching(const doc::ParaProps& props, const doc::ParaProps& reference) {
  return strip(props, reference, PARA_SKIP);
}

const doc::CharProps& run_props_after(const doc::Paragraph& para, uint64_t off) {
  uint64_t end = 0;
  for (const doc::Run& run : para.runs) {
    end += run.len;
    if (end > off) return *run.props;
  }
  return para.mark;
}

CmdResult<json::Value> update_to_match(Session& session, const json::Value& params) {
  const auto [start, end] = session.sel.ordered();
  const doc::Paragraph* first = session.doc.para(start.story, start.path);
  if (!first) return sel_result(session);
  // The paragraph a reader sees there shows the properties of the first
  // of the paragraphs deleted breaks join to it.
  const doc::ParaPropsRef shown = seen_props(session.doc, start.story, start.path);
  const std::string para_style = shown->style.value_or(std::string(doc::DEFAULT_PARA_STYLE));

  // Taken after the lookup, which may add a built-in style to the sheet.
  const std::string id = TRY(target_id(session, params, para_style));
  const doc::StyleSheet& sheet = *session.doc.styles;
  const doc::Style* found = sheet.get(id);
  if (!found) return std::unexpected(CmdError::bad_params(fmt::format("no style `{}`", id)));
  const doc::Style target = *found;
  if (target.kind == doc::StyleKind::Table || target.kind == doc::StyleKind::Numbering) {
    return std::unexpected(
        CmdError::failed(fmt::format("`{}` can't be updated to match the selection", target.name)));
  }

  const doc::CharProps& at_start =
      session.sel.anchor == session.sel.focus ? first->props_at(start.off) : run_props_after(*first, start.off);

  // E: what the start of the selection looks like.
  auto [effective_para, effective_chars] =
      sheet.para_style_props_over(para_style, sheet.default_para, sheet.default_chr);
  if (at_start.style) overlay_char_chain(sheet, *at_start.style, effective_chars);
  doc::CharProps direct_chars = at_start.formatting();
  direct_chars.style.reset();
  effective_chars.overlay(direct_chars);
  doc::ParaProps direct_para = shown->formatting();
  direct_para.style.reset();
  direct_para.numbering.reset();
  effective_para.overlay(direct_para);

  // B: what the style produces now.
  const bool paragraph_style = target.kind == doc::StyleKind::Paragraph;
  auto [base_para, base_chars] = sheet.para_style_props_over(paragraph_style ? target.id : para_style,
                                                             sheet.default_para, sheet.default_chr);
  if (!paragraph_style) overlay_char_chain(sheet, target.id, base_chars);

  doc::CharProps new_chars = TRY(rewrite(target.chr, base_chars, effective_chars, CHAR_SKIP));
  doc::ParaProps new_para = target.para;
  if (paragraph_style) new_para = TRY(rewrite(target.para, base_para, effective_para, PARA_SKIP));
  doc::Style& stored = style_mut(session, target.id);
  stored.chr = std::move(new_chars);
  stored.para = std::move(new_para);

  if (paragraph_style) {
    const auto strip_chars = [&](doc::CharProps& c) { c = strip_matching(c, effective_chars); };
    for (const doc::Path& path : seen_range_paths(session.doc, start, end)) {
      auto para = session.doc.para_mut(start.story, path);
      if (!para) return std::unexpected(CmdError::from(para.error()));
      doc::Paragraph& p = **para;
      p.props.make_mut().style = target.id;
      p.props = strip_matching(p.props, effective_para);
      if (auto done = p.format(0, p.text.size(), strip_chars); !done) {
        return std::unexpected(CmdError::from(done.error()));
      }
      strip_chars(p.mark.make_mut());
      p.rev = doc::para::next_rev();
    }
  }
  session.typing.reset();
  session.dirty = true;
  return sel_result(session);
}

}  // namespace brivel::engine::cmd::para
