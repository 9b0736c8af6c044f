// Tab stops: the command works on a paragraph's direct stops only. An
// inherited stop is taken away by recording a clear stop over it, since a
// direct stop within 0.5 pt of an inherited one replaces it when styles are
// resolved; no style is changed.

#include "doc/document/document.h"
#include "engine/cmd/para/handlers.h"
#include "engine/cmd/para/para.h"
#include "engine/cmd/positions.h"
#include "base/try.h"
#include "engine/p.h"
#include "engine/session.h"
#include "json/codec.h"

#include <algorithm>
#include <cmath>
#include <fmt/format.h>

namespace brivel::engine::cmd::para {
namespace {

// Parses and checks the tab parameters, then hands `fmt` an edit that rebuilds a paragraph's
// direct stops. Each rebuild starts from the replacement list or the existing direct stops, then
// applies clear-all, single clears and additions in that order, so a stop that is both cleared and
// set ends up set. The result is sorted and capped before it is stored. The default tab distance
// is a document setting and is written separately, before the paragraph edit.
constexpr size_t MAX_STOPS = 64;
constexpr float MAX_POS = 1584;
// Two positions closer than this are the same stop.
constexpr float SAME_STOP = 0.5f;

const json::Value* given(const json::Value& params, std::string_view key) {
  const json::Value* v = p::get(params, key);
  return v && !v->is_null() ? v : nullptr;
}

// A list of stops, or nothing when the key is missing or null.
[[nodiscard]] CmdResult<std::optional<std::vector<doc::TabStop>>> read_stops(const json::Value& params,
                                                                             std::string_view key) {
  const json::Value* v = given(params, key);
  // An empty optional means no list was given, while a present but empty array yields an engaged
  // empty list, which as `tabs` removes the direct stops.
  if (!v) return std::optional<std::vector<doc::TabStop>>();
  auto stops = json::from_value<std::vector<doc::TabStop>>(*v);
  if (!stops) return std::unexpected(p::nested_error(key, stops.error()));
  if (stops->size() > MAX_STOPS) {
    return std::unexpected(CmdError::bad_params(fmt::format("at most {} tab stops", MAX_STOPS)));
  }
  for (const doc::TabStop& stop : *stops) {
    // NaN fails both range comparisons, so without the finite test it would get through and upset
    // the later sort.
    if (!std::isfinite(stop.pos) || stop.pos < -MAX_POS || stop.pos > MAX_POS) {
      return std::unexpected(CmdError::bad_params("tab positions are points within \u00b11584"));
    }
  }
  return std::optional<std::vector<doc::TabStop>>(std::move(*stops));
}

[[nodiscard]] CmdResult<std::vector<float>> read_clear(const json::Value& params) {
  const json::Value* v = given(params, "clear");
  if (!v) return std::vector<float>();
  auto list = json::from_value<std::vector<double>>(*v);
  if (!list) return std::unexpected(p::nested_error("clear", list.error()));
  const auto too_many = [] {
    return std::unexpected(CmdError::bad_params(fmt::format("`clear` is at most {} positions in points", MAX_STOPS)));
  };
  if (list->size() > MAX_STOPS) return too_many();
  std::vector<float> out;
  out.reserve(list->size());
  for (double d : *list) {
    const float f = static_cast<float>(d);
    // Tested after narrowing, because a finite double such as 1e300 has no finite float value.
    if (!std::isfinite(f)) return too_many();
    out.push_back(f);
  }
  return out;
}

// The bound is strict: 72 and 72.4 are one stop, 72 and 72.5 are two.
bool near(float a, float b) { return std::fabs(a - b) < SAME_STOP; }

void remove_near(std::vector<doc::TabStop>& stops, float pos) {
  std::erase_if(stops, [&](const doc::TabStop& s) { return near(s.pos, pos); });
}

doc::TabStop clear_stop(float pos) { return doc::TabStop{pos, doc::TabAlign::Clear, doc::TabLeader::None}; }

}  // namespace

CmdResult<json::Value> tabs(Session& session, const json::Value& params) {
  const std::optional<std::vector<doc::TabStop>> replace = TRY(read_stops(params, "tabs"));
  const std::vector<doc::TabStop> set = TRY(read_stops(params, "set")).value_or(std::vector<doc::TabStop>());
  const std::vector<float> clear = TRY(read_clear(params));
  const bool clear_all = p::boolean(params, "clearAll").value_or(false);
  // Set only after the lists have been read, so a rejected list leaves the setting as it was; a
  // value of 0 is stored as 1.
  if (auto def = p::f32(params, "default")) session.doc.settings.default_tab = std::clamp(*def, 1.0f, MAX_POS);

  if (!replace && set.empty() && clear.empty() && !clear_all) return sel_result(session);

  // Only paragraphs change below: the style sheet stays as the command
  // found it.
  const doc::StyleSheet& styles = *session.doc.styles;
  return fmt(session, [&](doc::ParaProps& props) {
    doc::ParaProps without = props;
    // With the direct stops dropped from the copy, resolving it yields just the stops the
    // paragraph would inherit.
    without.tabs.reset();
    const std::vector<doc::TabStop> inherited = styles.resolve_para_in(without, nullptr).tabs;

    std::vector<doc::TabStop> work = replace ? *replace : props.tabs.value_or(std::vector<doc::TabStop>());
    if (clear_all) {
      work.clear();
      for (const doc::TabStop& stop : inherited) {
        // Inherited stops that count as the same leave one clear stop, at the later one's
        // position.
        remove_near(work, stop.pos);
        work.push_back(clear_stop(stop.pos));
      }
    }
    for (float h : clear) {
      remove_near(work, h);
      // With 72 inherited, clearing 72.3 records a clear stop at 72.3; clearing a purely direct
      // stop just removes it.
      if (std::any_of(inherited.begin(), inherited.end(), [&](const doc::TabStop& s) { return near(s.pos, h); })) {
        work.push_back(clear_stop(h));
      }
    }
    for (const doc::TabStop& stop : set) {
      remove_near(work, stop.pos);
      work.push_back(stop);
    }
    std::stable_sort(work.begin(), work.end(), [](const doc::TabStop& a, const doc::TabStop& b) { return a.pos < b.pos; });
    // Runs after the sort, so the stops dropped are those with the largest positions.
    if (work.size() > MAX_STOPS) work.resize(MAX_STOPS);
    props.tabs = std::move(work);
  });
}

}  // namespace brivel::engine::cmd::para
