#pragma once
// Session: one open document with everything editing it needs between two
// commands.
//
// How it works
// ------------
// A session owns exactly one Document, its selection, its view settings,
// its undo and redo history and the per-document state of the command
// modules; it shares its command table (Registry) by reference count.
// Every change a front end makes goes through Session::run (run.cpp):
//
//   look the id up → ask its availability test → (mutating) protection
//   check → record for macros and repeat → (mutating) snapshot and undo
//   checkpoint → call the handler through the column dispatcher, catching
//   an exception as "{id} panicked: {message}" → on failure roll the
//   document, selection and stacks back to the snapshot → on success the
//   after-steps in fixed order (tracked formatting, counters, a kept
//   paragraph, text boxes, connectors, selection clamp, go-back history,
//   outline, object selection).
//
// Undo steps are whole-document snapshots (history.cpp); they are cheap
// because every block list holds its blocks shared. The undo stack holds
// at most UNDO_LIMIT steps; consecutive typing joins one "Typing" step.
//
// Handlers get the session mutably and may run further commands through
// Session::run. Nothing here is locked: one thread at a time.

#include "doc/document/document.h"
#include "doc/edit/fragment.h"
#include "engine/cmd/clock.h"
#include "engine/cmd/column/column.h"
#include "engine/cmd/edit/clip_history.h"
#include "engine/cmd/edit/find_state.h"
#include "engine/cmd/mailings/merge_state.h"
#include "engine/cmd/outline/outline_memo.h"
#include "engine/cmd/review/comment_memo.h"
#include "engine/cmd/review/count_memo.h"
#include "engine/cmd/review/pending_move.h"
#include "engine/command.h"
#include "engine/io/file_access.h"
#include "engine/io/password.h"
#include "engine/keymap.h"
#include "engine/page_layout.h"
#include "engine/prefs.h"
#include "engine/ribbon.h"
#include "engine/selection.h"
#include "engine/speech/read_aloud.h"
#include "engine/undo.h"
#include "engine/view_state.h"
#include "base/arc.h"
#include "json/value.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace brivel::layout::page {
struct DocLayout;
}

namespace brivel::engine {

/// The pages a print chose: layout page indices in printing order (a page
/// once per copy), how many pages were chosen and how many copies.
struct PrintPlan {
  std::vector<uint32_t> pages;
  uint64_t chosen = 0;
  uint32_t copies = 1;
};
/// Plans a print from the command's parameters, the page count and the
/// pages of the selection (first, last).
using PrintPlanner = std::function<CmdResult<PrintPlan>(const json::Value& params, size_t page_count,
                                                        std::pair<size_t, size_t> selection)>;
/// A printed PDF with its plan and the warnings of writing it.
struct PrintedPdf {
  std::string bytes;
  PrintPlan plan;
  std::vector<std::string> warnings;
};

/// A command id with its parameters, as macros and the repeat memory keep it.
struct CommandCall {
  std::string id;
  json::Value params;

  friend bool operator==(const CommandCall&, const CommandCall&) = default;
};

/// A macro being recorded.
struct Recording {
  std::string name;
  std::vector<CommandCall> calls;
};

/// The format painter's copied formatting.
struct Painter {
  doc::CharProps chars;
  /// None when picked from characters inside one paragraph: those carry
  /// their character formatting only, and painting leaves the target's
  /// paragraphs (style, list, indents) alone.
  std::optional<doc::ParaProps> para;
  /// Stays on after one use.
  bool sticky = false;
};

/// A version of the document kept by the versions command.
struct Version {
  std::string label;
  /// When it was kept, YYYY-MM-DDTHH:MM:SSZ.
  std::string stamp;
  doc::Document doc;
};

/// A Quick Part: content saved from the selection, with what it needs of
/// the document it was saved from when it goes into another one.
struct QuickPart {
  doc::Fragment fragment;
  /// The pictures the content shows, and the list definitions and styles
  /// of the document it was saved from; no body.
  doc::Document source;
  /// The session's document generation when it was saved.
  uint64_t generation = 0;
};

/// The equation being edited: where its object is anchored, the caret's
/// path into its node tree and the caret offset there.
struct MathEdit {
  doc::Pos pos;
  std::vector<uint32_t> path;
  uint64_t caret = 0;

