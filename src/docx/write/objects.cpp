// The object writer: one inline object at its U+FFFC anchor, written in the
// run properties of the run that holds the anchor. Each of the 19 kinds has
// its row below; the visitor is exhaustive, so a kind added to the model
// doesn't compile until it has one. Drawing frames are written in
// drawing.cpp, shapes in shape.cpp, equations in math.cpp.
//
// Most kinds stand in a run of their own, "the object run": the revision
// elements opened, w:r, the run properties, the object, w:r and the
// revision elements closed. Bookmark, comment and permission markers and
// equations stand in the paragraph itself.

#include "doc/document/document.h"
#include "doc/object/inline_object.h"
#include "doc/text/eq.h"
#include "docx/write/math.h"
#include "docx/write/sdt.h"
#include "docx/vml/watermark.h"
#include "docx/write/story.h"
#include "docx/xml/writer.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>

namespace brivel::docx::write {

namespace {

// Kept markup of one element, as the parser reads it inside a root that
// declares the part's prefixes; empty when it is not one element.
std::string kept_markup(std::string_view markup) {
  auto kept = sdt::parse_kept(markup);
  return kept ? std::move(kept->xml) : std::string();
}

// Half points, rounded halves away from zero, back in points.
// The copy of a comment's markers that text with these properties holds.
Writer::CommentCopy comment_key(uint32_t id, const doc::CharProps& props) { return {id, props.ins, props.del}; }

float half_pt(double pt) { return static_cast<float>(std::round(pt * 2.0) / 2.0); }

}  // namespace

void story::text_el(W& w, bool deleted, std::string_view text) {
  w.leaf(deleted ? "w:delText" : "w:t", {{"xml:space", "preserve"}}, text);
}

void Writer::object(W& w, const doc::InlineObject& object, const doc::CharProps& props, PartRels& rels,
                    uint32_t depth) {
  namespace o = doc::obj;
  struct Row {
    Writer& wr;
    W& w;
    const doc::InlineObject& object;
    const doc::CharProps& props;
    PartRels& rels;
    uint32_t depth;

    void left_out(bool written) const {
      if (!written) ++wr.left_out_drawings;
    }

    void operator()(const o::Image&) const { left_out(wr.picture_run(w, object, props, rels)); }
    // Charts and diagrams have no writer of their parts yet.
    void operator()(const o::Graphic&) const { left_out(wr.graphic_run(w, object, props, rels)); }
    void operator()(const o::Shape&) const { left_out(wr.shape_run(w, object, props, rels, depth)); }
    void operator()(const o::Group&) const { left_out(wr.group_run(w, object, props, rels, depth)); }
    void operator()(const o::Field& f) const { wr.simple_field(w, f, props); }
    void operator()(const o::FieldStart& f) const {
      wr.rev_open(w, props);
      wr.field_start(w, f.instr, f.locked, props);
      wr.rev_close(w, props);
    }
    void operator()(const o::FieldEnd&) const {
      wr.rev_open(w, props);
      wr.field_end(w, props);
      wr.rev_close(w, props);
    }
    // Content-control markers are written from the paragraph's plan.
    void operator()(const o::ControlStart&) const {}
    void operator()(const o::ControlEnd&) const {}
    void operator()(const o::NoteRef& ref) const { wr.note_ref(w, ref, props); }
    // The markers below stand in the paragraph itself, inside the
    // insertion, deletion or move that holds their anchor.
    void operator()(const o::BookmarkStart& b) const {
      wr.tracked_marker(w, props, [&] {
        w.empty("w:bookmarkStart", {{"w:id", wr.bookmark_id(b.name)}, {"w:name", b.name}});
      });
    }
    void operator()(const o::BookmarkEnd& b) const {
      wr.tracked_marker(w, props, [&] { w.empty("w:bookmarkEnd", {{"w:id", wr.bookmark_id(b.name)}}); });
    }
    // A reply has no markers of its own in the model; the format anchors
    // it on its parent's range with a reference of its own, and readers
    // that don't follow the reply links see it only through those.
    // Each copy of an id's markers is written once (see
    // comment_starts_written): a reply may also carry markers of its own
    // (a file saved before replies stood on their parent's range), and a
    // further start, end or reference in one place breaks the package.
    void operator()(const o::CommentStart& c) const {
      if (!wr.doc.comments.contains(c.id)) return;
      std::vector<uint32_t> ids;
      const auto start = [&](uint32_t comment) {
        if (wr.comment_starts_written.insert(comment_key(comment, props)).second) ids.push_back(comment);
      };
      start(c.id);
      for (uint32_t reply : wr.comment_replies(c.id)) start(reply);
      if (ids.empty()) return;
      wr.tracked_marker(w, props, [&] {
        for (const uint32_t comment : ids) w.empty("w:commentRangeStart", {{"w:id", std::to_string(comment)}});
      });
    }
    void operator()(const o::CommentEnd& c) const {
      if (!wr.doc.comments.contains(c.id)) return;
      std::vector<uint32_t> ids;
      const auto end = [&](uint32_t comment) {
        if (wr.comment_ends_written.insert(comment_key(comment, props)).second) ids.push_back(comment);
      };
      end(c.id);
      for (uint32_t reply : wr.comment_replies(c.id)) end(reply);
      if (ids.empty()) return;
      wr.tracked_marker(w, props, [&] {
        for (const uint32_t comment : ids) {
          const std::string id = std::to_string(comment);
          w.empty("w:commentRangeEnd", {{"w:id", id}});
          w.raw("<w:r><w:rPr><w:rStyle w:val=\"CommentReference\"/></w:rPr>");
          w.empty("w:commentReference", {{"w:id", id}});
          w.close("w:r");
        }
      });
    }
    void operator()(const o::PermStart& p) const {
      const std::string id = std::to_string(p.id);
      std::vector<xml::AttrPair> attrs = {{"w:id", id}};
      if (!p.group.empty()) attrs.emplace_back("w:edGrp", p.group);
      if (!p.editor.empty()) attrs.emplace_back("w:ed", p.editor);
      wr.tracked_marker(w, props, [&] { w.empty("w:permStart", attrs); });
    }
    void operator()(const o::PermEnd& p) const {
      wr.tracked_marker(w, props, [&] { w.empty("w:permEnd", {{"w:id", std::to_string(p.id)}}); });
    }
    void operator()(const o::Equation& eq) const {
      std::vector<bool> auto_rows;
      const std::optional<doc::Math> numbered =
          math::resolve_numbers(eq.math, eq.display, wr.equation_numbers, &auto_rows);
      wr.tracked_marker(w, props,
                        [&] { math::write_equation(w, eq.linear, eq.display, numbered ? *numbered : eq.math, auto_rows); });
    }
    void operator()(const o::Ruby& r) const { wr.write_ruby(w, r, props); }
    void operator()(const o::Opaque& op) const { wr.opaque(w, op, props); }
  };
  std::visit(Row{*this, w, object, props, rels, depth}, object.value);
}

const std::vector<uint32_t>& Writer::comment_replies(uint32_t id) {
  if (!replies_by_root) {
    replies_by_root.emplace();
    const doc::CommentMap& comments = doc.comments;
    // The top-level comment each chain of parents leads to; a chain that
    // loops or leads to a missing comment anchors nowhere. Every comment
    // walked is remembered, so a long chain of replies costs its length,
    // not its square.
    std::map<uint32_t, std::optional<uint32_t>> root_of;
    std::vector<uint32_t> walked;
    std::set<uint32_t> on_walk;
    for (const auto& [first, comment] : comments) {
      walked.clear();
      on_walk.clear();
      std::optional<uint32_t> root;
      uint32_t at = first;
      for (;;) {
        if (const auto known = root_of.find(at); known != root_of.end()) {
          root = known->second;
          break;
        }
        const auto found = comments.find(at);
        if (found == comments.end() || !on_walk.insert(at).second) break;
        walked.push_back(at);
        if (!found->second.parent) {
          root = at;
          break;
        }
        at = *found->second.parent;
      }
      for (const uint32_t id : walked) root_of.insert_or_assign(id, root);
    }
    for (const auto& [reply, comment] : comments) {
      if (!comment.parent) continue;
      const auto root = root_of.find(reply);
      if (root != root_of.end() && root->second) (*replies_by_root)[*root->second].push_back(reply);
    }
  }
  static const std::vector<uint32_t> NONE;
  const auto found = replies_by_root->find(id);
  return found == replies_by_root->end() ? NONE : found->second;
}

void Writer::simple_field(W& w, const doc::obj::Field& f, const doc::CharProps& props) {
  if (toc_capture && story::is_toc(f.instr)) {
    capture_toc(f.instr, f.locked, props);
    return;
  }
  if (const auto enclosure = doc::eq::Enclosure::parse(f.instr)) {
    enclosed_chars(w, *enclosure, f.locked, props);
    return;
  }
  // A field read back as a start, its result and an end is written as
  // those are, each in its own insertion or deletion, so that the field
  // saves the same bytes before and after a reopening.
  const bool range = story::is_range_field(f.instr);
  rev_open(w, props);
  field_start(w, f.instr, f.locked, props);
  if (range) rev_close(w, props);
  if (!f.result.empty()) {
    if (range) rev_open(w, props);
    w.open("w:r");
    rpr(w, props);
    field_result(w, is_deleted(props), f.result);
    w.close("w:r");
    if (range) rev_close(w, props);
  }
  if (range) rev_open(w, props);
  field_end(w, props);
  rev_close(w, props);
}

void Writer::enclosed_chars(W& w, const doc::eq::Enclosure& enclosure, bool locked, const doc::CharProps& props) {
  // The symbol and the enclosed text get sizes of their own, so that other
  // programs draw the one around the other: an enlarged symbol is half as
  // big again and lowered, else the text shrinks and rises.
  double s = 11.0;
  if (props.size && std::isfinite(*props.size))
    s = *props.size;
  else if (const float resolved = doc.styles->resolve_char_in(std::nullopt, nullptr, props).size;
           std::isfinite(resolved))
    s = resolved;
  s = std::clamp(s, 1.0, 1638.0);
  doc::CharProps head_props = props, middle_props = props;
  if (enclosure.style == doc::eq::EncloseStyle::Enlarge) {
    head_props.size = half_pt(1.5 * s);
    head_props.position = -half_pt(0.2 * s);
  } else {
    middle_props.size = std::max(half_pt(0.7 * s), 1.0f);
    middle_props.position = half_pt(0.1 * s);
  }

  // "eq \o\ac(" and the three bytes of the symbol, then "," text ")".
  const std::string instr = enclosure.word_instr();
  constexpr size_t HEAD = std::string_view("eq \\o\\ac(").size() + 3;
  const std::string head = " " + instr.substr(0, HEAD);
  const std::string_view middle = std::string_view(instr).substr(HEAD + 1, instr.size() - HEAD - 2);
  const std::string_view instr_el = is_deleted(props) ? "w:delInstrText" : "w:instrText";
  const auto instr_run = [&](const doc::CharProps& p, std::string_view text) {
    w.open("w:r");
    props::rpr(w, p);
    w.leaf(instr_el, {{"xml:space", "preserve"}}, text);
    w.close("w:r");
  };

  rev_open(w, props);
  field_begin(w, locked, props);
  instr_run(head_props, head);
  instr_run(props, ",");
  instr_run(middle_props, middle);
  instr_run(props, ")");
  field_end(w, props);
  rev_close(w, props);
}

void Writer::opaque(W& w, const doc::obj::Opaque& op, const doc::CharProps& props) {
  if (op.format == vml::WATERMARK_FORMAT) {
    // Where a header held the watermark: the document's watermark goes
    // there, as read while it is the same, else written anew; none when
    // the user removed it.
    const auto& wm = doc.settings.watermark;
    if (!wm) return;
    // Each shape takes an id of its own: the same watermark stands in
    // several headers, and a file read keeps the ids it came with.
    const uint32_t number = ++watermarks_written;
    const auto kept = sdt::parse_kept_el(op.xml);
    if (kept && vml::watermark_of(*kept) == *wm) w.raw(vml::numbered_watermark(*kept, number).to_xml());
    else w.raw(vml::watermark_run(*wm, number));
    return;
  }
  // Kept markup goes out as the parser understood it, never as the stored
  // bytes: the parser forgives a missing end tag or trailing text, and
  // writing those verbatim would break the part.
  const std::string markup = op.format == "docx" ? kept_markup(op.xml) : std::string();
  if (!markup.empty()) {
    w.raw(markup);
  } else if (!op.text.empty()) {
    rev_open(w, props);
    w.open("w:r");
    rpr(w, props);
    story::text_el(w, false, op.text);
    w.close("w:r");
    rev_close(w, props);
  }
}

void Writer::note_ref(W& w, const doc::obj::NoteRef& ref, const doc::CharProps& run_props) {
  doc::CharProps props = run_props;
  if (!props.style && !props.vert_align) props.vert_align = doc::VertAlign::Superscript;
  const bool footnote = ref.kind == doc::NoteKind::Footnote;
  if (note && note->first == ref.kind && note->second == ref.id) {
    // The note's own mark, once per note.
    if (!note_mark) return;
    const std::string mark(*note_mark);
    note_mark.reset();
    rev_open(w, props);
    w.open("w:r");
    rpr(w, props);
    w.empty(mark);
    w.close("w:r");
    rev_close(w, props);
    return;
  }
  std::vector<uint32_t>& order = footnote ? footnote_order : endnote_order;
  auto at = std::find(order.begin(), order.end(), ref.id);
  if (at == order.end()) at = order.insert(order.end(), ref.id);
  const doc::NoteSeparators& separators = footnote ? doc.footnote_separators : doc.endnote_separators;
  const uint64_t id = static_cast<uint64_t>(at - order.begin()) + 1 + (separators.continuation_notice ? 1 : 0);
  const std::string id_text = std::to_string(id);
  const std::string_view name = footnote ? "w:footnoteReference" : "w:endnoteReference";
  rev_open(w, props);
  w.open("w:r");
  rpr(w, props);
  if (ref.custom.empty()) {
    w.empty(name, {{"w:id", id_text}});
  } else {
    w.empty(name, {{"w:customMarkFollows", "1"}, {"w:id", id_text}});
    w.leaf("w:t", {{"xml:space", "preserve"}}, ref.custom);
  }
  w.close("w:r");
  rev_close(w, props);
}

void Writer::write_ruby(W& w, const doc::obj::Ruby& ruby, const doc::CharProps& props) {
  const auto finite_or = [](float v, double fallback) { return std::isfinite(v) ? static_cast<double>(v) : fallback; };
  const double guide = std::clamp(finite_or(ruby.size, 5), 1.0, 1584.0);
  const double raise = std::clamp(finite_or(ruby.raise, 0), 0.0, 1584.0);
  double base = 10.5;
  if (std::isfinite(ruby.base_size) && ruby.base_size > 0)
    base = ruby.base_size;
  else if (props.size)
    base = finite_or(*props.size, 10.5);
  base = std::clamp(base, 1.0, 1584.0);
  const auto half_points = [](double pt) { return std::to_string(static_cast<int64_t>(std::round(pt * 2))); };
  const bool deleted = is_deleted(props);

  rev_open(w, props);
  w.open("w:r");
  props::rpr(w, props);
  w.open("w:ruby");
  w.open("w:rubyPr");
  w.val("w:rubyAlign", doc::RUBY_ALIGN_NAMES[static_cast<size_t>(ruby.align)]);
  w.val("w:hps", half_points(guide));
  w.val("w:hpsRaise", half_points(raise));
  w.val("w:hpsBaseText", half_points(base));
  w.val("w:lid", ruby.lang.empty() ? std::string_view("ja-JP") : std::string_view(ruby.lang));
  w.close("w:rubyPr");
  doc::CharProps guide_props = props;
  guide_props.overlay(*ruby.props);
  guide_props.size = static_cast<float>(guide);
  const auto text_run = [&](std::string_view element, const doc::CharProps& p, std::string_view text) {
    w.open(element);
    w.open("w:r");
    props::rpr(w, p);
    story::text_el(w, deleted, text);
    w.close("w:r");
    w.close(element);
  };
  text_run("w:rt", guide_props, ruby.ruby);
  text_run("w:rubyBase", props, ruby.base);
  w.close("w:ruby");
  w.close("w:r");
  rev_close(w, props);
}

}  // namespace brivel::docx::write
