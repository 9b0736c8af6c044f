/*
 * Edits and queries the text of a paragraph while keeping the byte string, the formatting runs and
 * the inline objects in step. Nothing stores where an object sits: its index is the number of
 * anchors before it, so text and objects must change together and in the same order. An edit
 * usually checks its offsets with is_boundary, changes text and objects, adjusts the runs, then
 * calls normalize and finally touch. That order matters, because normalize measures the runs
 * against the text and needs its final length. Offsets are bytes throughout, not characters.
 */
#include "doc/text/paragraph.h"

#include <algorithm>
#include <variant>
#include <vector>

namespace brivel::doc {

// A run is a length and a pointer: documents hold millions of them.
static_assert(sizeof(Run) == 16);

namespace para {
std::atomic<uint64_t> REV{1};
// The atomic add hands different stamps to threads that ask at the same moment.
uint64_t next_rev() { return REV.fetch_add(1, std::memory_order_seq_cst); }
}  // namespace para

// Memberwise, so rev travels with the content: assigning over a paragraph gives it the source's
// stamp, not a new one.
Paragraph::Paragraph(const Paragraph&) = default;
Paragraph::Paragraph(Paragraph&&) noexcept = default;
Paragraph& Paragraph::operator=(const Paragraph&) = default;
Paragraph& Paragraph::operator=(Paragraph&&) noexcept = default;
Paragraph::~Paragraph() = default;

bool operator==(const Paragraph& a, const Paragraph& b) {
  // Runs are compared one by one, so the same look cut differently is unequal: runs of 2 and 3
  // bytes differ from a single run of 5. Normalize both sides first where that matters.
  return a.text == b.text && a.runs == b.runs && a.props == b.props && a.mark == b.mark && a.objects == b.objects &&
         a.section == b.section;
}

namespace {

// Run lengths come from files and may be anything: sums saturate instead of
// wrapping, so a hostile length can never make a range point backwards.
uint64_t sat_add(uint64_t a, uint64_t b) { return a > UINT64_MAX - b ? UINT64_MAX : a + b; }

bool is_continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// Length of the UTF-8 character starting at text[p] (1 for a stray byte).
size_t char_len(std::string_view text, size_t p) {
  unsigned char c = static_cast<unsigned char>(text[p]);
  // The lead byte only promises a length; the loop below takes the continuation bytes really
  // present. E2 82 41 promises 3 but gives 2, as 41 starts a new character. The result is at least
  // 1, so a caller stepping by it always advances.
  size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 1;
  size_t k = 1;
  while (k < n && p + k < text.size() && is_continuation(static_cast<unsigned char>(text[p + k]))) ++k;
  return k;
}

// Needs p <= text.size(), since substr throws beyond that. Fewer than three bytes left simply
// compare unequal.
bool anchor_at(std::string_view text, size_t p) { return text.substr(p, 3) == OBJECT_ANCHOR; }

// Plain text must not bring in anchors of its own: each would count as an object and shift the
// index of those after it.
std::string without_anchors(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  size_t p = 0;
  while (p < text.size()) {
    size_t at = text.find(OBJECT_ANCHOR, p);
    if (at == std::string_view::npos) at = text.size();
    out.append(text.substr(p, at - p));
    // Steps over the three anchor bytes, or stops at the end when no anchor was left.
    p = at == text.size() ? at : at + 3;
  }
  return out;
}

}  // namespace

Paragraph Paragraph::with_text(std::string_view text, CharProps props) {
  Paragraph p;
  p.text = without_anchors(text);
  // The run takes its copy of props here, before the next statement moves them into the mark.
  if (!p.text.empty()) p.runs.push_back(Run{p.text.size(), props});
  p.mark = std::move(props);
  return p;
}

Paragraph Paragraph::styled(std::string style) && {
  props.make_mut().style = std::move(style);
  return std::move(*this);
}

bool Paragraph::is_boundary(uint64_t off) const {
  if (off > text.size()) return false;
  if (off == text.size()) return true;
  return !is_continuation(static_cast<unsigned char>(text[off]));
}

uint64_t Paragraph::clamp(uint64_t off) const {
  // Walks back over continuation bytes. In "a" followed by a three-byte character, offset 3 goes
  // to 1, and offset 9 is first cut to the length, 4.
  uint64_t p = std::min<uint64_t>(off, text.size());
  while (p > 0 && !is_boundary(p)) --p;
  return p;
}

// The result doubles as the index of the object anchored at off, because an anchor exactly at off
// is not counted. With anchors at 0 and 5, offset 5 gives 1. It scans from the start of the text
// on each call.
size_t Paragraph::anchors_before(uint64_t off) const {
  size_t n = 0;
  std::string_view t(text);
  size_t limit = std::min<uint64_t>(off, t.size());
  for (size_t p = t.find(OBJECT_ANCHOR); p != std::string_view::npos && p < limit; p = t.find(OBJECT_ANCHOR, p + 3)) ++n;
  return n;
}

std::string Paragraph::plain_text() const {
  std::string out;
  out.reserve(text.size());
  std::string_view t(text);
  size_t index = 0;
  size_t p = 0;
  while (p < t.size()) {
    size_t at = t.find(OBJECT_ANCHOR, p);
    if (at == std::string_view::npos) {
      out.append(t.substr(p));
      break;
    }
    out.append(t.substr(p, at - p));
    // An anchor with no object adds nothing, yet index still advances with each anchor.
    if (index < objects.size()) out.append(objects[index].plain_text());
    ++index;
    p = at + 3;
  }
  return out;
}

const CharProps& Paragraph::props_at(uint64_t off) const {
  if (off == 0) return runs.empty() ? *mark : *runs.front().props;
  uint64_t start = 0;
  for (const Run& r : runs) {
    uint64_t end = sat_add(start, r.len);
    // The end is inclusive and the start is not, so a position between two runs takes the left
    // one: with runs of 3 and 4 bytes, offset 3 reads the first and offset 4 the second. Empty
    // runs can never match.
    if (start < off && off <= end) return *r.props;
    start = end;
  }
  return mark;
}

// Lengths are taken as stored, so before normalize a range may reach past the text. The props
// pointers are borrowed from the runs and must not be used after these change.
std::vector<RunRange> Paragraph::run_ranges() const {
  std::vector<RunRange> out;
  out.reserve(runs.size());
  uint64_t start = 0;
  for (const Run& r : runs) {
    uint64_t end = sat_add(start, r.len);
    out.push_back(RunRange{ByteRange{start, end}, r.props.get()});
    start = end;
  }
  return out;
}

std::optional<std::pair<const InlineObject*, size_t>> Paragraph::object_at(uint64_t off) const {
  // is_boundary comes first: it rejects offsets beyond the text, so off + 3 cannot wrap.
  if (!is_boundary(off) || off + 3 > text.size() || !anchor_at(text, off)) return std::nullopt;
  size_t n = anchors_before(off);
  if (n >= objects.size()) return std::nullopt;
  return std::pair{&objects[n], n};
}

std::optional<std::pair<InlineObject*, size_t>> Paragraph::object_at_mut(uint64_t off) {
  // The const lookup does the checks; its index then reaches the same object for change.
  auto found = std::as_const(*this).object_at(off);
  if (!found) return std::nullopt;
  return std::pair{&objects[found->second], found->second};
}

std::vector<uint64_t> Paragraph::object_offsets() const {
  std::vector<uint64_t> out;
  std::string_view t(text);
  for (size_t p = t.find(OBJECT_ANCHOR); p != std::string_view::npos; p = t.find(OBJECT_ANCHOR, p + 3)) out.push_back(p);
  return out;
}

std::vector<ByteRange> Paragraph::deleted_ranges() const {
  std::vector<ByteRange> out;
  for (const RunRange& r : run_ranges()) {
    if (r.props->del) out.push_back(r.range);
  }
  return out;
}

void Paragraph::normalize() {
  // In place: nearly every paragraph is normal already, and one that is not
  // needs no second list.
  size_t kept = 0;
  // kept counts the finished runs at the front and never exceeds i, so moving a run down
  // overwrites none still to be read. Empty runs are skipped before the comparison, so A2 B0 A3
  // becomes A5.
  for (size_t i = 0; i < runs.size(); ++i) {
    Run& r = runs[i];
    if (r.len == 0) continue;
    if (kept != 0 && runs[kept - 1].props == r.props) {
      runs[kept - 1].len = sat_add(runs[kept - 1].len, r.len);
    } else {
      if (kept != i) runs[kept] = std::move(r);
      ++kept;
    }
  }
  runs.erase(runs.begin() + static_cast<ptrdiff_t>(kept), runs.end());
  uint64_t total = 0;
  for (const Run& r : runs) total = sat_add(total, r.len);
  const uint64_t length = text.size();
  // Too short: the uncovered end of the text takes the last run's formatting, or the mark's when
  // there are no runs. Runs covering 7 of 10 bytes gain one of 3.
  if (total < length) {
    // Not merged with the run before: the next normalize does that.
    CharPropsRef props = runs.empty() ? CharPropsRef(mark) : runs.back().props;
    runs.push_back(Run{length - total, std::move(props)});
  } else if (total > length) {
    // Too long: lengths are cut from the front on. Runs of 4, 4 and 4 over 6 bytes become 4, 2 and
    // 0. Only runs at the end can reach zero, so popping from the back removes them all.
    uint64_t remaining = length;
    for (Run& r : runs) {
      r.len = std::min(r.len, remaining);
      remaining -= r.len;
    }
    while (!runs.empty() && runs.back().len == 0) runs.pop_back();
  }
}

void Paragraph::insert_run(uint64_t off, uint64_t len, CharPropsRef props) {
  uint64_t start = 0;
  for (size_t k = 0; k < runs.size(); ++k) {
    uint64_t end = sat_add(start, runs[k].len);
    // off falls between runs: the new run goes before the one that starts there.
    if (start >= off) {
      runs.insert(runs.begin() + static_cast<ptrdiff_t>(k), Run{len, std::move(props)});
      normalize();
      return;
    }
    if (start < off && off < end) {
      // off falls inside a run, which is cut in two around the new one: 4 bytes put at 3 in a run
      // of 10 give 3, 4 and 7.
      Run tail{end - off, runs[k].props};
      runs[k].len = off - start;
      runs.insert(runs.begin() + static_cast<ptrdiff_t>(k) + 1, Run{len, std::move(props)});
      runs.insert(runs.begin() + static_cast<ptrdiff_t>(k) + 2, std::move(tail));
      normalize();
      return;
    }
    start = end;
  }
  runs.push_back(Run{len, std::move(props)});
  normalize();
}

std::expected<uint64_t, DocError> Paragraph::insert_text(uint64_t off, std::string_view new_text,
                                                         const CharPropsRef& props) {
  if (!is_boundary(off)) return std::unexpected(DocError::bad_offset(off));
  std::string clean = without_anchors(new_text);
  // Nothing left to insert is a success that keeps the stamp.
  if (clean.empty()) return 0;
  // The text must grow before insert_run, whose normalize would otherwise find the runs too long
  // and cut them at the end.
  text.insert(static_cast<size_t>(off), clean);
  // The handle is passed by value, so props may refer to a run of this same paragraph: it is
  // copied before the list shifts.
  insert_run(off, clean.size(), props);
  touch();
  return clean.size();
}

std::expected<void, DocError> Paragraph::insert_object(uint64_t off, InlineObject object, const CharPropsRef& props) {
  if (!is_boundary(off)) return std::unexpected(DocError::bad_offset(off));
  // The index the new object needs. An anchor already at off moves behind the new one, and so does
  // its object.
  size_t n = anchors_before(off);
  text.insert(static_cast<size_t>(off), OBJECT_ANCHOR);
  if (n <= objects.size()) objects.insert(objects.begin() + static_cast<ptrdiff_t>(n), std::move(object));
  else objects.push_back(std::move(object));
  insert_run(off, 3, props);
  touch();
  return {};
}

CharProps Paragraph::emptied_mark(const CharProps& text_props) const {
  // An insertion, deletion or move of the text, or a formatting change
  // recorded on it, is no change of the paragraph break, which keeps its
  // own: otherwise resolving the text would resolve a break nobody changed.
  CharProps out = text_props;
  // A break is never part of a link: the link belongs to the text alone,
  // and no file can hold one on a break.
  out.link.reset();
  out.ins = mark->ins;
  out.del = mark->del;
  out.fmt_change = mark->fmt_change;
  return out;
}

namespace {

// Whether bytes [from, from + len) hold only anchors of bookmark, comment
// and permission markers.
bool only_markers(const Paragraph& p, uint64_t from, uint64_t len) {
  // Compares by subtraction because from + len could wrap. An empty stretch counts as not being
  // markers.
  if (len == 0 || from > p.text.size() || len > p.text.size() - from) return false;
  const std::vector<uint64_t> offsets = p.object_offsets();
  // Steps one anchor at a time, so each step must land on an anchor: ordinary text anywhere in the
  // stretch, or an anchor without an object, gives false.
  for (uint64_t k = from; k < from + len; k += OBJECT_ANCHOR.size()) {
    const auto at = std::find(offsets.begin(), offsets.end(), k);
    if (at == offsets.end()) return false;
    const auto n = static_cast<size_t>(at - offsets.begin());
    if (n >= p.objects.size()) return false;
    const InlineObject& o = p.objects[n];
    if (!(o.is<InlineObject::BookmarkStart>() || o.is<InlineObject::BookmarkEnd>() ||
          o.is<InlineObject::CommentStart>() || o.is<InlineObject::CommentEnd>() ||
          o.is<InlineObject::PermStart>() || o.is<InlineObject::PermEnd>()))
      return false;
  }
  return true;
}

}  // namespace

std::expected<void, DocError> Paragraph::delete_range(uint64_t a, uint64_t b) {
  uint64_t start = std::min(a, b);
  uint64_t end = std::max(a, b);
  if (!is_boundary(start)) return std::unexpected(DocError::bad_offset(start));
  if (!is_boundary(end)) return std::unexpected(DocError::bad_offset(end));
  // Checked after the offsets, so an empty range at a bad offset is still an error, while a valid
  // one leaves the stamp alone.
  if (a == b) return {};
  // Must run before anything is erased, since only_markers reads the text, the objects and the
  // runs.
  if (start == 0 && end == text.size()) {
    // The mark takes the formatting of the first text the paragraph held:
    // a bookmark, comment or permission marker shows none, and a file
    // keeps none for it.
    const Run* first = nullptr;
    const Run* first_text = nullptr;
    uint64_t at = 0;
    for (const Run& r : runs) {
      if (r.len != 0) {
        if (!first) first = &r;
        if (!only_markers(*this, at, r.len)) {
          first_text = &r;
          break;
        }
      }
      at += r.len;
    }
    // With nothing but markers the first run that is not empty serves instead; with no such run
    // the mark stays as it is.
    if (first_text || first) mark = emptied_mark(*(first_text ? first_text : first)->props);
  }
  // Both counts need the text still whole. They bound the objects to erase: with anchors at 0, 5
  // and 9, deleting 5 to 8 gives 1 and 2, so object 1 goes.
  size_t c1 = anchors_before(start);
  size_t c2 = anchors_before(end);
  if (c1 < c2 && objects.size() >= c2)
    objects.erase(objects.begin() + static_cast<ptrdiff_t>(c1), objects.begin() + static_cast<ptrdiff_t>(c2));
  text.erase(static_cast<size_t>(start), static_cast<size_t>(end - start));
  uint64_t s = 0;
  for (Run& r : runs) {
    uint64_t e = sat_add(s, r.len);
    uint64_t lo = std::max(s, start);
    uint64_t hi = std::min(e, end);
    // Each run loses what it shares with the deleted range. Deleting 2 to 9 from runs of 4, 4 and
    // 4 leaves 2, 0 and 3, and normalize drops the empty one.
    uint64_t overlap = hi > lo ? hi - lo : 0;
    s = e;
    r.len = r.len > overlap ? r.len - overlap : 0;
  }
  normalize();
  touch();
  return {};
}

std::expected<void, DocError> Paragraph::delete_except(uint64_t a, uint64_t b, std::vector<uint64_t> keep) {
  uint64_t start = std::min(a, b);
  uint64_t end = std::max(a, b);
  std::vector<uint64_t> kept;
  for (uint64_t o : keep) {
    // Entries of keep that are not whole anchors inside the range are ignored. The UINT64_MAX test
    // guards the additions after it.
    if (start <= o && o <= UINT64_MAX - 3 && o + 3 <= end && o + 3 <= text.size() && is_boundary(o) &&
        anchor_at(text, o))
      kept.push_back(o);
  }
  if (kept.empty()) return delete_range(start, end);
  std::sort(kept.begin(), kept.end());
  kept.erase(std::unique(kept.begin(), kept.end()), kept.end());
  std::vector<ByteRange> pieces;
  uint64_t from = start;
  // Collects the gaps between kept anchors: deleting 2 to 12 but keeping the anchor at 5 gives 2
  // to 5 and 8 to 12.
  for (uint64_t k : kept) {
    pieces.push_back({from, k});
    from = k + 3;
  }
  pieces.push_back({from, end});
  // Back to front, so that a deletion does not shift the offsets of the pieces still to come. A
  // kept anchor remains in the text, so no piece is the whole text and the mark is not replaced.
  for (auto it = pieces.rbegin(); it != pieces.rend(); ++it) {
    if (it->start >= it->end) continue;
    if (auto r = delete_range(it->start, it->end); !r) return r;
  }
  return {};
}

std::string Paragraph::text_without(std::vector<ByteRange> ranges) const {
  std::sort(ranges.begin(), ranges.end(), [](const ByteRange& x, const ByteRange& y) { return x.start < y.start; });
  std::string out;
  std::string_view t(text);
  size_t front = 0;
  size_t index = 0;
  size_t p = 0;
  while (p < t.size()) {
    while (front < ranges.size() && ranges[front].end <= p) ++front;
    // front is the first range ending after p. As starts ascend, when it begins after p all later
    // ones do too, so overlapping ranges need no merging. A character is judged by its first byte
    // alone.
    bool left_out = front < ranges.size() && ranges[front].start <= p;
    if (anchor_at(t, p)) {
      if (!left_out && index < objects.size()) out.append(objects[index].plain_text());
      // Counted for anchors left out as well, or later anchors would show the wrong object.
      ++index;
      p += 3;
      continue;
    }
    size_t n = char_len(t, p);
    if (!left_out) out.append(t.substr(p, n));
    p += n;
  }
  return out;
}

void Paragraph::append(Paragraph other) {
  // A control around whole paragraphs lies inside one once text is joined
  // on beside it: one that starts the paragraph appended after text, or
  // one that starts and ends here when text follows.
  const auto inside = [](InlineObject::ControlStart& start) {
    if (start.control.get()) start.control->block = false;
  };
  if (!text.empty() && !other.text.empty()) {
    // A stack pairs each end with the latest open start. A start still open at the end of this
    // paragraph is left unchanged.
    std::vector<InlineObject::ControlStart*> open;
    for (InlineObject& o : objects) {
      if (auto* start = std::get_if<InlineObject::ControlStart>(&o.value)) {
        open.push_back(start);
      } else if (std::holds_alternative<InlineObject::ControlEnd>(o.value) && !open.empty()) {
        inside(*open.back());
        open.pop_back();
      }
    }
    for (InlineObject& o : other.objects)
      if (auto* start = std::get_if<InlineObject::ControlStart>(&o.value)) inside(*start);
  }
  // Text, runs and objects are all joined in the same order, which keeps anchors and objects
  // matched. The other paragraph's props and mark are dropped; its section, if it has one,
  // replaces this one's.
  text += other.text;
  for (Run& r : other.runs) runs.push_back(std::move(r));
  for (InlineObject& o : other.objects) objects.push_back(std::move(o));
  if (other.section) section = std::move(other.section);
  normalize();
  touch();
}

std::expected<Paragraph, DocError> Paragraph::split_off(uint64_t off) {
  if (!is_boundary(off)) return std::unexpected(DocError::bad_offset(off));
  Paragraph tail;
  // Counted before the text is cut. An anchor exactly at off goes to the tail with its object.
  size_t n = off == 0 ? 0 : anchors_before(off);
  tail.text = text.substr(static_cast<size_t>(off));
  bool had_text = !text.empty();
  text.resize(static_cast<size_t>(off));
  if (objects.size() >= n) {
    tail.objects.assign(std::make_move_iterator(objects.begin() + static_cast<ptrdiff_t>(n)),
                        std::make_move_iterator(objects.end()));
    objects.resize(n);
  }
  std::vector<Run> head_runs;
  uint64_t s = 0;
  for (Run& r : runs) {
    uint64_t e = sat_add(s, r.len);
    if (e <= off) {
      head_runs.push_back(std::move(r));
    } else if (s >= off) {
      tail.runs.push_back(std::move(r));
    } else {
      // The run across the cut is shared out: runs of 5 and 5 cut at 7 leave 5 and 2 here and 3 in
      // the tail. The head copies the handle before the tail takes it.
      head_runs.push_back(Run{off - s, r.props});
      tail.runs.push_back(Run{e - off, std::move(r.props)});
    }
    s = e;
  }
  runs = std::move(head_runs);
  tail.props = props;
  // A cut before existing text moves all of it to the tail, which keeps the mark unchanged.
  // Otherwise the tail's mark takes the look just before the cut, read from the head's runs set
  // above, without its link.
  if (off == 0 && had_text) {
    tail.mark = mark;
  } else {
    tail.mark = props_at(off).unlinked();
  }
  // The section ends after the last of the text, so it goes with the tail and the head gives it
  // up.
  tail.section = std::move(section);
  section.reset();
  // The tail's stamp was taken when it was made, before the head's new one.
  tail.normalize();
  normalize();
  touch();
  return tail;
}

// The callable comes as a function pointer with its context, so this one body serves every use of
// format and remap. The context is used only during the call.
std::expected<void, DocError> Paragraph::remap_impl(uint64_t a, uint64_t b,
                                                    CharPropsRef (*call)(void*, const CharPropsRef&), void* ctx) {
  uint64_t start = std::min(a, b);
  uint64_t end = std::max(a, b);
  if (!is_boundary(start)) return std::unexpected(DocError::bad_offset(start));
  if (!is_boundary(end)) return std::unexpected(DocError::bad_offset(end));
  if (a == b) return {};
  // When the range starts and ends between runs (a whole paragraph, the
  // common case of a long selection), the runs change in place: no run is
  // cut, so the list need not be built again.
  bool cuts = false;
  uint64_t g = 0;
  for (const Run& r : runs) {
    const uint64_t h = sat_add(g, r.len);
    // Strict comparisons: a range edge that meets a run's edge cuts nothing.
    if ((start > g && start < h) || (end > g && end < h)) {
      cuts = true;
      break;
    }
    g = h;
  }
  bool changed = false;
  if (!cuts) {
    g = 0;
    for (Run& r : runs) {
      const uint64_t h = sat_add(g, r.len);
      if (r.len != 0 && g >= start && h <= end) {
        CharPropsRef fresh = call(ctx, r.props);
        // Compares handles, not contents: getting the same handle back is what marks a run as
        // unchanged.
        if (!CharPropsRef::ptr_eq(fresh, r.props)) {
          r.props = std::move(fresh);
          changed = true;
        }
      }
      g = h;
    }
    if (!changed) return {};
    normalize();
    touch();
    return {};
  }
  std::vector<Run> pieces;
  // Each end of the range can cut at most one run, which adds at most two pieces.
  pieces.reserve(runs.size() + 2);
  g = 0;
  for (Run& r : runs) {
    uint64_t h = sat_add(g, r.len);
    if (r.len != 0) {
      // Limiting the range to the run yields up to three pieces: a run from 4 to 10 with range 6
      // to 8 gives 2 before, 2 changed and 2 after. A run outside the range comes through whole,
      // as the first or last piece.
      uint64_t l = std::clamp(start, g, h);
      uint64_t m = std::clamp(end, g, h);
      if (l > g) pieces.push_back(Run{l - g, r.props});
      if (m > l) pieces.push_back(Run{m - l, call(ctx, r.props)});
      if (h > m) pieces.push_back(Run{h - m, r.props});
    }
    g = h;
  }
  runs = std::move(pieces);
  normalize();
  touch();
  return {};
}

}  // namespace brivel::doc
