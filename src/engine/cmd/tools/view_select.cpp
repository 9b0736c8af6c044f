#include "engine/cmd/tools/view_select.h"

#include "doc/document/document.h"
#include "engine/cmd/positions.h"
#include "engine/p.h"
#include "engine/session.h"

#include <string>

namespace brivel::engine::cmd::tools {

CmdResult<json::Value> show_markup(Session& session, const json::Value& params) {
  bool& shown = session.view.show_markup;
  const std::optional<bool> value = p::boolean(params, "value");
  shown = value ? *value : !shown;
  session.relayout();
  return json::Value::object({{"value", json::Value(shown)}});
}

CmdResult<json::Value> editor(Session& session, const json::Value& params) {
  return session.run("review.spelling", params);
}

std::string_view extend_step(const Session& session) {
  const auto [start, end] = session.sel.ordered();
  if (start == end) return "select.word";
  if (start.story != end.story || start.path != end.path) return "select.all";
  const doc::Paragraph* para = session.doc.para(start.story, start.path);
  if (!para) return "select.sentence";
  if (start.off == 0 && end.off >= para->text.size()) return "select.all";
  // On a sentence's first character the sentence around it reaches back to
  // the previous sentence's start; one caret stop further in it is the
  // sentence itself, so that a selected sentence that is not its
  // paragraph's first still grows to the paragraph.
  const doc::ByteRange exact{start.off, end.off};
  if (para->sentence_at(start.off) == exact || para->sentence_at(para->next_boundary(start.off)) == exact) {
    return "select.paragraph";
  }
  return "select.sentence";
}

CmdResult<json::Value> select_extend(Session& session, const json::Value&) {
  return session.run(extend_step(session), json::Value::object());
}

CmdResult<json::Value> design_effects(Session& session, const json::Value& params) {
  const std::string_view effects = p::str(params, "name").value_or("Subtle");
  std::string& theme = session.doc.settings.theme_name;
  // "Craft (Subtle)" takes other effects as "Craft (Bold)", not
  // "Craft (Subtle) (Bold)".
  const std::string base = theme.substr(0, theme.find(" ("));
  theme = base + " (" + std::string(effects) + ")";
  return sel_result(session);
}

// Page layout takes the read-mode and multiple-pages flags into what its
// kept layout was made from, so the views below need not drop it.
CmdResult<json::Value> view_immersive(Session& session, const json::Value&) {
  ViewState& view = session.view;
  view.read_mode = !view.read_mode;
  view.focus_mode = view.read_mode;
  return json::Value::object({{"value", json::Value(view.read_mode)}});
}

CmdResult<json::Value> view_vertical(Session& session, const json::Value&) {
  session.view.multi_page = false;
  session.view.fit.clear();
  return json::Value::object({{"pageMovement", json::Value("vertical")}});
}

CmdResult<json::Value> view_side_to_side(Session& session, const json::Value&) {
  session.view.multi_page = true;
  session.view.fit = "multiplePages";
  return json::Value::object({{"pageMovement", json::Value("sideToSide")}});
}

}  // namespace brivel::engine::cmd::tools
