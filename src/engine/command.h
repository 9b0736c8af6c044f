#pragma once
// The command table.
//
// How it works
// ------------
// Every change and every query a front end makes is a named command. A
// command is a CommandSpec: constant data (five static texts, an
// availability test, a handler and the `mutates` flag), built once and
// never changed. Each command module exposes its fixed list of specs;
// cmd::registry() (engine/cmd/registry.h) concatenates the modules in their
// fixed order into a Registry, which indexes the ids by hash. A session
// holds its registry shared, and Session::run is the one place where a
// command is looked up and run (engine/session.h).
//
// Handlers are plain functions: they take the session and the JSON
// parameters and return a JSON value or a CmdError. They read their
// parameters with the `p` readers (engine/p.h).
//
// Every command that changes the document says how it behaves under Track
// Changes (`TrackingRule`): its changes are recorded as tracked changes, or
// it is refused while changes are tracked, or it changes what a word
// processor keeps outside tracking. The registry will not be built with a
// changing command that does not say, and Session::run refuses the refused
// ones before their handler runs; a recording handler that meets a case it
// cannot record refuses through cmd::untrackable (engine/cmd/text_edit.h).

#include "engine/cmd_error.h"
#include "engine/fwd.h"
#include "json/value.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace brivel::engine {

/// An availability test: no text when the command can run now, else the
/// reason why not.
using Available = std::optional<std::string_view> (*)(const Session&);
/// A command's work.
using Handler = CmdResult<json::Value> (*)(Session&, const json::Value& params);

/// The availability test that never refuses.
std::optional<std::string_view> always(const Session&);

/// How a command that changes the document behaves under Track Changes.
enum class Tracking : uint8_t {
  /// Not said: right only for a command that does not change the document.
  Unsaid,
  /// What it changes becomes tracked changes that Accept All and Reject All
  /// resolve.
  Recorded,
  /// Refused while changes are tracked, with "<what> can't be tracked: turn
  /// off Track Changes to make this change".
  Refused,
  /// Made outside tracking, as a word processor makes it; `Untracked` says
  /// what it changes.
  Outside,
};

/// What a word processor changes outside tracking, so that no tracked
/// change records it and Reject All leaves it as it is:
/// - Definitions: style, list and theme definitions and the template
///   they come from (a definition has no tracked form; text formatted with
///   one records its own change);
/// - Comments: comments, their replies, text and state, and their ranges;
/// - Bookmarks: bookmarks, bibliography sources, a field's lock and shown
///   code, a content control's own properties;
/// - Settings: the document's settings and properties (page colour, the
///   watermark, hyphenation, note numbering, protection, the citation
///   style, the mail-merge preview);
/// - HeadersFooters: headers and footers as parts (made, removed, opened
///   for editing, given a page number);
/// - Objects: an object's own formatting (size, place, wrapping, fill,
///   picture adjustments, chart and SmartArt content);
/// - Answers: answering tracked changes and switching tracking itself;
/// - NewDocument: a new document made in place of this one.
enum class Untracked : uint8_t {
  None,
  Definitions,
  Comments,
  Bookmarks,
  Settings,
  HeadersFooters,
  Objects,
  Answers,
  NewDocument,
};

/// The names of the Untracked kinds, in declaration order.
inline constexpr std::string_view UNTRACKED_NAMES[] = {
    "none", "definitions", "comments", "bookmarks", "settings", "headersFooters", "objects", "answers", "newDocument",
};

struct TrackingRule {
  Tracking kind = Tracking::Unsaid;
  /// Refused: what can't be tracked, as the refusal names it ("merging
  /// cells").
  std::string_view what;
  /// Outside: what it changes outside tracking.
  Untracked outside = Untracked::None;
};

/// The rules a command's entry gives.
inline constexpr TrackingRule RECORDED{Tracking::Recorded, {}, Untracked::None};
constexpr TrackingRule refused(std::string_view what) { return TrackingRule{Tracking::Refused, what, Untracked::None}; }
constexpr TrackingRule outside(Untracked kind) { return TrackingRule{Tracking::Outside, {}, kind}; }

struct CommandSpec {
  /// "namespace.lowerCamelName", unique in the table.
  std::string_view id;
  /// The human name ("Type Text").
  std::string_view label;
  /// Where the command sits, levels joined by " › " ("Home › Clipboard").
  std::string_view location;
  /// The built-in key binding, alternatives joined by " / "; empty for none.
  std::string_view shortcut;
  /// Documentation of the parameters and the result; nothing parses it.
  std::string_view params;
  Available available = always;
  Handler handler = nullptr;
  /// The command changes the document: it gets a snapshot, an undo step,
  /// the protection check and the after-steps of a change.
  bool mutates = false;
  /// How a command that changes the document behaves under Track Changes;
  /// every changing command says, no other one does.
  TrackingRule tracking{};
};

/// Empty when every spec's tracking rule fits it; otherwise what is wrong
/// with the first that does not: a changing command that says nothing, a
/// command that changes nothing and says, a refusal without its words, an
/// outside change without its kind.
std::optional<std::string> misdeclared_tracking(std::span<const CommandSpec> specs);

class Registry {
 public:
  /// Keeps the specs in the given order and indexes their ids; an id given
  /// twice leaves the later position in the index. A table with a
  /// misdeclared tracking rule (misdeclared_tracking) is a fault of the
  /// program: it aborts, naming the command.
  explicit Registry(std::vector<CommandSpec> specs);

  /// The `CommandSpec` with this id, or nullptr.
  const CommandSpec* get(std::string_view id) const;
  /// Every spec in registration order.
  std::span<const CommandSpec> specs() const { return m_specs; }
  size_t size() const { return m_specs.size(); }

  /// The command listing: one object per `CommandSpec`, in registration order, with
  /// "id", "label", "location", "mutates", "params" and "shortcut".
  json::Value describe() const;

 private:
  std::vector<CommandSpec> m_specs;
  // The keys view the specs' static id texts.
  std::unordered_map<std::string_view, size_t> m_index;
};

}  // namespace brivel::engine
