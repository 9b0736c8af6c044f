/*
 * Works out what at the selection comes from a style and what is set directly, and takes one such
 * level away. `inspect` resolves the paragraph style and the character style alone as baselines,
 * then has `differing` test the paragraph's and the run's own properties against them one at a
 * time. It changes nothing itself; the pane row wraps it and sets a view flag first. `clear` edits
 * through the paragraph and character formatting commands, passing a callback that rewrites a
 * property record. The keys hidden from the report and the fields that clearing keeps have to stay
 * in step.
 */
#include "engine/cmd/inspector/inspector.h"

#include "base/try.h"
#include "doc/document/document.h"
#include "engine/cmd/format/format.h"
#include "engine/cmd/para/para.h"
#include "engine/cmd/positions.h"
#include "engine/p.h"
#include "engine/session.h"
#include "json/codec.h"

#include <algorithm>
#include <array>
#include <fmt/format.h>

namespace brivel::engine::cmd::inspector {
namespace {

// Never reported as direct formatting: what clearing the direct level
// keeps, and the recorded earlier states it removes.
constexpr std::array<std::string_view, 4> PARA_NOT_DIRECT = {"style", "numbering", "numChange", "fmtChange"};
// These are JSON keys, so `noProof` is the `no_proof` that `clear` carries over. All but
// `fmtChange` are kept by characterFormatting; a field kept there but not listed here could be
// reported as direct and still be there after clearing.
constexpr std::array<std::string_view, 8> CHAR_NOT_DIRECT = {"style", "ins",     "del",    "rtl",
                                                             "link",  "lang",    "noProof", "fmtChange"};

constexpr std::string_view LEVELS = "paragraphStyle, paragraphFormatting, characterStyle, characterFormatting";

bool listed(std::span<const std::string_view> names, std::string_view key) {
  return std::find(names.begin(), names.end(), key) != names.end();
}

// The display name of the first style with exactly this id, else the id.
std::string style_name(const doc::StyleSheet& sheet, const std::string& id) {
  const doc::Style* style = sheet.get(id);
  return style ? style->name : id;
}

// The members of `own` (a record's JSON form) that, resolved alone through
// `resolve`, give something else than `base`; in key order.
template <typename Props, typename Resolve>
json::Value differing(const Props& own, std::span<const std::string_view> not_direct, const json::Value& base,
                      const Resolve& resolve) {
  // Stays an array when nothing differs, so "direct" is then [] and not null.
  json::Value out = json::Value::array();
  const json::Value fields = json::to_value(own);
  const json::Object* members = fields.as_object();
  if (!members) return out;
  for (const auto& [key, value] : *members) {
    if (listed(not_direct, key) || value.is_null()) continue;
    // The record holds this one member and nothing else, so a difference found below can only come
    // from it.
    auto one = json::from_value<Props>(json::Value::object({{key, value}}));
    if (!one) continue;
    // Whole resolved records are compared, not just this key. If the style gives a left indent of
    // 36, a direct 36 resolves to the same record and is dropped, while a direct 18 is reported.
    if (json::to_value(resolve(*one)) != base) {
      out.push(json::Value::object({{"prop", json::Value(key)}, {"value", value}}));
    }
  }
  return out;
}

// The character properties the report describes: the run at the start of
// a range that starts inside a paragraph's text, else the typing
// properties at the caret.
doc::CharProps examined_chars(const Session& session, const doc::Pos& start, const doc::Paragraph* para) {
  const bool range = session.sel.anchor != session.sel.focus;
  // A range that starts at the paragraph's end has no character after it: in `abc`, offset 2 reads
  // the run of `c`, while offset 3 falls through to the typing properties.
  if (range && para && start.off < para->text.size()) return para::run_props_after(*para, start.off);
  return session.typing_props();
}

[[nodiscard]] CmdResult<json::Value> inspector_cmd(Session& session, const json::Value& params) {
  // With "value" the call sets the pane and can be repeated; without it each call flips the pane.
  session.view.style_inspector = p::boolean(params, "value").value_or(!session.view.style_inspector);
  json::Value report = inspect(session);
  report.set("pane", json::Value(session.view.style_inspector));
  return report;
}

[[nodiscard]] CmdResult<json::Value> inspect_cmd(Session& session, const json::Value&) { return inspect(session); }

const std::array<CommandSpec, 3> SPECS = {{
    {"styles.inspector", "Style Inspector", "Home › Styles", "", R"~({"value"?: bool (show/hide the pane)})~", always,
     inspector_cmd, false},
    {"styles.inspect", "Inspect Styles at Selection", "Home › Styles › Style Inspector", "", "{}", always,
     inspect_cmd, false},
    {"styles.inspectorClear", "Clear Formatting Level", "Home › Styles › Style Inspector", "",
     R"~({"level": "paragraphStyle|paragraphFormatting|characterStyle|characterFormatting"})~", always, clear, true, RECORDED},
}};

}  // namespace

std::span<const CommandSpec> specs() { return SPECS; }

json::Value inspect(const Session& session) {
  const doc::StyleSheet& sheet = *session.doc.styles;
  // Only the start decides the report, so a range over several paragraphs is described by its
  // first.
  const auto [start, end] = session.sel.ordered();
  const doc::Paragraph* para = session.doc.para(start.story, start.path);
  const doc::ParaProps own_para = para ? *para->props : doc::ParaProps{};
  const std::string para_style = own_para.style.value_or(std::string(doc::DEFAULT_PARA_STYLE));

  doc::ParaProps style_only;
  style_only.style = para_style;
  const json::Value para_base = json::to_value(sheet.resolve_para_in(style_only, nullptr));
  const json::Value para_direct =
      differing(own_para, PARA_NOT_DIRECT, para_base, [&](doc::ParaProps& one) {
        // The probe needs the baseline's style, or the missing style could itself make the two
        // records differ.
        one.style = para_style;
        return sheet.resolve_para_in(one, nullptr);
      });

  const doc::CharProps own_chars = examined_chars(session, start, para);
  const std::optional<std::string> char_style =
      own_chars.style ? std::optional<std::string>(*own_chars.style) : std::nullopt;
  doc::CharProps char_style_only;
  char_style_only.style = char_style;
  // The paragraph style is passed in as well, so a run property counts as direct only if it
  // departs from what both styles give together.
  const json::Value char_base = json::to_value(sheet.resolve_char_in(para_style, nullptr, char_style_only));
  const json::Value char_direct =
      differing(own_chars, CHAR_NOT_DIRECT, char_base, [&](doc::CharProps& one) {
        one.style = char_style;
        return sheet.resolve_char_in(para_style, nullptr, one);
      });

  return json::Value::object({
      {"paragraph", json::Value::object({{"style", json::Value(para_style)},
                                         {"styleName", json::Value(style_name(sheet, para_style))},
                                         {"direct", para_direct}})},
      {"character", json::Value::object({{"style", char_style ? json::Value(*char_style) : json::Value()},
                                         {"styleName", char_style ? json::Value(style_name(sheet, *char_style))
                                                                  : json::Value()},
                                         {"direct", char_direct}})},
  });
}

CmdResult<json::Value> clear(Session& session, const json::Value& params) {
  const std::string_view level = TRY(p::req_str(params, "level"));
  if (level == "paragraphStyle") {
    return para::fmt(session, [](doc::ParaProps& props) { props.style.reset(); });
  }
  if (level == "paragraphFormatting") {
    // Starts from an empty record and takes back style and numbering, so a paragraph property
    // added later is cleared unless it is named here. The moves must come before `props` is
    // overwritten.
    return para::fmt(session, [](doc::ParaProps& props) {
      doc::ParaProps kept;
      kept.style = std::move(props.style);
      kept.numbering = props.numbering;
      props = std::move(kept);
    });
  }
  if (level == "characterStyle") {
    return format::apply(session, [](doc::CharProps& c) { c.style.reset(); });
  }
  if (level == "characterFormatting") {
    // The insertion and deletion marks are carried over because they record tracked edits, not
    // looks; without them, clearing would lose that record.
    return format::apply(session, [](doc::CharProps& c) {
      doc::CharProps kept;
      kept.style = std::move(c.style);
      kept.lang = std::move(c.lang);
      kept.link = std::move(c.link);
      kept.ins = c.ins;
      kept.del = c.del;
      kept.no_proof = c.no_proof;
      kept.rtl = c.rtl;
      c = std::move(kept);
    });
  }
  // Each known level has returned by now, so an unknown one is refused without an edit.
  return std::unexpected(CmdError::bad_params(fmt::format("unknown level `{}`; expected one of {}", level, LEVELS)));
}

}  // namespace brivel::engine::cmd::inspector
