// Tracked changes and moves: one revision record per distinct kind, author,
// date and move name, and the move ranges that name moves.

#include "docx/read/reader.h"

namespace brivel::docx::read {

namespace {

// Counted per side: a range start beyond this many open ones is ignored, and its end later finds
// no match and does nothing.
constexpr size_t MAX_OPEN_MOVES = 64;
constexpr size_t MAX_MOVE_NAMES = 100'000;

}  // namespace

// The returned id is the record's index in doc.revisions, so that vector may only grow while ids
// are being handed out. Author and date are clipped before the lookup, so two changes that differ
// only past the cut share one record.
uint32_t Reader::revision_named(doc::RevisionKind kind, Attrs attr, std::optional<std::string> move_name) {
  const std::string_view author = story::first_chars(attr("w:author").value_or(""), 256);
  const std::string_view date = story::first_chars(attr("w:date").value_or(""), 64);
  // The runs of one change name it again and again: the record found last
  // is tried first, before any key is made.
  if (last_revision) {
    const auto& [k, a, d, m] = last_revision->first;
    if (k == kind && a == author && d == date && m == move_name) return last_revision->second;
  }
  auto key = std::make_tuple(kind, std::string(author), std::string(date), std::move(move_name));
  if (const auto it = revisions.find(key); it != revisions.end()) {
    last_revision = &*it;
    return it->second;
  }
  const auto id = static_cast<uint32_t>(doc.revisions.size());
  doc::Revision rev;
  rev.kind = kind;
  rev.author = std::get<1>(key);
  rev.date = std::get<2>(key);
  rev.move_name = std::get<3>(key);
  doc.revisions.push_back(std::move(rev));
  // The pointer refers to the map's own entry, so it relies on entries staying in place as more
  // are added.
  last_revision = &*revisions.emplace(std::move(key), id).first;
  return id;
}

std::optional<doc::PropChange<doc::CharProps>> Reader::rpr_change(const El& rpr) {
  const El* change = rpr.child("w:rPrChange");
  if (!change) return std::nullopt;
  doc::CharProps old;
  // A change element without an inner "w:rPr" still gives a record, whose old properties are the
  // defaults.
  if (const El* before = change->child("w:rPr")) old = props.rpr(*before).formatting();
  return doc::PropChange<doc::CharProps>{revision_named(doc::RevisionKind::Format, *change, std::nullopt),
                                         Box<doc::CharProps>(std::move(old))};
}

void Reader::move_range(const El& el) {
  int side;
  bool start;
  if (el.name == "w:moveFromRangeStart") side = 0, start = true;
  else if (el.name == "w:moveFromRangeEnd") side = 0, start = false;
  else if (el.name == "w:moveToRangeStart") side = 1, start = true;
  else if (el.name == "w:moveToRangeEnd") side = 1, start = false;
  else return;
  std::string id(story::first_chars(el.attr("w:id").value_or(""), 64));
  auto& open = moves.open[static_cast<size_t>(side)];
  if (start) {
    std::string name(story::first_chars(el.attr("w:name").value_or(""), 256));
    if (name.empty() || open.size() >= MAX_OPEN_MOVES) return;
    auto it = moves.names.find(name);
    if (it == moves.names.end()) {
      if (moves.names.size() >= MAX_MOVE_NAMES) return;
      it = moves.names.emplace(name, uint8_t{0}).first;
    }
    // Bits per name: 1 and 2 for the start and end of the source range, 4 and 8 for those of the
    // destination. A complete move adds up to 15.
    it->second |= side == 0 ? 1 : 4;
    open.emplace_back(std::move(id), std::move(name));
    return;
  }
  // Searched from the newest, so when an id is open twice the later range closes first.
  for (auto it = open.rbegin(); it != open.rend(); ++it) {
    if (it->first != id) continue;
    std::string name = std::move(it->second);
    // std::next(it).base() is the forward iterator to the same element; it.base() would be the one
    // after it.
    open.erase(std::next(it).base());
    moves.names[name] |= side == 0 ? 2 : 8;
    moves.last_closed[static_cast<size_t>(side)] = std::move(name);
    return;
  }
}

uint32_t Reader::move_revision(int side, Attrs attr, bool mark) {
  const auto s = static_cast<size_t>(side);
  std::optional<std::string> name;
  // The range opened last names the move. With none open, a mark takes the name of the range last
  // closed on that side, while other content becomes a plain deletion or insertion.
  if (!moves.open[s].empty()) name = moves.open[s].back().second;
  else if (mark) name = moves.last_closed[s];
  return revision_named(side == 0 ? doc::RevisionKind::Delete : doc::RevisionKind::Insert, attr, std::move(name));
}

// Must run after the last revision is read. A name survives when it has both a deletion and an
// insertion (flags 3) and both ranges were opened and closed (15). Otherwise the name is removed
// and the records stay as unpaired changes.
void Reader::finish_moves() {
  std::map<std::string_view, uint8_t> flags;
  for (const doc::Revision& r : doc.revisions) {
    if (!r.move_name) continue;
    flags[*r.move_name] |= r.kind == doc::RevisionKind::Delete ? 1 : 2;
  }
  // Holds copies, because the views in flags point into the very strings that the last loop
  // resets.
  std::set<std::string> dropped;
  for (const auto& [name, f] : flags) {
    const auto it = moves.names.find(name);
    if (f != 3 || it == moves.names.end() || it->second != 15) dropped.emplace(name);
  }
  if (dropped.empty()) return;
  for (doc::Revision& r : doc.revisions)
    if (r.move_name && dropped.contains(*r.move_name)) r.move_name.reset();
}

}  // namespace brivel::docx::read
