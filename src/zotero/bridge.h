#pragma once
// zotero::bridge: the document side of a transaction. `Bridge::handle`
// answers each call of Zotero's ("Application_…", "Document_…", "Field_…")
// by reading or changing one Session's document.
//
// The bridge edits the document directly, under one undo step "Zotero" for
// the whole transaction (taken before its first change, after asking the
// document's protection as a command "zotero" would be asked); the only
// commands it runs are "references.footnote" and "references.endnote",
// joined to that step. Field ids name Zotero's fields in reading order and
// stay put as long as the count of fields doesn't change.

#include "engine/fwd.h"
#include "engine/selection.h"
#include "zotero/fields.h"
#include "zotero/wire.h"

#include "doc/document/document.h"

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace brivel::doc {
struct Fragment;
}

namespace brivel::zotero::bridge {

/// The label of the transaction's undo step.
inline constexpr std::string_view UNDO_LABEL = "Zotero";
/// The link Zotero gives the text that stands in for a citation, followed
/// by the placeholder's id.
inline constexpr std::string_view PLACEHOLDER_LINK = "https://www.zotero.org/?";
/// The result of a new field when no text is given.
inline constexpr std::string_view NEW_RESULT = "{Citation}";
/// The most field ids one "Document_convert" takes; more are refused.
inline constexpr size_t MAX_CONVERT_IDS = 100'000;
/// The text of a change a protected document doesn't allow outside the
/// user's editable regions.
inline constexpr std::string_view OUTSIDE_REGIONS =
    "zotero: only the editable regions of this protected document can change";

/// What the bridge needs of the application around it.
class Host {
 public:
  virtual ~Host() = default;
  /// Shows a message; returns the number of the button pressed.
  virtual int64_t alert(std::string_view message, int64_t icon, int64_t buttons) = 0;
  /// Brings the document's window forward.
  virtual void activate() = 0;
};

/// The host without a user interface: alerts become notes.
class Headless : public Host {
 public:
  std::vector<std::string> notes;

  /// Keeps the message; 2 for buttons 3, else 1.
  int64_t alert(std::string_view message, int64_t icon, int64_t buttons) override;
  void activate() override {}
};

template <typename T>
using Expected = std::expected<T, std::string>;

// ------------------------------------------------------------ argument readers
// Positions count from 0; messages number them from 1 and start with the
// method's name.

/// true/false as 1/0; an integer; another number clamped to ±10^12 and cut
/// toward zero; a trimmed decimal string with an optional sign.
[[nodiscard]] Expected<int64_t> arg_i64(const wire::Call& call, size_t position);
/// The field id at position 1: arg_i64, and not negative.
[[nodiscard]] Expected<uint64_t> arg_id(const wire::Call& call);
/// null as the empty text, a string as itself, anything else compact JSON.
[[nodiscard]] Expected<std::string> arg_str(const wire::Call& call, size_t position);
/// Always position 3: true/false, a number other than 0, "1" or "true".
[[nodiscard]] Expected<bool> arg_bool(const wire::Call& call);
/// Twentieths of a point as points, clamped to ±1,584 points.
float twips(int64_t value);

// ------------------------------------------------------------ document helpers

/// Finishes a change: the document not empty, the change counted, the
/// session marked changed, the selection clamped.
void end_edit(engine::Session& session);
/// Deletes start..end, or with change tracking on marks it deleted (the
/// session user's own tracked insertions go for real); returns start.
[[nodiscard]] Expected<doc::Pos> remove_range(engine::Session& session, const doc::Pos& start, const doc::Pos& end);
/// Inserts the fragment at `at`, with change tracking on as an insertion
/// (its runs and the paragraph marks it brings); returns its end.
[[nodiscard]] Expected<doc::Pos> put_fragment(engine::Session& session, const doc::Pos& at, doc::Fragment fragment);
/// The plain text of a fragment without what is marked deleted.
std::string visible_text(doc::Fragment fragment);
/// Deletes the selected range (as remove_range); the selection becomes a
/// caret there, which is returned. Content controls locked against it
/// refuse.
[[nodiscard]] Expected<doc::Pos> delete_selection(engine::Session& session);
/// A position inside a content control whose contents are locked takes no
/// new text: the control's refusal, which is also the session's last error.
[[nodiscard]] Expected<void> check_insert(engine::Session& session, const doc::Pos& pos);
/// The body position of the reference of the note in `part`.
std::optional<doc::Pos> note_ref_pos(const engine::Session& session, uint32_t part);
/// Removes the note held in `story` when nothing but white space and
/// markers is left in it, with its reference; returns where the reference
/// was (the caret is put there).
std::optional<doc::Pos> remove_empty_note(engine::Session& session, const doc::StoryRef& story);
/// Adds the paragraph style "Bibliography" when the document has none.
void ensure_bib_style(engine::Session& session);

class Bridge {
 public:
  /// The field inserted by the last "Document_insertField".
  std::optional<uint64_t> pending;
  /// The id of each Zotero field, parallel to fields::list.
  std::vector<uint64_t> ids;
  /// The selection when the transaction began.
  std::optional<engine::Selection> saved_selection;
  /// "Application_getActiveDocument" calls: the document id given out.
  uint64_t documents = 0;
  /// The last id given out; ids are never reused.
  uint64_t next_id = 0;
  /// The transaction's undo step has been taken.
  bool in_edit = false;
  /// "Field_select" moved the selection.
  bool moved = false;
  bool completed = false;

