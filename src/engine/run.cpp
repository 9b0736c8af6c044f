// Session::run: the one road every command takes.
#include "engine/session.h"

#include "doc/style/style_sheet.h"
#include "engine/cmd/builtin_styles.h"
#include "engine/cmd/column/column.h"
#include "engine/cmd/connectors/connectors.h"
#include "engine/cmd/controls/controls.h"
#include "engine/cmd/fmt_revisions/fmt_revisions.h"
#include "engine/cmd/note_places.h"
#include "engine/cmd/outline/outline.h"
#include "engine/cmd/params.h"
#include "engine/cmd/protect/protect.h"
#include "engine/cmd/text_edit.h"

#include <exception>
#include <fmt/format.h>
#include <initializer_list>
#include <set>
#include <string>
#include <utility>

namespace brivel::engine {
namespace {

// What a failed mutating command is rolled back to.
struct Snapshot {
  doc::Document doc;
  Selection sel;
  // The formatting typing takes: a command may reset it before it fails.
  std::optional<doc::CharProps> typing;
  std::vector<Arc<Undo>> undo_stack;
  std::vector<Arc<Undo>> redo_stack;
  bool typing_run;
  uint64_t undo_dropped;
  std::optional<cmd::column::ColumnBlock> column;
};

bool is_one_of(std::string_view id, std::initializer_list<std::string_view> ids) {
  for (std::string_view candidate : ids) {
    if (id == candidate) return true;
  }
  return false;
}

// Commands after which controls may hold what the document held before
// (history, resolving changes, comparison, the file commands): the rest
// may not put into a control what it cannot hold.
// Notes the built-in styles the command just run copied in under
// tracking, and forgets those the document no longer holds as the built-in
// copy (an undo took the copy away, a command redefined it). A copy made
// untracked is the document's own.
void note_style_copies(Session& session, const doc::Document& before) {
  auto& copies = session.tracked_style_copies;
  if (Arc<doc::StyleSheet>::ptr_eq(session.doc.styles, before.styles)) return;
  std::erase_if(copies, [&](const auto& entry) { return !cmd::builtin_copy(session.doc, entry.first); });
  for (const doc::Style& style : session.doc.styles->styles) {
    if (before.styles->get(style.id)) continue;
    if (session.doc.settings.track_changes && cmd::builtin_copy(session.doc, style.id)) {
      std::vector<std::string> named_by;
      for (const doc::Style& other : before.styles->styles) {
        if (other.based_on == style.id || other.next == style.id || other.linked == style.id) {
          named_by.push_back(other.id);
        }
      }
      copies.insert_or_assign(style.id, std::move(named_by));
    } else {
      copies.erase(style.id);
    }
  }
}

bool holds_checked_after(std::string_view id) {
  if (id.starts_with("review.accept") || id.starts_with("review.reject") || id.starts_with("file.")) return false;
  return !is_one_of(id, {"edit.undo", "edit.redo", "review.compare", "review.combine"});
}

// The label of the undo step of a mutating command.
constexpr std::string_view TYPING = "Typing";

// Where the caret goes when equation editing ends: just after the
// equation's anchor character (U+FFFC, three bytes in UTF-8).
constexpr uint64_t ANCHOR_BYTES = 3;

// The places of recent edits that "edit.goBack" returns to.
constexpr size_t BACK_HISTORY_LIMIT = 4;

// Calls the handler; an exception out of it is the command's failure.
[[nodiscard]] CmdResult<json::Value> call_handler(Session& session, std::string_view id, const CommandSpec& spec,
                                    const json::Value& params) {
  const auto panicked = [&](std::string_view message) {
    return std::unexpected(CmdError::failed(fmt::format("{} panicked: {}", id, message)));
  };
  try {
    return cmd::column::dispatch(session, id, spec.mutates, spec.handler, params);
  } catch (const std::exception& e) {
    return panicked(e.what());
  } catch (const char* message) {
    return panicked(message ? message : "");
  } catch (const std::string& message) {
    return panicked(message);
  } catch (...) {
    return panicked("");
  }
}

}  // namespace

CmdResult<json::Value> Session::run(std::string_view id, const json::Value& params) {
  // The one-shot join flag is spent by every call, even a failed lookup.
  const bool join = std::exchange(join_next, false);
  // A handler may replace session state, the table included; this call
  // keeps its own reference.
  const std::shared_ptr<const Registry> table = registry;

  const CommandSpec* spec = table ? table->get(id) : nullptr;
  if (!spec) return std::unexpected(CmdError::unknown_command(std::string(id)));
  // Parameters from any source obey the JSON reader's nesting limit, so
  // that no handler walks a value deeper than a parsed one can be.
  if (cmd::nesting_depth(params) > cmd::MAX_PARAM_DEPTH) {
    return std::unexpected(CmdError::bad_params("recursion limit exceeded"));
  }
  // Whether an equation is still being edited decides what the command may
  // do, so a selection moved away since ends that first.
  leave_equation_left_by_selection();
  if (spec->available) {
    if (auto reason = spec->available(*this)) {
      return std::unexpected(CmdError::not_available(fmt::format("{}: {}", id, *reason)));
    }
  }

  bool check_regions = false;
  bool force_tracking = false;
  if (spec->mutates) {
    auto checked = cmd::protect::check_before(*this, id, params);
    if (!checked) return std::unexpected(std::move(checked).error());
    check_regions = *checked;
    // Under "trackedChanges" protection every change is tracked. The
    // setting is switched on after the snapshot, so that a command that
    // fails leaves it as it was.
    force_tracking = doc.settings.protection && *doc.settings.protection == "trackedChanges";
    // A command the table declares refused under tracking is refused here,
    // before anything of it is made, as its handler would refuse it.
    if (spec->tracking.kind == Tracking::Refused && (doc.settings.track_changes || force_tracking)) {
      CmdError refusal = cmd::untrackable(spec->tracking.what);
      last_error = refusal.to_string();
      return std::unexpected(std::move(refusal));
    }
  }

  // Macro recording and the repeat memory never keep a password.
  if (recording && !is_one_of(id, {"edit.undo", "edit.redo", "edit.repeat", "tools.macros", "tools.recordMacro"}) &&
      (spec->mutates || id.starts_with("caret.") || id.starts_with("select."))) {
    recording->calls.push_back(CommandCall{std::string(id), cmd::without_secrets(params)});
  }
  if (spec->mutates && !is_one_of(id, {"edit.repeat", "edit.undo", "edit.redo"})) {
    repeat = CommandCall{std::string(id), cmd::without_secrets(params)};
  }

  if (math_edit && (id.starts_with("text.") || id.starts_with("caret.") || id.starts_with("select.") ||
                    id.starts_with("edit.paste"))) {
    doc::Pos after = math_edit->pos;
    after.off += ANCHOR_BYTES;
    math_edit.reset();
    sel = Selection::caret(doc.clamp(after));
  }

  std::optional<Snapshot> snapshot;
  if (spec->mutates) {
    snapshot.emplace(Snapshot{doc, sel, typing, undo_stack, redo_stack, typing_run, undo_dropped, column});
    if (force_tracking) doc.settings.track_changes = true;
    std::string_view label = TYPING;
    if (!is_one_of(id, {"text.insert", "equation.type"})) {
      typing_run = false;
      label = spec->label;
    }
    if (!join || undo_stack.empty()) checkpoint(label);
  } else if (id.starts_with("caret.")) {
    typing_run = false;
  }

  if (spec->mutates ? !is_one_of(id, {"edit.cut", "edit.paste", "edit.pasteSpecial"})
                    : is_one_of(id, {"edit.undo", "edit.redo"})) {
    pending_move.reset();
  }

  const Selection before = sel;
  CmdResult<json::Value> result = call_handler(*this, id, *spec, params);

  if (result && check_regions && snapshot && !cmd::protect::outside_unchanged(snapshot->doc, *this, user_name)) {
    result = std::unexpected(
        CmdError::not_available(fmt::format("{}: only the editable regions of this protected document can change", id)));
  }

  if (result && snapshot && holds_checked_after(id)) {
    if (auto held = cmd::controls::check_still_holds(*this, snapshot->doc); !held) {
      result = std::unexpected(std::move(held).error());
    }
  }

  if (!result) {
    unchanged = false;
    if (snapshot) {
      doc = std::move(snapshot->doc);
      sel = std::move(snapshot->sel);
      typing = std::move(snapshot->typing);
      undo_stack = std::move(snapshot->undo_stack);
      redo_stack = std::move(snapshot->redo_stack);
      typing_run = snapshot->typing_run;
      undo_dropped = snapshot->undo_dropped;
      column = std::move(snapshot->column);
    }
    last_error = result.error().to_string();
    return result;
  }

  // A mutating handler that changed nothing leaves no undo step and no
  // change behind (the dialog case of Paste Special, say).
  const bool unchanged_step = std::exchange(unchanged, false) && snapshot;
  if (unchanged_step) {
    undo_stack = std::move(snapshot->undo_stack);
    redo_stack = std::move(snapshot->redo_stack);
    typing_run = snapshot->typing_run;
    undo_dropped = snapshot->undo_dropped;
  } else if (spec->mutates) {
    cmd::fmt_revisions::record(*this, id, snapshot->doc);
    note_style_copies(*this, snapshot->doc);
    changes += 1;
    dirty = true;
    doc.ensure_nonempty();
    doc.prune_text_boxes();
    // Whatever deleted a note's last reference deleted the note with it;
    // the text boxes only that note showed go too.
    if (cmd::drop_dereferenced_notes(doc, snapshot->doc) > 0) doc.prune_text_boxes();
    if (cmd::connectors::reroutes_after(id) && cmd::connectors::reroute(*this)) {
      changes += 1;
      dirty = true;
    }
  }

  clamp_selection();

  if (!spec->mutates && sel != before) typing_run = false;

  if (spec->mutates && !unchanged_step) {
    const doc::Pos& caret = sel.focus;
    if (!back_history.empty() && back_history.back().story == caret.story && back_history.back().path == caret.path) {
      back_history.back() = caret;
    } else {
      back_history.push_back(caret);
      if (back_history.size() > BACK_HISTORY_LIMIT) back_history.erase(back_history.begin());
    }
    back_cursor = 0;
  }

  cmd::outline::after_command(*this, before);

  if (!is_one_of(id, {"arrange.ungroup", "select.addObject"}) && (spec->mutates || sel != before)) {
    selected_objects.clear();
  }
  return result;
}

}  // namespace brivel::engine
