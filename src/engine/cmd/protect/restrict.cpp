// "review.restrict": the editing restriction set up, reported and lifted.
#include "engine/cmd/protect/protect.h"

#include "base/ascii.h"
#include "base/try.h"
#include "doc/document/document.h"
#include "docx/crypt/protection.h"
#include "docx/crypt/secret.h"
#include "engine/cmd/controls/controls.h"
#include "engine/cmd/positions.h"
#include "engine/session.h"

#include <algorithm>
#include <array>
#include <fmt/format.h>
#include <set>

namespace brivel::engine::cmd::protect {
namespace {

namespace crypt = docx::crypt;
using doc::InlineObject;

const std::array<CommandSpec, 1> SPECS = {{
    {"review.restrict", "Restrict Editing", "Review › Protect", "",
     R"~({"mode"?: "none|readOnly|comments|trackedChanges|forms" (start enforcing; "none" stops), "formatting"?: bool (limit formatting to unlocked styles), "lockedStyles"?: [style id or name] (the styles that can't be applied; every other style is unlocked), "password"?: string (set when enforcing; required to stop a password-protected document), "stop"?: bool, "exception"?: "add" (the selection stays editable for everyone) | "remove" (exceptions touching the selection) | "removeAll"} → state)~",
     always, restrict, true, outside(Untracked::Settings)},
}};

// "none" is accepted here too: alone it stops the restriction, but with "formatting" true it is
// stored as the mode, giving a document that is protected with only the formatting limit.
constexpr std::array<std::string_view, 5> MODES = {"none", "readOnly", "comments", "trackedChanges", "forms"};

// A password held only in memory that is wiped when it is released.
class Password {
 public:
  explicit Password(std::string_view text) : m_bytes(text.begin(), text.end()) {}
  // The view borrows the wiped storage, so it must not outlive the Password it came from.
  std::string_view view() const { return {reinterpret_cast<const char*>(m_bytes.data()), m_bytes.size()}; }
  bool empty() const { return m_bytes.empty(); }