  /// Answers one call; a panic inside is caught, the document and selection
  /// put back as they were before the call, and "{method}: internal error"
  /// answered.
  [[nodiscard]] wire::Reply handle(engine::Session& session, Host& host, const wire::Call& call);
  /// The method table, without the guard.
  [[nodiscard]] wire::Reply dispatch(engine::Session& session, Host& host, const wire::Call& call);

  /// The field list, renumbering `ids` when the count changed. The list is
  /// kept between calls while the session's change counter and document
  /// generation stay the same; the reference lives until the next call.
  const std::vector<ZField>& fields(const engine::Session& session);
  /// The index and field of an id; "no field with id {}" when none.
  [[nodiscard]] Expected<std::pair<size_t, ZField>> field(const engine::Session& session, uint64_t id);

  /// Before the first change of a transaction: asks the document's
  /// protection and takes the "Zotero" undo step. A refusal is the error.
  [[nodiscard]] Expected<void> begin_edit(engine::Session& session);
  /// When the transaction is over, completed or not: a protected document
  /// whose content outside the user's editable regions changed is put back
  /// as it was before the transaction, with OUTSIDE_REGIONS as the error.
  [[nodiscard]] Expected<void> finish(engine::Session& session);

  /// A new field at the selection; note type 1 or 2 puts it in a new
  /// footnote or endnote when the selection is in the body. `result` is its
  /// text, "{Citation}" when none.
  [[nodiscard]] Expected<std::pair<uint64_t, ZField>> insert_field(engine::Session& session, int64_t note_type,
                                                                   const doc::Fragment* result);
  /// Moves a field into the text (note type 0), a new footnote (1) or a new
  /// endnote (2).
  [[nodiscard]] Expected<void> convert_field(engine::Session& session, uint64_t id, int64_t note_type);
  /// Turns placeholder links into fields; replies [ids, codes, note indexes].
  [[nodiscard]] wire::Reply convert_placeholders(engine::Session& session, const json::Array& placeholder_ids,
                                                 int64_t note_type);
  /// Replaces a field's result with Zotero's text.
  [[nodiscard]] Expected<void> set_text(engine::Session& session, uint64_t id, std::string_view text, bool rich);

 private:
  /// Gives the field whose start anchor is at `start` a new id.
  [[nodiscard]] Expected<std::pair<uint64_t, ZField>> adopt(const engine::Session& session, const doc::Pos& start);

  /// After an edit of field `index` that moved nothing but what follows
  /// its result in the same paragraph, by `delta` bytes (a new code: 0):
  /// the kept list is brought up to date instead of being listed again.
  void patch_list(const engine::Session& session, size_t index, int64_t delta, const std::string* code);

  /// The document as it was when the undo step was taken, kept while the
  /// protection asks for the check at the end.
  std::optional<doc::Document> m_guarded_before;
  /// The field list as of a document, its change counter and generation.
  struct ListKey {
    const doc::Document* document = nullptr;
    uint64_t changes = 0;
    uint64_t generation = 0;
    friend bool operator==(const ListKey&, const ListKey&) = default;
  };
  static ListKey key_of(const engine::Session& session);
  std::optional<std::vector<ZField>> m_list;
  ListKey m_list_key;
};

}  // namespace brivel::zotero::bridge