  friend bool operator==(const MathEdit&, const MathEdit&) = default;
};

/// A session keeps at most this many requests for a user interface.
inline constexpr size_t UI_REQUEST_LIMIT = 64;

class Session {
 public:
  // --- the document and its editing state
  doc::Document doc;
  Selection sel;
  ViewState view;
  /// Properties for the next typed text while the selection is collapsed.
  std::optional<doc::CharProps> typing;
  /// The file the document was opened from or saved to.
  std::optional<std::string> path;
  /// What the reader passed over when the document was opened ("x.docx:
  /// word/footnotes.xml is damaged (CRC mismatch): footnotes not read"),
  /// kept for `file.info`; emptied when the document is replaced.
  std::vector<std::string> read_warnings;
  /// Where the paths given to commands may reach: every command that opens
  /// or writes a file by a path it was given goes through this (open by
  /// default; the MCP server confines it to its folder).
  io::FileAccess files;
  /// The internal clipboard and the plain text of the last copy.
  std::optional<doc::Fragment> clipboard;
  std::optional<cmd::review::PendingMove> pending_move;
  /// Built-in styles that commands run under change tracking copied into
  /// the document, which lacked them: Reject All takes such a style away
  /// again once nothing names it, while one the document held before stays.
  /// It follows the document: a style it no longer holds as the built-in
  /// copy is forgotten, and it is emptied when the document is replaced.
  /// Each copy keeps the ids of the styles that already named it when it
  /// was copied in (a base, next or linked style the file named without
  /// defining): those names keep nothing, as they kept nothing before.
  std::map<std::string, std::vector<std::string>, std::less<>> tracked_style_copies;
  std::string clipboard_text;
  /// The Clipboard pane's items; not part of undo steps.
  cmd::edit::ClipHistory clip_history;
  /// The find texts and options; they persist from one find to the next.
  cmd::edit::FindState find;
  /// A note for the user from the last command that left one (such as the
  /// count of "edit.replaceAll").
  std::string message;
  std::shared_ptr<const Registry> registry;
  std::string user_name = "Brivel User";
  /// As set by the options command; empty means derived from user_name.
  std::string initials;
  std::optional<Painter> painter;
  /// The display text of the last failed command.
  std::string last_error;
  /// Shared steps, the top at the end.
  std::vector<Arc<Undo>> undo_stack;
  std::vector<Arc<Undo>> redo_stack;
  /// For a picture whose bytes an adjustment replaced: the media name of
  /// its unadjusted bytes.
  std::unordered_map<std::string, std::string> picture_sources;
  /// The last mutating command, for "edit.repeat" (no password members).
  std::optional<CommandCall> repeat;
  std::optional<Recording> recording;
  std::map<std::string, std::vector<CommandCall>> macros;
  /// At most 50, the oldest first.
  std::vector<Version> versions;
  /// Quick Parts (AutoText) by name, in byte order; kept across documents.
  std::map<std::string, QuickPart> quick_parts;
  /// The mail-merge state: kind, recipient list, previewed record; a new
  /// document leaves it as it is.
  cmd::mailings::MergeState merge;
  /// The reading aloud of the document; dropping the session stops it.
  speech::ReadAloud read_aloud;
  std::string citation_style;
  /// Requests for a user interface, such as {"open": "zoom"}, the oldest
  /// first; at most UI_REQUEST_LIMIT (request_ui drops the oldest).
  std::vector<json::Value> ui_requests;
  Prefs prefs;
  KeyMap keymap;
  RibbonLayout ribbon;
  /// The equation being edited. The selection stays the caret on its
  /// anchor while it is; a selection put anywhere else has left it.
  std::optional<MathEdit> math_edit;
  /// The password of an encrypted document, reused when saving.
  std::optional<io::Password> password;
  /// The further objects of a multiple object selection.
  std::vector<doc::Pos> selected_objects;
  /// The column block; valid only while the selection matches it.
  std::optional<cmd::column::ColumnBlock> column;
  /// Places of recent edits for "edit.goBack", oldest first, at most 4.
  std::vector<doc::Pos> back_history;
  /// The horizontal position that vertical caret movement keeps.
  std::optional<float> goal_x;
  /// The page (from 0) the layout's caret queries prefer: it decides among
  /// the pages a header or footer story is shown on.
  uint64_t caret_page = 0;
  /// Undo steps dropped at the limit.
  uint64_t undo_dropped = 0;
  /// +1 after every change of the document.
  uint64_t changes = 1;
  /// +1 each time the document is replaced.
  uint64_t generation = 1;
  uint64_t back_cursor = 0;
  /// Changed since opened or saved.
  bool dirty = false;
  /// The top undo step is a "Typing" step that further typing joins.
  bool typing_run = false;
  /// One-shot: the next command joins the undo step on top.
  bool join_next = false;
  /// Set by a mutating handler that changed nothing: Session::run then
  /// takes its undo step back and leaves the dirty flag alone.
  bool unchanged = false;
  bool autosave = true;
  /// The proofing language of typed text is detected automatically; a
  /// preference of the session, untouched by undo.
  bool detect_language = true;
  /// Typed equations are read as LaTeX.
  bool equation_latex = false;
  /// Text typed into an equation goes in as normal (non-math) text, with
  /// no autocorrect or build-up.
  bool equation_normal_text = false;
  bool column_mode = false;
  /// The time of stamps (save stamps, revision dates).
  cmd::Clock clock = cmd::now_unix;
  /// The outline levels and text hashes of the body's blocks, remembered
  /// per block for Outline view and its upkeep.
  cmd::outline::OutlineMemo outline_memo;
  /// Word count's counts per unchanged chunk of the counted stories and
  /// lines per story of the last layout it counted.
  cmd::review::CountMemo count_memo;
  /// The last comment listing, and the comment and part maps as last read,
  /// given again while what they were made from is unchanged.
  cmd::review::CommentMemo comment_memo;
  /// Lays the document out into pages; none while page layout is not part
  /// of the build, and then nothing has pages.
  std::shared_ptr<Layouter> layouter;

