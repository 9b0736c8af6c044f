// Tracked changes: the w:ins / w:del / w:moveTo / w:moveFrom wrappers of
// runs, the attributes of recorded formatting changes and the move-range
// markers. Every revision element of a package takes its id from one
// counter, so ids are unique across the parts.

#include "docx/write/story.h"

#include "doc/document/document.h"
#include "docx/write/sdt.h"
#include "docx/xml/writer.h"

#include <algorithm>

namespace brivel::docx::write {

bool Writer::usable(uint32_t rev) const { return rev < doc.revisions.size(); }

// Each call uses up a new id, even for a revision seen before, so call it once per element
// written. An index outside the document's list still yields an id, with author "Unknown" and no
// date.
Writer::RevAttrs Writer::rev_attrs(uint32_t rev) {
  ++next_revision_id;  // wraps at 2^32 by unsigned arithmetic
  RevAttrs a;
  a.id = std::to_string(next_revision_id);
  if (usable(rev)) {
    a.author = doc.revisions[rev].author;
    a.date = doc.revisions[rev].date;
  }
  if (a.author.empty()) a.author = "Unknown";
  return a;
}

props::ChangeAttrs Writer::change_attrs(uint32_t rev) {
  RevAttrs a = rev_attrs(rev);
  props::ChangeAttrs out;
  out.emplace_back("w:id", std::move(a.id));
  out.emplace_back("w:author", std::move(a.author));
  if (!a.date.empty()) out.emplace_back("w:date", std::move(a.date));
  return out;
}

// Opening and closing code both derive the name here from the same index and tag, so the two ends
// agree without the name being stored.
std::string_view Writer::rev_tag(uint32_t rev, std::string_view tag) const {
  if (!usable(rev) || !doc.revisions[rev].move_name) return tag;
  if (tag == "w:ins") return "w:moveTo";
  if (tag == "w:del") return "w:moveFrom";
  return tag;
}

namespace {

void open_rev(W& w, std::string_view name, const Writer::RevAttrs& a) {
  std::vector<xml::AttrPair> attrs = {{"w:id", a.id}, {"w:author", a.author}};
  if (!a.date.empty()) attrs.emplace_back("w:date", a.date);
  w.open(name, attrs);
}

}  // namespace

// Whether the revision needs its own element here: a change of text (not
// of formatting) whose element no inline control's w:sdt stands inside.
bool Writer::wraps(const std::optional<uint32_t>& index, bool ins) const {
  if (!index) return false;
  // An index outside the list passes this test, so its text is still wrapped.
  if (usable(*index) && doc.revisions[*index].kind == doc::RevisionKind::Format) return false;
  return std::find(around_sdt.begin(), around_sdt.end(), std::pair{*index, ins}) == around_sdt.end();
}

// Insertion goes outside deletion: a run with both is written as w:ins around w:del around w:r.
void Writer::rev_open(W& w, const doc::CharProps& props) {
  for (const auto& [index, ins] : {std::pair{props.ins, true}, std::pair{props.del, false}}) {
    if (wraps(index, ins)) open_rev(w, rev_tag(*index, ins ? "w:ins" : "w:del"), rev_attrs(*index));
  }
}

// Mirrors rev_open in reverse order. It asks wraps again instead of remembering what was opened,
// so around_sdt must be the same at both calls.
void Writer::rev_close(W& w, const doc::CharProps& props) {
  for (const auto& [index, ins] : {std::pair{props.del, false}, std::pair{props.ins, true}}) {
    if (wraps(index, ins)) w.close(rev_tag(*index, ins ? "w:ins" : "w:del"));
  }
}

// Returns how many change elements were opened around the control, 0 to 2; the caller keeps the
// number and hands it to the matching sdt_close.
size_t Writer::sdt_open(W& w, const doc::ContentControl& control, const doc::CharProps& props,
                        const sdt::Replaced& replaced) {
  // Skipped when the control itself is not moved, because an empty list would end every open
  // range.
  if (const Moves moved = moves_of(props); !moved.empty()) move_ranges(w, moved);
  size_t opened = 0;
  for (const auto& [index, ins] : {std::pair{props.ins, true}, std::pair{props.del, false}}) {
    if (!wraps(index, ins)) continue;
    open_rev(w, rev_tag(*index, ins ? "w:ins" : "w:del"), rev_attrs(*index));
    // From here on wraps answers false for this pair, so runs inside the control do not open the
    // same change again; other revisions still get their own element.
    around_sdt.emplace_back(*index, ins);
    ++opened;
  }
  sdt::open(w, control, warnings, replaced);
  return opened;
}

void Writer::sdt_close(W& w, size_t opened) {
  sdt::close(w);
  // Unwinds from the back, innermost first: after opening w:ins and then w:del, it closes w:del
  // before w:ins.
  for (; opened > 0 && !around_sdt.empty(); --opened) {
    const auto [index, ins] = around_sdt.back();
    around_sdt.pop_back();
    w.close(rev_tag(index, ins ? "w:ins" : "w:del"));
  }
}

void Writer::rpr_change(W& w, const doc::PropChange<doc::CharProps>& change) {
  props::open_change(w, "w:rPrChange", change_attrs(change.rev));
  // Written even when the old properties are empty, which records that the text had no formatting
  // before. The change must hold a non-null old record.
  w.open("w:rPr");
  props::rpr_inner(w, *change.old);
  w.close("w:rPr");
  w.close("w:rPrChange");
}

Writer::Moves Writer::moves_of(const doc::CharProps& props) const {
  Moves out;
  const auto moved = [&](const std::optional<uint32_t>& index) {
    return index && usable(*index) && doc.revisions[*index].move_name.has_value();
  };
  if (moved(props.del)) out.emplace_back(*props.del, false);
  if (moved(props.ins)) out.emplace_back(*props.ins, true);
  return out;
}

// Brings the open ranges in line with the wanted ones: ends those no longer wanted, then starts
// the missing ones. A range wanted by two successive runs stays open between them, so nothing is
// written for the second.
void Writer::move_ranges(W& w, const Moves& wanted) {
  const auto is_wanted = [&](const OpenMove& m) {
    return std::any_of(wanted.begin(), wanted.end(), [&](const auto& e) { return e.first == m.rev && e.second == m.to; });
  };
  std::vector<OpenMove> kept;
  for (OpenMove& m : open_moves) {
    if (is_wanted(m)) {
      kept.push_back(std::move(m));
      continue;
    }
    // The end marker repeats the id of its start, which is what pairs them.
    w.empty(m.to ? "w:moveToRangeEnd" : "w:moveFromRangeEnd", {{"w:id", m.id}});
  }
  open_moves = std::move(kept);
  for (const auto& [rev, to] : wanted) {
    const bool open = std::any_of(open_moves.begin(), open_moves.end(),
                                  [&](const OpenMove& m) { return m.rev == rev && m.to == to; });
    if (open) continue;
    const std::string name = usable(rev) ? doc.revisions[rev].move_name.value_or("") : std::string();
    RevAttrs a = rev_attrs(rev);
    std::vector<xml::AttrPair> attrs = {{"w:id", a.id}, {"w:name", name}, {"w:author", a.author}};
    if (!a.date.empty()) attrs.emplace_back("w:date", a.date);
    w.empty(to ? "w:moveToRangeStart" : "w:moveFromRangeStart", attrs);
    // The id is moved out only now, after the start marker that uses it has been written.
    open_moves.push_back({std::move(a.id), rev, to});
  }
}

}  // namespace brivel::docx::write
