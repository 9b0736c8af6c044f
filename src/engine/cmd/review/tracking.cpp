// The tracking switch, the markup display and the tracking options.
#include "engine/cmd/review/review.h"

#include "doc/document/document.h"
#include "doc/props/color.h"
#include "engine/p.h"
#include "engine/session.h"
#include "layout/display/options.h"

#include <fmt/format.h>

#include <tuple>

namespace brivel::engine::cmd::review {
namespace {

// A colour option: the keyword for "no colour", or RRGGBB in upper case.
std::optional<std::string> colour(std::string_view text, std::string_view keyword) {
  // The keyword has to match exactly, letter case included. It is tried first, so it is not put to
  // the colour parser.
  if (text == keyword) return std::string(keyword);
  if (const auto rgb = doc::Rgb::parse(text)) return rgb->hex();
  return std::nullopt;
}

CmdError colour_error(std::string_view key, std::string_view keyword) {
  return CmdError::bad_params(fmt::format("`{}`: \"{}\" or RRGGBB", key, keyword));
}

}  // namespace

CmdResult<json::Value> track_changes(Session& session, const json::Value& params) {
  bool& on = session.doc.settings.track_changes;
  const std::optional<bool> value = p::boolean(params, "value");
  // `on` refers to the document's own setting, so this assignment is the whole change. Without a
  // value the switch flips, and a second such call puts it back.
  on = value ? *value : !on;
  return json::Value::object({{"value", on}});
}

CmdResult<json::Value> markup(Session& session, const json::Value& params) {
  bool& show = session.view.show_markup;
  if (const auto value = p::str(params, "value")) {
    // Two names hide the markup. Another string, an unknown one too, shows it and brings no error.
    show = *value != "noMarkup" && *value != "original";
  } else {
    show = !show;
  }
  // The layout is redone even if the value is the one already set; tracking_options below compares
  // first.
  session.relayout();
  return json::Value::object({{"showMarkup", show}});
}

json::Value tracking_json(const Session& session) {
  const TrackingOptions& t = session.prefs.tracking;
  return json::Value::object({
      {"balloons", t.balloons},
      {"changedLines", t.changed_lines},
      {"changedLinesColor", t.changed_lines_color},
      {"comments", t.comments},
      {"deleteColor", t.delete_color},
      {"deleteMark", t.delete_mark},
      {"formatting", t.formatting},
      {"ink", t.ink},
      {"insertColor", t.insert_color},
      {"insertMark", t.insert_mark},
      {"insertionsDeletions", t.insertions_deletions},
      {"trackFormatting", t.track_formatting},
  });
}

CmdResult<json::Value> tracking_options(Session& session, const json::Value& params) {
  // Every key is read into a copy, so that a bad value changes nothing.
  TrackingOptions next = session.prefs.tracking;
  const std::pair<std::string_view, bool*> flags[] = {
      {"comments", &next.comments},
      {"ink", &next.ink},
      {"insertionsDeletions", &next.insertions_deletions},
      {"formatting", &next.formatting},
      {"trackFormatting", &next.track_formatting},
  };
  // The pointers lead into `next`, so it must stay in place until both tables of keys have been
  // worked through. A key that yields no value keeps the copied setting.
  for (const auto& [key, field] : flags) {
    if (const auto value = p::boolean(params, key)) *field = *value;
  }
  if (const auto value = p::str(params, "balloons")) {
    // The parser serves as a check here: its result is dropped and the text is stored as it was
    // sent. The three marks below work the same way.
    if (!layout::display::parse_balloon_mode(*value)) {
      return std::unexpected(CmdError::bad_params("`balloons`: revisions|inline|commentsAndFormatting"));
    }
    next.balloons = std::string(*value);
  }
  if (const auto value = p::str(params, "insertMark")) {
    if (!layout::display::parse_insert_mark(*value)) return std::unexpected(CmdError::bad_params("unknown `insertMark`"));
    next.insert_mark = std::string(*value);
  }
  if (const auto value = p::str(params, "deleteMark")) {
    if (!layout::display::parse_delete_mark(*value)) return std::unexpected(CmdError::bad_params("unknown `deleteMark`"));
    next.delete_mark = std::string(*value);
  }
  if (const auto value = p::str(params, "changedLines")) {
    if (!layout::display::parse_change_bar(*value)) {
      return std::unexpected(CmdError::bad_params("unknown `changedLines`"));
    }
    next.changed_lines = std::string(*value);
  }
  const std::tuple<std::string_view, std::string_view, std::string*> colours[] = {
      {"insertColor", "byAuthor", &next.insert_color},
      {"deleteColor", "byAuthor", &next.delete_color},
      {"changedLinesColor", "auto", &next.changed_lines_color},
  };
  for (const auto& [key, keyword, field] : colours) {
    const auto value = p::str(params, key);
    if (!value) continue;
    auto parsed = colour(*value, keyword);
    // Leaving here discards `next` along with the keys already taken into it: a good `insertColor`
    // beside a bad `deleteColor` is not kept.
    if (!parsed) return std::unexpected(colour_error(key, keyword));
    *field = std::move(*parsed);
  }
  // A call that changes nothing, such as one without keys that merely reads the options, is spared
  // a new layout.
  if (next != session.prefs.tracking) {
    session.prefs.tracking = std::move(next);
    session.relayout();
  }
  // The reply is read back from the session, as `next` may have been moved from.
  return tracking_json(session);
}

}  // namespace brivel::engine::cmd::review