  /// A session over `document` with the whole command table; the caret at
  /// the start of the body.
  explicit Session(doc::Document document);
  /// The same with a given command table.
  Session(doc::Document document, std::shared_ptr<const Registry> registry);
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;
  Session(Session&&) noexcept;
  Session& operator=(Session&&) noexcept;
  ~Session();

  /// Runs a command: see the header comment and run.cpp.
  [[nodiscard]] CmdResult<json::Value> run(std::string_view id, const json::Value& params);

  /// Replaces the document: a new generation, the citation style from the
  /// new document, the password wiped, the caret at the start of the body,
  /// the selection states, go-back history, undo history and the read
  /// warnings emptied.
  void set_document(doc::Document document);

  /// Appends a request for a user interface, dropping the oldest beyond
  /// UI_REQUEST_LIMIT, since nothing in a headless session takes them.
  void request_ui(json::Value request);

  /// The properties typed text gets at the caret.
  doc::CharProps typing_props() const;
  /// `initials` trimmed, or the first character of each word of user_name.
  std::string user_initials() const;
  /// Before a save: "modified" now, "created" now if empty,
  /// "lastModifiedBy" the user, "revision" + 1 (saturating).
  void stamp_save();
  /// The session clock's time as YYYY-MM-DDTHH:MM:SSZ.
  std::string now_iso() const;
  /// The plain text from the selection's start to its end.
  std::string selected_text() const;
  /// Brings both ends of the selection and the equation being edited into
  /// the current document (ending equation editing when it is gone, or
  /// when the selection has left it).
  void clamp_selection();
  /// Ends equation editing when the selection is no longer the caret on
  /// the equation's anchor: it was put elsewhere, by a caller or by a
  /// command, and the anchor's position may no longer name that equation.
  void leave_equation_left_by_selection();
  /// The laid-out document, laid out again only when the document, the
  /// zoom, the view mode or the outline state changed since the last call;
  /// nullptr without a layouter.
  std::shared_ptr<const PageLayout> layout();
  /// The laid-out document as `layout()` would give it when it is kept and
  /// current; nullptr when it would have to be laid out.
  std::shared_ptr<const PageLayout> kept_layout() const;
  /// The same, laid out only as far as the page after the one showing
  /// `pos` (the caret queries about it and moves to the next line or page
  /// find what they need); further pages are laid out when asked for.
  std::shared_ptr<const PageLayout> layout_to(const doc::Pos& pos);
  /// The same through at least `pages` pages (fewer when the document has
  /// fewer).
  std::shared_ptr<const PageLayout> layout_pages(size_t pages);
  /// Drops the laid-out document and clears the layouter's cache, so that
  /// the next layout() lays everything out afresh.
  void relayout();
  /// A layout for output: print view, a fresh cache (nothing of the
  /// session's is used or changed), comment balloons when `comments` (the
  /// output's markup) and the track-changes option "comments" are on, and
  /// deleted text left out when the output has no markup.
  std::shared_ptr<const layout::page::DocLayout> export_layout_with(bool comments) const;
  /// The PDF of the pages `planner` chooses; the "markup" parameter, else
  /// the print-markup preference, shows revisions and comments.
  [[nodiscard]] CmdResult<PrintedPdf> print_pdf(const json::Value& params, const PrintPlanner& planner) const;
  /// The pages (from 0) of the selection's start and end; the end's page
  /// when found and not before the start's, else the start's (0 when the
  /// start is on no page).
  std::pair<size_t, size_t> current_pages(const layout::page::DocLayout& layout) const;

