// Undo, redo and the go-back history of a session.
#include "engine/session.h"

#include <utility>

namespace brivel::engine {
namespace {

constexpr std::string_view TYPING = "Typing";

// Pushes a step and drops the oldest when the stack was full.
void push_limited(Session& s, Arc<Undo> step) {
  if (s.undo_stack.size() >= UNDO_LIMIT) {
    s.undo_stack.erase(s.undo_stack.begin());
    s.undo_dropped += 1;
  }
  s.undo_stack.push_back(std::move(step));
}

// Takes the top step of `from`, swaps its state with the session's, and
// pushes the session's former state under the same label onto `to`.
bool swap_top(Session& s, std::vector<Arc<Undo>>& from, std::vector<Arc<Undo>>& to) {
  s.typing_run = false;
  if (from.empty()) return false;
  Arc<Undo> top = std::move(from.back());
  from.pop_back();
  // Unshared, the step's content is taken; shared (a snapshot holds it
  // too), it is copied first.
  Undo& step = top.make_mut();
  std::swap(s.doc, step.doc);
  std::swap(s.sel, step.sel);
  std::swap(s.typing, step.typing);
  to.push_back(std::move(top));
  s.changes += 1;
  s.dirty = true;
  return true;
}

}  // namespace

void Session::checkpoint(std::string_view label) {
  if (label == TYPING) {
    if (typing_run) return;
    typing_run = true;
  } else {
    typing_run = false;
  }
  push_limited(*this, Arc<Undo>(Undo(std::string(label), doc, sel, typing)));
  redo_stack.clear();
}

void Session::push_undo(std::string_view label, doc::Document document, Selection selection) {
  push_limited(*this, Arc<Undo>(Undo(std::string(label), std::move(document), std::move(selection), typing)));
  typing_run = false;
}

bool Session::undo() { return swap_top(*this, undo_stack, redo_stack); }

bool Session::redo() { return swap_top(*this, redo_stack, undo_stack); }

void Session::reset_history() {
  undo_stack.clear();
  redo_stack.clear();
  typing_run = false;
}

std::optional<doc::Pos> Session::go_back() {
  const size_t n = back_history.size();
  if (n == 0) return std::nullopt;
  if (n == 1) {
    back_cursor += 1;
    return doc.clamp(back_history.front());
  }
  for (size_t tries = 0; tries < n; ++tries) {
    const uint64_t c = back_cursor;
    back_cursor = c + 1;
    const doc::Pos entry = doc.clamp(back_history[n - 1 - c % n]);
    if (entry != sel.focus) return entry;
  }
  return doc.clamp(back_history.back());
}

}  // namespace brivel::engine