 private:
  crypt::SecretBytes m_bytes;
};

// The "password" parameter when it is text; empty otherwise.
Password password_param(const json::Value& params) {
  const json::Value* value = params.get("password");
  const std::string* text = value ? value->as_string() : nullptr;
  return Password(text ? std::string_view(*text) : std::string_view());
}

// Starts a restriction or replaces one that has no password. Everything that can fail comes before
// the first write to the settings, so an error here leaves the current restriction as it was.
[[nodiscard]] CmdResult<json::Value> enforce(Session& session, const std::string& mode, std::optional<bool> formatting,
                               const json::Value& params) {
  doc::Settings& settings = session.doc.settings;
  if (settings.protection && !settings.protect_hash.empty()) {
    return std::unexpected(CmdError::not_available("the document is protected with a password: stop protection first"));
  }
  // A call with just "formatting" false arrives here with mode "none" and lifts the whole
  // restriction, including a mode set earlier. The empty password is enough, because a protected
  // document with a stored hash was turned away above.
  if (mode == "none" && formatting != true) return stop_protection(session, "");
  crypt::HashAttrs hash;
  const Password password = password_param(params);
  // Without a password `hash` stays as constructed, so the assignment below also replaces a hash
  // left from before.
  if (!password.empty()) {
    auto made = crypt::protection_hash(password.view(), SPIN_COUNT);
    if (!made) {
      const docx::DocxError& e = made.error();
      return std::unexpected(CmdError::bad_params(e.detail().empty() ? e.to_string() : e.detail()));
    }
    hash = std::move(*made);
  }
  settings.protection = mode;
  // Leaving out "formatting" turns the limit off; the earlier value is not kept.
  settings.protect_formatting = formatting.value_or(false);
  settings.protect_hash = std::move(hash);
  // Tracking is only ever switched on here. stop_protection doesn't switch it off again.
  if (mode == "trackedChanges") settings.track_changes = true;
  return state(session);
}

// Takes the list as the complete set of locked styles, not as an addition. With A locked and B
// unlocked, ["B"] locks B and unlocks A, and an empty list unlocks every style. Entries that match
// no style have no effect.
[[nodiscard]] CmdResult<void> set_locked_styles(Session& session, const json::Value& list) {
  const json::Array* entries = list.as_array();
  if (!entries) return std::unexpected(CmdError::bad_params("`lockedStyles` is a list of style ids or names"));
  if (session.doc.settings.protection) {
    return std::unexpected(CmdError::not_available("stop protection before changing the formatting restrictions"));
  }
  std::vector<std::string_view> names;
  for (const json::Value& entry : *entries) {
    // Only text entries count towards the limit, and those beyond it are ignored without an error.
    // The views point into `list`, which outlives them.
    if (names.size() == MAX_LOCKED_STYLES) break;
    if (const std::string* text = entry.as_string()) names.push_back(*text);
  }
  // Ids must match exactly, while names match in any ASCII case.
  const auto named = [&](const doc::Style& style) {
    return std::any_of(names.begin(), names.end(), [&](std::string_view name) {
      return style.id == name || ascii::iequals(style.name, name);
    });
  };
  // The sheet is shared with the undo history: copy it only for a change.
  const auto& styles = session.doc.styles->styles;
  const bool changes = std::any_of(styles.begin(), styles.end(), [&](const doc::Style& s) { return s.locked != named(s); });
  if (!changes) return {};
  // The list is fetched anew through make_mut, since `styles` may still refer to the shared sheet.
  for (doc::Style& style : session.doc.styles.make_mut().styles) style.locked = named(style);
  return {};
}

}  // namespace

// The array has static storage, so the span stays valid for the life of the program.
std::span<const CommandSpec> specs() { return SPECS; }

// Picks one action in a fixed order: a text "exception" is handled alone and the other members are
// ignored, then "lockedStyles" is applied, then a stop wins over a start. Parameters that are
// empty or not an object only report the state.
CmdResult<json::Value> restrict(Session& session, const json::Value& params) {
  const json::Object* members = params.as_object();
  if (!members || members->empty()) return state(session);

  if (const json::Value* exception = params.get("exception"); exception && exception->as_string()) {
    if (session.doc.settings.protection) {
      return std::unexpected(CmdError::not_available("stop protection before changing the exceptions"));
    }
    const std::string& what = *exception->as_string();
    if (what == "add") {
      TRY(add_exception(session));
    } else if (what == "remove" || what == "removeAll") {
      TRY(remove_exceptions(session, what == "removeAll"));
    } else {
      return std::unexpected(CmdError::bad_params(R"(`exception` is "add", "remove" or "removeAll")"));
    }
    return state(session);
  }

  // Must come before enforcing, because set_locked_styles refuses once a mode is set. In this
  // order one call can choose the styles and start the restriction.
  if (const json::Value* locked = params.get("lockedStyles")) TRY(set_locked_styles(session, *locked));

  std::optional<std::string> mode;
  if (const json::Value* value = params.get("mode"); value && value->as_string()) {
    const std::string& text = *value->as_string();
    if (std::find(MODES.begin(), MODES.end(), text) == MODES.end()) {
      return std::unexpected(CmdError::bad_params(fmt::format(
          "unknown `mode` {}: none, readOnly, comments, trackedChanges or forms", json::Value(text).to_compact())));
    }
    mode = text;
  }
  std::optional<bool> formatting;
  if (const json::Value* value = params.get("formatting")) formatting = value->as_bool();

  const json::Value* stop = params.get("stop");
  // A true "stop" wins even beside another mode: {"mode": "readOnly", "stop": true} stops. Mode
  // "none" with "formatting" true is not a stop and goes on to `enforce`.
  if ((stop && stop->as_bool() == true) || (mode && *mode == "none" && formatting != true)) {
    const Password password = password_param(params);
    return stop_protection(session, password.view());
  }
  if (mode) return enforce(session, *mode, formatting, params);
  if (!formatting) return state(session);
  return enforce(session, "none", formatting, params);
}

CmdResult<void> add_exception(Session& session) {
  // An exception never starts or ends inside a check box, which holds only
  // its symbol.
  const auto [from, to] = session.sel.ordered();
  const auto [start, end] = controls::beside_check_boxes(session, from, to);
  // Compared after the check box adjustment, so the test applies to the ends where the markers
  // will really go.
  if (start.story != end.story || start == end) {
    return std::unexpected(CmdError::bad_params("select the text that stays editable"));
  }
  const std::vector<doc::PermRange> ranges = session.doc.perm_ranges();
  // A new id is one above the largest in use: 0 with no ranges, 8 when 3 and 7 exist. At
  // UINT32_MAX it stays there, as adding one would wrap to 0.
  uint32_t id = 0;
  if (!ranges.empty()) {
    uint32_t largest = 0;
    for (const doc::PermRange& range : ranges) largest = std::max(largest, range.id);
    id = largest == UINT32_MAX ? largest : largest + 1;
  }
  // The end first, so that the start's position stays where it was.
  if (auto placed = session.doc.insert_object(end, InlineObject(InlineObject::PermEnd{id}), doc::CharProps{}); !placed) {
    return std::unexpected(CmdError::from(placed.error()));
  }
  auto after_start =
      session.doc.insert_object(start, InlineObject(InlineObject::PermStart{id, "everyone", ""}), doc::CharProps{});
  if (!after_start) return std::unexpected(CmdError::from(after_start.error()));
  // `end` is the place just before the end marker. A start marker put into the same paragraph
  // pushes it along by one anchor: with text selected from 4 to 10 and an anchor of length n, the
  // focus becomes 10 + n. In another paragraph the offset doesn't move.
  doc::Pos focus = end;
  if (focus.story == start.story && focus.path == start.path) focus.off += doc::OBJECT_ANCHOR.size();
  session.sel = Selection{*after_start, focus};
  return {};
}

// Works in two passes: it collects the ids of the chosen ranges, then deletes every start and end
// marker carrying one of them, in all stories. Matching by id removes both halves of a range even
// when they lie in different paragraphs.
CmdResult<void> remove_exceptions(Session& session, bool all) {
  const auto [sel_start, sel_end] = session.sel.ordered();
  std::set<uint32_t> chosen;
  for (const doc::PermRange& range : session.doc.perm_ranges()) {
    // Both bounds are inclusive, so a caret at 9 touches a range from 5 to 9 and a caret at 10
    // doesn't. The group and editor are not looked at, so ranges meant for other users go as well.
    if (all || (range.start.story == sel_start.story && range.start <= sel_end && range.end >= sel_start)) {
      chosen.insert(range.id);
    }
  }
  if (chosen.empty()) return {};
  for (const doc::StoryRef story : session.doc.story_refs()) {
    for (const doc::Path& path : session.doc.para_paths(story)) {
      const doc::Paragraph* para = session.doc.para(story, path);
      if (!para) continue;
      // Offsets are gathered from the read-only paragraph first, so para_mut is called only where
      // there is a marker to delete.
      std::vector<uint64_t> anchors;
      for (uint64_t off : para->object_offsets()) {
        const auto object = para->object_at(off);
        if (!object) continue;
        const InlineObject& o = *object->first;
        const auto* start = o.as<InlineObject::PermStart>();
        const auto* end = o.as<InlineObject::PermEnd>();
        if ((start && chosen.count(start->id)) || (end && chosen.count(end->id))) anchors.push_back(off);
      }
      if (anchors.empty()) continue;
      auto changed = session.doc.para_mut(story, path);
      if (!changed) return std::unexpected(CmdError::from(changed.error()));
      // Deletes from the back, so the offsets still to come stay valid. With markers at 2 and 9,
      // removing the one at 2 first would shift the other. This relies on object_offsets being in
      // ascending order.
      for (auto it = anchors.rbegin(); it != anchors.rend(); ++it) {
        if (auto deleted = (*changed)->delete_range(*it, *it + doc::OBJECT_ANCHOR.size()); !deleted) {
          return std::unexpected(CmdError::from(deleted.error()));
        }
      }
    }
  }
  // Paragraphs may now be shorter than the offsets the selection holds.
  session.clamp_selection();
  return {};
}

// The password is checked before anything is cleared, so a refusal leaves the restriction in
// force. Without a mode there is no check, and the formatting flag and hash are simply reset.
// Locked styles and exception markers stay in the document for the next time.
CmdResult<json::Value> stop_protection(Session& session, std::string_view password) {
  doc::Settings& settings = session.doc.settings;
  if (settings.protection) {
    switch (crypt::check_protection_password(settings.protect_hash, password)) {
      case crypt::PasswordCheck::NoHash:
      case crypt::PasswordCheck::Match:
        break;
      case crypt::PasswordCheck::Mismatch:
        // A missing password gets its own message, so the user is asked for one instead of being
        // told it was wrong.
        if (password.empty()) {
          return std::unexpected(CmdError::bad_params("type the document's password to stop protection"));
        }
        return std::unexpected(CmdError::bad_params("the password is incorrect"));
      case crypt::PasswordCheck::Unsupported:
        return std::unexpected(CmdError::not_available("This password type isn't supported"));
    }
  }
  settings.protection.reset();
  settings.protect_formatting = false;
  settings.protect_hash.clear();
  return state(session);
}

json::Value state(const Session& session) {
  const doc::Document& doc = session.doc;
  json::Array locked;
  for (const doc::Style& style : doc.styles->styles) {
    if (style.locked) locked.emplace_back(style.id);
  }
  json::Array regions;
  for (const doc::PermRange& range : doc.perm_ranges()) {
    // Only regions this user may edit are listed and counted, so "exceptions" can be 0 while
    // "removeAll" still finds ranges to delete.
    if (!editable_by(range, session.user_name)) continue;
    regions.push_back(json::Value::object({{"end", pos_json(range.end)}, {"start", pos_json(range.start)}}));
  }
  json::Value out = json::Value::object();
  // The count has to be read before `regions` is moved from below.
  out.set("exceptions", static_cast<uint64_t>(regions.size()));
  out.set("formatting", doc.settings.protect_formatting);
  out.set("lockedStyles", json::Value(std::move(locked)));
  out.set("password", !doc.settings.protect_hash.empty());
  // Null means no protection at all, unlike the text "none", which means that protection is on
  // with no editing mode.
  out.set("protection", doc.settings.protection ? json::Value(*doc.settings.protection) : json::Value());
  out.set("regions", json::Value(std::move(regions)));
  return out;
}

}  // namespace brivel::engine::cmd::protect