  /// Tracked deletions are hidden in this view: markup off, insertions and
  /// deletions not shown, or deletions shown as hidden.
  bool hides_deleted() const;
  /// Deletions stand in balloons beside the page (print view, balloons for
  /// revisions, no pane or reading layout).
  bool deletions_in_balloons() const;

  /// The rows of the column block while the selection's anchor and focus
  /// equal the block's; nothing otherwise (which differs from no rows).
  std::optional<std::vector<Segment>> column_segments() const;

  /// True when the document is protected and taking the top step of the
  /// undo stack (or, with `redo`, the redo stack) would change that.
  bool step_lifts_protection(bool redo) const;

  // --- history (history.cpp)
  /// Pushes a step of the current state; "Typing" joins a running typing step.
  void checkpoint(std::string_view label);
  /// Pushes a step made of the given state and the current typing
  /// properties; the redo stack stays.
  void push_undo(std::string_view label, doc::Document document, Selection selection);
  /// False when there was nothing to undo.
  bool undo();
  /// False when there was nothing to redo.
  bool redo();
  /// Empties both stacks and ends the typing run.
  void reset_history();
  /// The next recent edit place to return to, clamped; none when there is none.
  std::optional<doc::Pos> go_back();

 private:
  // What the kept layout was made from. The web width counts only outside
  // the print view; formatting marks, field codes and the proofing
  // preferences are not part of it: their commands call relayout().
  struct LayoutKey {
    uint64_t changes = 0;
    uint64_t generation = 0;
    float web_width = 0;
    ViewMode mode = ViewMode::Print;
    bool proofing = false;
    std::optional<cmd::outline::OutlineState> outline;
    bool hide_deleted = false;
    bool deletions_in_balloons = false;

    friend bool operator==(const LayoutKey&, const LayoutKey&) = default;
  };
  LayoutKey layout_key() const;
  std::shared_ptr<const PageLayout> layout_for(const LayoutNeed& need);
  std::shared_ptr<const PageLayout> m_layout;
  LayoutKey m_layout_key;
  /// What the kept layout was asked for.
  LayoutNeed m_need;
};

}  // namespace brivel::engine
