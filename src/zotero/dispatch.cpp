// The calls Zotero makes, their argument readers and the guard around them.

#include "zotero/bridge.h"

#include "doc/edit/fragment.h"
#include "doc/style/style_sheet.h"
#include "doc/text/paragraph.h"
#include "engine/cmd/controls/controls.h"
#include "engine/session.h"
#include "unicode/unicode.h"
#include "zotero/rich.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include <fmt/core.h>

namespace brivel::zotero::bridge {

using engine::Selection;
using engine::Session;

namespace {

// Casting a double beyond int64_t's range is undefined, so arg_i64 clamps to this before it casts.
constexpr double I64_CLAMP = 1e12;
// Small enough that the clamped integer converts to float exactly; twips divides it by 20, which
// gives the 1,584 points.
constexpr int64_t TWIPS_LIMIT = 31'680;
// Counts the array entries looked at, including those skipped for not being integers; later
// entries are ignored without an error.
constexpr size_t MAX_TAB_STOPS = 64;
constexpr std::string_view NO_TRANSFER =
    "Brivel doesn't support Zotero's document transfer; the citations are already stored the way Word keeps them";

std::string missing(const wire::Call& call, size_t position) {
  return fmt::format("{}: missing argument {}", call.method, position + 1);
}

// An optional sign (or only "+", with `allow_minus` false) and decimal
// digits, within the range.
std::optional<int64_t> decimal_i64(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (text.empty()) return std::nullopt;
  uint64_t value = 0;
  // The magnitude is gathered unsigned because a negative number may reach one more than
  // INT64_MAX.
  const uint64_t limit = negative ? uint64_t{INT64_MAX} + 1 : uint64_t{INT64_MAX};
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const uint64_t digit = static_cast<uint64_t>(c - '0');
    // Tests before multiplying, so `value` can't overflow. With limit 9223372036854775807 and
    // value 922337203685477580, digit 7 gives a bound of 922337203685477580 and passes; digit 8
    // lowers the bound by one and is refused.
    if (value > (limit - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  // The magnitude of INT64_MIN has no positive int64_t counterpart to negate, so it gets its own
  // case.
  if (negative) return value == uint64_t{INT64_MAX} + 1 ? INT64_MIN : -static_cast<int64_t>(value);
  return static_cast<int64_t>(value);
}

// Same overflow test as decimal_i64 against UINT64_MAX. A minus sign isn't stripped, so it fails
// the digit test and "-1" is refused.
std::optional<uint64_t> decimal_u64(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const uint64_t digit = static_cast<uint64_t>(c - '0');
    if (value > (UINT64_MAX - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

// A field id as "Document_convert" takes it.
std::optional<uint64_t> convert_id(const json::Value& v) {
  // Stricter than arg_id: true or false is refused here, while arg_id takes them as 1 and 0.
  if (v.is_integer()) return v.as_u64();
  if (const std::string* s = v.as_string()) return decimal_u64(unicode::trim(*s));
  return std::nullopt;
}

// A note type that is absent or no integer becomes 0, which convert_field takes as "into the
// text", rather than an error.
int64_t integer_or_zero(const json::Value* v) {
  if (!v) return 0;
  return v->as_i64().value_or(0);
}

// Id, code, note index: the same order as the three arrays of "Document_getFields".
json::Value field_triple(uint64_t id, const ZField& f) {
  return json::Value::array({json::Value(id), json::Value(f.code), json::Value(f.note_index)});
}

// The calls that change the document: a panic in one of them puts the
// document back.
bool changes_document(std::string_view method) {
  // A new method that edits the document has to be added here; otherwise handle takes no copy and
  // an exception leaves its edit half done.
  static constexpr std::string_view CHANGING[] = {
      "Document_convert",       "Document_convertPlaceholdersToFields", "Document_insertField",
      "Document_insertText",    "Document_setBibliographyStyle",        "Document_setDocumentData",
      "Field_convert",          "Field_delete",                         "Field_removeCode",
      "Field_setCode",          "Field_setText"};
  return std::find(std::begin(CHANGING), std::end(CHANGING), method) != std::end(CHANGING);
}

}  // namespace

// ------------------------------------------------------------ argument readers

Expected<int64_t> arg_i64(const wire::Call& call, size_t position) {
  if (position >= call.args.size()) return std::unexpected(missing(call, position));
  const json::Value& v = call.args[position];
  // The order of the tests matters: exact integers return here or on the next line unclamped, and
  // only other numbers reach the clamp.
  if (const std::optional<bool> b = v.as_bool()) return *b ? 1 : 0;
  if (const std::optional<int64_t> i = v.as_i64()) return *i;
  if (v.is_number()) {
    const double f = v.as_f64().value_or(0);
    // std::clamp passes NaN through, and casting it would be undefined.
    if (std::isnan(f)) return 0;
    // Cuts toward zero: 2.9 gives 2 and -2.9 gives -2.
    return static_cast<int64_t>(std::trunc(std::clamp(f, -I64_CLAMP, I64_CLAMP)));
  }
  if (const std::string* s = v.as_string()) {
    // " 42 " gives 42; "3.5" fails at the point and falls through to the error, as null, arrays
    // and objects do.
    if (std::optional<int64_t> i = decimal_i64(unicode::trim(*s))) return *i;
  }
  return std::unexpected(fmt::format("{}: argument {} is not a number", call.method, position + 1));
}

Expected<uint64_t> arg_id(const wire::Call& call) {
  auto value = arg_i64(call, 1);
  if (!value) return std::unexpected(value.error());
  // The test comes after arg_i64 has cut fractions, so -0.5 has already become 0 and passes.
  if (*value < 0) return std::unexpected(fmt::format("{}: bad field id", call.method));
  return static_cast<uint64_t>(*value);
}

Expected<std::string> arg_str(const wire::Call& call, size_t position) {
  if (position >= call.args.size()) return std::unexpected(missing(call, position));
  const json::Value& v = call.args[position];
  if (v.is_null()) return std::string();
  if (const std::string* s = v.as_string()) return *s;
  return v.to_compact();
}

Expected<bool> arg_bool(const wire::Call& call) {
  if (call.args.size() < 4) return std::unexpected(missing(call, 3));
  const json::Value& v = call.args[3];
  if (const std::optional<bool> b = v.as_bool()) return *b;
  if (v.is_number()) return v.as_f64().value_or(0) != 0;
  // The comparison is exact, without trimming or folding case: "TRUE" and " 1" are false.
  if (const std::string* s = v.as_string()) return *s == "1" || *s == "true";
  // Null, arrays and objects count as false; only an absent argument is an error.
  return false;
}

// Clamps before dividing: 240 gives 12 points, and 40,000 gives 1,584.
float twips(int64_t value) { return static_cast<float>(std::clamp(value, -TWIPS_LIMIT, TWIPS_LIMIT)) / 20.0f; }

// ------------------------------------------------------------ the guard

wire::Reply Bridge::handle(Session& session, Host& host, const wire::Call& call) {
  // Copies share every block with the live document, so this costs the
  // block lists, not their content.
  std::optional<doc::Document> before_doc;
  Selection before_sel = session.sel;
  std::vector<uint64_t> before_ids;
  std::optional<uint64_t> before_pending = pending;
  // Calls outside the list skip the copies; for them an exception leaves the document and
  // selection as they stand, apart from the clamping below.
  if (changes_document(call.method)) {
    before_doc = session.doc;
    before_ids = ids;
  }
  try {
    // Only an exception leads to the restore below. An error reply returns normally, so whatever
    // the call changed before it failed stays in the document.
    return dispatch(session, host, call);
  } catch (...) {
    if (before_doc) {
      session.doc = std::move(*before_doc);
      session.sel = before_sel;
      ids = std::move(before_ids);
      pending = before_pending;
    }
    // A list kept during the failed call may describe edits just undone; dropping it makes
    // fields() read the document again.
    m_list.reset();
    session.clamp_selection();
    return std::unexpected(fmt::format("{}: internal error", call.method));
  }
}

// ------------------------------------------------------------ the method table

wire::Reply Bridge::dispatch(Session& session, Host& host, const wire::Call& call) {
  // Methods are matched by exact name, one after another. A branch that edits here calls
  // begin_edit before its first change and end_edit after its last; insert_field, convert_field,
  // convert_placeholders and set_text are handed their whole job. Each failure goes out through
  // `fail` as an error reply.
  const std::string_view m = call.method;
  const auto fail = [](std::string message) -> wire::Reply { return std::unexpected(std::move(message)); };
  // The field named by argument 2.
  const auto named = [&]() -> Expected<std::pair<size_t, ZField>> {
    auto id = arg_id(call);
    if (!id) return std::unexpected(id.error());
    return field(session, *id);
  };

  if (m == "Application_getActiveDocument") {
    int64_t version = 3;
    if (!call.args.empty() && call.args[0].is_integer()) {
      const std::optional<int64_t> v = call.args[0].as_i64();
      // A requested version is held to 1 to 3, so 5 is answered with 3 and 0 with 1; no integer,
      // or one too large for int64_t, gives 3.
      version = v ? std::clamp<int64_t>(*v, 1, 3) : 3;
    }
    documents += 1;
    // Starts a transaction with fresh flags. `ids` and `next_id` are left alone, so numbering
    // carries on from earlier transactions.
    in_edit = moved = completed = false;
    pending.reset();
    saved_selection = session.sel;
    return json::Value::array({json::Value(version), json::Value(documents)});
  }
  if (m == "Document_activate") {
    host.activate();
    return json::Value();
  }
  if (m == "Document_canInsertField") {
    return json::Value(fields::can_insert_at(session.doc, session.sel.ordered().first));
  }
  if (m == "Document_complete") {
    // Exchanging empties both values, so a second "Document_complete" can't reuse this
    // transaction's selection or field.
    const std::optional<Selection> saved = std::exchange(saved_selection, std::nullopt);
    const std::optional<uint64_t> inserted = std::exchange(pending, std::nullopt);
    std::optional<doc::Pos> after;
    if (inserted) {
      // The inserted field may have been deleted since; the lookup then fails and the saved
      // selection is considered instead.
      if (auto found = field(session, *inserted)) after = found->second.after();
    }
    if (after) {
      // The caret lands behind the new field, which wins over restoring the selection even when
      // "Field_select" moved it.
      session.sel = Selection::caret(*after);
    } else if (moved) {
      moved = false;
      // The saved positions date from before the edits and may no longer exist, hence the clamp
      // that follows.
      if (saved) session.sel = *saved;
    }
    session.clamp_selection();
    completed = true;
    return json::Value();
  }
  if (m == "Document_convert") {
    if (call.args.size() < 2) return fail(missing(call, 1));
    const json::Array* list = call.args[1].as_array();
    if (!list) return fail("field ids must be an array");
    if (list->size() > MAX_CONVERT_IDS) {
      return fail(fmt::format("Zotero asked to convert more than {} fields at once", MAX_CONVERT_IDS));
    }
    const json::Value* types = call.args.size() > 3 ? &call.args[3] : nullptr;
    // Every id and type is read before the first conversion, so a malformed id in the middle of
    // the list leaves the document untouched.
    std::vector<std::pair<uint64_t, int64_t>> work;
    work.reserve(list->size());
    for (size_t i = 0; i < list->size(); ++i) {
      const std::optional<uint64_t> id = convert_id((*list)[i]);
      if (!id) return fail("bad field id");
      int64_t type = 0;
      // An array gives a type for each id by position; a single number applies to all, so ids [4,
      // 9] with type 2 both become endnotes.
      if (types && types->is_array()) {
        type = integer_or_zero(types->at(i));
      } else if (types && types->is_number()) {
        type = integer_or_zero(types);
      }
      work.emplace_back(*id, type);
    }
    for (const auto& [id, type] : work) {
      // Stops at the first failure; fields converted before it stay converted. Working by id
      // rather than index keeps the remaining entries meaningful while fields move.
      if (auto done = convert_field(session, id, type); !done) return fail(done.error());
    }
    return json::Value();
  }
  if (m == "Document_convertPlaceholdersToFields") {
    if (call.args.size() < 2) return fail(missing(call, 1));
    const json::Array* list = call.args[1].as_array();
    if (!list) return fail("placeholder ids must be an array");
    const int64_t type = arg_i64(call, 2).value_or(0);
    return convert_placeholders(session, *list, type);
  }
  if (m == "Document_cursorInField") {
    // fields() has to run before `ids` is read, since it may renumber them.
    const std::vector<ZField>& list = fields(session);
    const doc::Pos start = session.sel.ordered().first;
    // Searches from the end, so when several fields contain the position the one latest in reading
    // order is answered.
    for (size_t i = list.size(); i-- > 0;) {
      if (list[i].contains(start)) return field_triple(ids[i], list[i]);
    }
    return json::Value();
  }
  if (m == "Document_displayAlert") {
    auto message = arg_str(call, 1);
    if (!message) return fail(message.error());
    const int64_t icon = arg_i64(call, 2).value_or(0);
    const int64_t buttons = arg_i64(call, 3).value_or(0);
    return json::Value(host.alert(*message, icon, buttons));
  }
  if (m == "Document_exportDocument" || m == "Document_importDocument") return fail(std::string(NO_TRANSFER));
  if (m == "Document_getDocumentData") return json::Value(fields::get_prefs(session.doc));
  if (m == "Document_getFields") {
    const std::vector<ZField>& list = fields(session);
    json::Value out_ids = json::Value::array();
    json::Value codes = json::Value::array();
    json::Value notes = json::Value::array();
    for (size_t i = 0; i < list.size(); ++i) {
      out_ids.push(json::Value(ids[i]));
      codes.push(json::Value(list[i].code));
      notes.push(json::Value(list[i].note_index));
    }
    return json::Value::array({std::move(out_ids), std::move(codes), std::move(notes)});
  }
  if (m == "Document_insertField") {
    const int64_t type = arg_i64(call, 2).value_or(0);
    auto made = insert_field(session, type, nullptr);
    if (!made) return fail(made.error());
    // Remembered so that "Document_complete" can put the caret behind this field.
    pending = made->first;
    return field_triple(made->first, made->second);
  }
  if (m == "Document_insertText") {
    auto text = arg_str(call, 1);
    if (!text) return fail(text.error());
    const auto [start, stop] = session.sel.ordered();
    // Controls are asked before the undo step is taken.
    if (start != stop) {
      // A range must pass both checks, for deleting it and for inserting at its start; a bare
      // caret needs only the second.
      if (auto allowed = engine::cmd::controls::check_delete(session, start, stop); !allowed) {
        return fail(allowed.error().to_string());
      }
    }
    if (auto allowed = check_insert(session, start); !allowed) return fail(allowed.error());
    const doc::Paragraph* p = session.doc.para_at(start);
    // Read before the selection is deleted, so the new text can take on the formatting found at
    // its start.
    const doc::CharProps props = p ? doc::CharProps(p->props_at(start.off)) : doc::CharProps();
    // Built ahead of begin_edit, so text that can't be turned into a fragment fails without
    // costing an undo step.
    auto built = rich::fragment(*text, true, props);
    if (!built) return fail(built.error());
    if (auto begun = begin_edit(session); !begun) return fail(begun.error());
    auto caret = delete_selection(session);
    if (!caret) return fail(caret.error());
    // Inserts at the position delete_selection returned, not at `start`, which was measured before
    // the deletion.
    auto end = put_fragment(session, *caret, std::move(*built));
    if (!end) return fail(end.error());
    session.sel = Selection::caret(*end);
    end_edit(session);
    return json::Value();
  }
  if (m == "Document_setBibliographyStyle") {
    if (auto begun = begin_edit(session); !begun) return fail(begun.error());
    int64_t lengths[4];
    for (size_t i = 0; i < 4; ++i) {
      // Position 0 is skipped. The four required values are, in order, first-line indent, left
      // indent, line spacing and space after.
      auto v = arg_i64(call, i + 1);
      if (!v) return fail(v.error());
      lengths[i] = *v;
    }
    std::vector<doc::TabStop> tabs;
    if (call.args.size() >= 6 && call.args[5].is_array()) {
      const json::Array& stops = *call.args[5].as_array();
      for (size_t i = 0; i < stops.size() && i < MAX_TAB_STOPS; ++i) {
        const std::optional<int64_t> v = stops[i].as_i64();
        // An entry that isn't an integer is skipped without failing the call.
        if (!v) continue;
        doc::TabStop stop;
        stop.pos = std::max(0.0f, twips(*v));
        tabs.push_back(stop);
      }
    }
    ensure_bib_style(session);
    const doc::Style* existing = session.doc.styles->get("Bibliography");
    if (!existing) return fail("the bibliography style is missing");
    // Works on a copy; the sheet changes only when upsert stores the finished style.
    doc::Style style = *existing;
    style.para.indent_left = twips(lengths[1]);
    style.para.indent_first = twips(lengths[0]);
    style.para.space_before = 0.0f;
    style.para.space_after = std::max(0.0f, twips(lengths[3]));
    doc::LineSpacing spacing;
    spacing.rule = doc::LineSpacing::Rule::Multiple;
    // 240 stands for a single line: 480 gives 2.0, 100 gives about 0.42 and is raised to 0.5, and
    // 0 or less means single spacing.
    spacing.value = lengths[2] > 0 ? std::clamp(static_cast<float>(lengths[2]) / 240.0f, 0.5f, 5.0f) : 1.0f;
    style.para.line_spacing = spacing;
    if (tabs.empty()) {
      style.para.tabs.reset();
    } else {
      style.para.tabs = std::move(tabs);
    }
    session.doc.styles.make_mut().upsert(std::move(style));
    end_edit(session);
    return json::Value();
  }
  if (m == "Document_setDocumentData") {
    auto text = arg_str(call, 1);
    if (!text) return fail(text.error());
    // Unchanged data returns before begin_edit, so it neither takes an undo step nor asks the
    // protection.
    if (*text == fields::get_prefs(session.doc)) return json::Value();
    if (auto fits = fields::check_prefs(*text); !fits) return fail(fits.error());
    if (auto begun = begin_edit(session); !begun) return fail(begun.error());
    if (auto stored = fields::set_prefs(session.doc, *text); !stored) return fail(stored.error());
    end_edit(session);
    return json::Value();
  }
  if (m == "Field_convert") {
    auto id = arg_id(call);
    if (!id) return fail(id.error());
    // The note type is read from position 3; position 2 is not looked at.
    const int64_t type = arg_i64(call, 3).value_or(0);
    if (auto done = convert_field(session, *id, type); !done) return fail(done.error());
    return json::Value();
  }
  if (m == "Field_delete") {
    auto found = named();
    if (!found) return fail(found.error());
    // Refers to the copy held in `found`, not to the kept list, so it stays valid while the
    // document changes.
    const ZField& f = found->second;
    if (auto begun = begin_edit(session); !begun) return fail(begun.error());
    auto deleted = remove_range(session, f.start, f.after());
    if (!deleted) return fail(deleted.error());
    // Keeps `ids` parallel to the list now one field shorter; left in, the differing count would
    // make fields() renumber, and ids Zotero already holds would stop matching.
    ids.erase(ids.begin() + static_cast<std::ptrdiff_t>(found->first));
    (void)remove_empty_note(session, f.start.story);
    end_edit(session);
    return json::Value();
  }
  if (m == "Field_getText") {
    auto found = named();
    if (!found) return fail(found.error());
    // Copies only what lies between the field's markers, so its code isn't part of the text.
    return json::Value(visible_text(session.doc.copy_range(found->second.content_start(), found->second.end)));
  }
  if (m == "Field_removeCode") {
    auto found = named();
    if (!found) return fail(found.error());
    const ZField& f = found->second;
    if (auto begun = begin_edit(session); !begun) return fail(begun.error());
    // The end marker goes first: removing the start marker first would shift the offsets behind it
    // in that paragraph and leave `f.end` pointing wrong.
    if (auto gone = remove_range(session, f.end, f.after()); !gone) return fail(gone.error());
    if (auto gone = remove_range(session, f.start, f.content_start()); !gone) return fail(gone.error());
    ids.erase(ids.begin() + static_cast<std::ptrdiff_t>(found->first));
    end_edit(session);
    return json::Value();
  }
  if (m == "Field_select") {
    auto found = named();
    if (!found) return fail(found.error());
    // Spans the whole field, markers included.
    session.sel = Selection{found->second.start, found->second.after()};
    session.clamp_selection();
    moved = true;
    return json::Value();
  }
  if (m == "Field_setCode") {
    auto found = named();
    if (!found) return fail(found.error());
    auto code = arg_str(call, 2);
    if (!code) return fail(code.error());
    const ZField& f = found->second;
    if (auto begun = begin_edit(session); !begun) return fail(begun.error());
    auto para = session.doc.para_mut(f.start.story, f.start.path);
    if (!para) return fail("the field's start was not found");
    auto object = (*para)->object_at_mut(f.start.off);
    // Confirms that the object at this offset really is a field start before its code is
    // overwritten.
    auto* start = object ? std::get_if<doc::obj::FieldStart>(&object->first->value) : nullptr;
    if (!start) return fail("the field's start was not found");
    start->instr = fields::stored_code(*code);
    (*para)->rev = doc::para::next_rev();
    end_edit(session);
    // Reads the code back from its stored form, so the kept list holds what was stored rather than
    // the raw argument.
    const std::string kept = fields::zotero_code(start->instr).value_or(std::string());
    // Has to follow end_edit, which advances the change counter the kept list is checked against.
    // Delta 0, since a new code moves no text.
    patch_list(session, found->first, 0, &kept);
    return json::Value();
  }
  if (m == "Field_setText") {
    auto id = arg_id(call);
    if (!id) return fail(id.error());
    auto text = arg_str(call, 2);
    if (!text) return fail(text.error());
    // An absent flag means plain text, not an error.
    const bool rich = arg_bool(call).value_or(false);
    if (auto done = set_text(session, *id, *text, rich); !done) return fail(done.error());
    return json::Value();
  }
  // An unknown method gets an error reply; run_command records it and carries on with the
  // transaction.
  return fail(fmt::format("Brivel doesn't support {}", m));
}

}  // namespace brivel::zotero::bridge
