// The content of one paragraph: its text cut into pieces (text, tabs,
// breaks, hyphens, objects), pieces of equal formatting sharing one w:r,
// hyperlinks around them, and the objects written at their anchors
// (fields, bookmarks, permission ranges).

#include "docx/write/story.h"
#include "docx/write/embed.h"

#include "doc/document/document.h"
#include "docx/uris.h"
#include "docx/write/math.h"
#include "docx/write/rels.h"
#include "docx/write/sdt.h"
#include "docx/xml/parse.h"
#include "docx/xml/writer.h"
#include "unicode/unicode.h"

#include <algorithm>
#include <cmath>

namespace brivel::docx::write {

struct Writer::TocField {
  std::string instr;
  bool locked = false;
  doc::CharProps props;
};

Writer::Writer(const doc::Document& d) : doc(d), embed(std::make_unique<EmbedWriter>(d)) {}
Writer::~Writer() = default;

namespace {

constexpr std::string_view FIELD_END_RUN = "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r>";

enum class PieceKind : uint8_t { Text, Tab, Break, PageBreak, ColumnBreak, NoBreakHyphen, SoftHyphen, Object };

struct Piece {
  PieceKind kind = PieceKind::Text;
  std::string_view text;
  const doc::CharProps* props = nullptr;
  const doc::InlineObject* object = nullptr;
  uint64_t off = 0;
};

void text_el(W& w, bool deleted, std::string_view text) {
  w.leaf(deleted ? "w:delText" : "w:t", {{"xml:space", "preserve"}}, text);
}

std::string_view trim_white(std::string_view s) {
  size_t a = 0;
  while (a < s.size()) {
    const unicode::Decoded d = unicode::decode_utf8(s, a);
    if (!unicode::is_white_space(d.cp)) break;
    a += d.len;
  }
  size_t b = s.size();
  while (b > a) {
    const unicode::Decoded d = unicode::decode_utf8_before(s, b);
    if (!unicode::is_white_space(d.cp)) break;
    b -= d.len;
  }
  return s.substr(a, b - a);
}

// The pieces of the runs that lie on the text's character boundaries.
std::vector<Piece> pieces_of(const doc::Paragraph& p) {
  std::vector<Piece> out;
  const std::string_view text = p.text;
  const uint64_t size = text.size();
  uint64_t off = 0;
  size_t anchors = 0;
  for (const doc::Run& run : p.runs) {
    const uint64_t start = off;
    const bool inside = start <= size && run.len <= size - start;
    off = run.len > UINT64_MAX - start ? UINT64_MAX : start + run.len;
    if (!inside || !p.is_boundary(start) || !p.is_boundary(start + run.len)) continue;
    const uint64_t end = start + run.len;
    uint64_t buf = start;
    const auto special = [&](uint64_t at, uint64_t len, PieceKind kind) {
      if (at > buf) out.push_back({PieceKind::Text, text.substr(buf, at - buf), &run.props, nullptr, buf});
      Piece piece{kind, {}, &run.props, nullptr, at};
      if (kind == PieceKind::Object) {
        if (anchors < p.objects.size())
          piece.object = &p.objects[anchors];
        else
          piece.kind = PieceKind::Text;  // an anchor without its object writes nothing
        ++anchors;
      }
      out.push_back(piece);
      buf = at + len;
    };
    for (uint64_t i = start; i < end;) {
      const auto b = static_cast<uint8_t>(text[i]);
      if (b < 0x80) {
        switch (b) {
          case '\t': special(i, 1, PieceKind::Tab); break;
          // A vertical tab has no place in XML; it is a line break.
          case '\n': case '\v': special(i, 1, PieceKind::Break); break;
          case '\f': special(i, 1, PieceKind::PageBreak); break;
          case 0x0E: special(i, 1, PieceKind::ColumnBreak); break;
          default: break;
        }
        ++i;
        continue;
      }
      if (b == 0xC2 && i + 1 < end && static_cast<uint8_t>(text[i + 1]) == 0xAD) {
        special(i, 2, PieceKind::SoftHyphen);
        i += 2;
        continue;
      }
      if (i + 2 < end) {
        const std::string_view three = text.substr(i, 3);
        if (three == "\xE2\x80\x91") {
          special(i, 3, PieceKind::NoBreakHyphen);
          i += 3;
          continue;
        }
        if (three == doc::OBJECT_ANCHOR) {
          special(i, 3, PieceKind::Object);
          i += 3;
          continue;
        }
      }
      ++i;
    }
    if (end > buf) out.push_back({PieceKind::Text, text.substr(buf, end - buf), &run.props, nullptr, buf});
  }
  return out;
}

// Kept markup of one element, as the parser reads it inside a root that
// declares the part's prefixes; empty when it is not one element.
std::string kept_markup(std::string_view markup) {
  auto kept = sdt::parse_kept(markup);
  return kept ? std::move(kept->xml) : std::string();
}

bool same_props(const doc::CharProps* a, const doc::CharProps* b) { return a == b || *a == *b; }

}  // namespace

bool Writer::is_deleted(const doc::CharProps& props) const {
  if (!props.del) return false;
  if (!usable(*props.del)) return true;
  const doc::Revision& r = doc.revisions[*props.del];
  return r.kind != doc::RevisionKind::Format && !r.move_name;
}

void Writer::rpr(W& w, const doc::CharProps& props) {
  if (props.fmt_change) {
    w.open("w:rPr");
    props::rpr_inner(w, props);
    rpr_change(w, *props.fmt_change);
    w.close("w:rPr");
  } else {
    props::rpr(w, props);
  }
}

void Writer::field_start(W& w, std::string_view instr, bool locked, const doc::CharProps& props) {
  w.open("w:r");
  props::rpr(w, props);
  if (locked)
    w.empty("w:fldChar", {{"w:fldCharType", "begin"}, {"w:fldLock", "1"}});
  else
    w.empty("w:fldChar", {{"w:fldCharType", "begin"}});
  w.close("w:r");
  w.open("w:r");
  props::rpr(w, props);
  std::string text = " ";
  text += trim_white(instr);
  text += ' ';
  w.leaf(is_deleted(props) ? "w:delInstrText" : "w:instrText", {{"xml:space", "preserve"}}, text);
  w.close("w:r");
  w.open("w:r");
  props::rpr(w, props);
  w.empty("w:fldChar", {{"w:fldCharType", "separate"}});
  w.close("w:r");
}

void Writer::field_result(W& w, bool deleted, std::string_view text) {
  std::string buf;
  const auto flush = [&] {
    if (!buf.empty()) text_el(w, deleted, buf);
    buf.clear();
  };
  for (size_t i = 0; i < text.size();) {
    const unicode::Decoded d = unicode::decode_utf8(text, i);
    const std::string_view ch = text.substr(i, d.len);
    i += d.len;
    if (d.cp == U'\t') {
      flush();
      w.empty("w:tab");
    } else if (d.cp == U'\n' || d.cp == U'\r' || d.cp == U'\v') {
      flush();
      w.empty("w:br");
    } else if (d.cp < 0x20 || d.cp == 0xFFFC) {
      continue;
    } else {
      buf.append(ch);
    }
  }
  flush();
}

std::string Writer::bookmark_id(std::string_view name) {
  auto it = bookmark_ids.find(name);
  if (it == bookmark_ids.end()) {
    const auto next = static_cast<uint32_t>(bookmark_ids.size());
    it = bookmark_ids.emplace(std::string(name), next).first;
  }
  return std::to_string(it->second);
}

void Writer::object(W& w, const doc::InlineObject& object, const doc::CharProps& props, PartRels& rels,
                    uint32_t depth) {
  using IO = doc::InlineObject;
  if (const auto* f = object.as<IO::Field>()) {
    if (toc_capture && story::is_toc(f->instr)) {
      toc_capture = false;
      toc_field = std::make_unique<TocField>(TocField{f->instr, f->locked, props});
      return;
    }
    // Enclosed characters (EQ \o\ac) are written as the plain field they
    // are stored as; their sized runs come with the object writer.
    rev_open(w, props);
    field_start(w, f->instr, f->locked, props);
    if (!f->result.empty()) {
      w.open("w:r");
      props::rpr(w, props);
      field_result(w, is_deleted(props), f->result);
      w.close("w:r");
    }
    w.open("w:r");
    props::rpr(w, props);
    w.empty("w:fldChar", {{"w:fldCharType", "end"}});
    w.close("w:r");
    rev_close(w, props);
  } else if (const auto* fs = object.as<IO::FieldStart>()) {
    rev_open(w, props);
    field_start(w, fs->instr, fs->locked, props);
    rev_close(w, props);
  } else if (object.is<IO::FieldEnd>()) {
    rev_open(w, props);
    w.open("w:r");
    props::rpr(w, props);
    w.empty("w:fldChar", {{"w:fldCharType", "end"}});
    w.close("w:r");
    rev_close(w, props);
  } else if (const auto* bs = object.as<IO::BookmarkStart>()) {
    w.empty("w:bookmarkStart", {{"w:id", bookmark_id(bs->name)}, {"w:name", bs->name}});
  } else if (const auto* be = object.as<IO::BookmarkEnd>()) {
    w.empty("w:bookmarkEnd", {{"w:id", bookmark_id(be->name)}});
  } else if (const auto* ps = object.as<IO::PermStart>()) {
    const std::string id = std::to_string(ps->id);
    std::vector<xml::AttrPair> attrs = {{"w:id", id}};
    if (!ps->group.empty()) attrs.emplace_back("w:edGrp", ps->group);
    if (!ps->editor.empty()) attrs.emplace_back("w:ed", ps->editor);
    w.empty("w:permStart", attrs);
  } else if (const auto* pe = object.as<IO::PermEnd>()) {
    w.empty("w:permEnd", {{"w:id", std::to_string(pe->id)}});
  } else if (const auto* ref = object.as<IO::NoteRef>()) {
    note_ref(w, *ref, props);
  } else if (const auto* cs = object.as<IO::CommentStart>()) {
    if (doc.comments.contains(cs->id)) w.empty("w:commentRangeStart", {{"w:id", std::to_string(cs->id)}});
  } else if (const auto* ce = object.as<IO::CommentEnd>()) {
    if (doc.comments.contains(ce->id)) {
      const std::string id = std::to_string(ce->id);
      w.empty("w:commentRangeEnd", {{"w:id", id}});
      w.raw("<w:r><w:rPr><w:rStyle w:val=\"CommentReference\"/></w:rPr>");
      w.empty("w:commentReference", {{"w:id", id}});
      w.close("w:r");
    }
  } else if (const auto* ruby = object.as<IO::Ruby>()) {
    write_ruby(w, *ruby, props);
  } else if (const auto* op = object.as<IO::Opaque>()) {
    // Kept markup goes out as the parser understood it, never as the
    // stored bytes: the parser forgives a missing end tag or trailing text,
    // and writing those verbatim would break the part.
    const std::string markup = op->format == "docx" ? kept_markup(op->xml) : std::string();
    if (!markup.empty()) {
      w.raw(markup);
    } else if (!op->text.empty()) {
      rev_open(w, props);
      w.open("w:r");
      rpr(w, props);
      text_el(w, false, op->text);
      w.close("w:r");
      rev_close(w, props);
    }
  } else if (object.is<IO::Image>() || object.is<IO::Graphic>() || object.is<IO::Shape>() || object.is<IO::Group>()) {
    if (!drawing(w, object, props, rels, depth)) ++left_out_drawings;
  } else if (const auto* eq = object.as<IO::Equation>()) {
    // An equation stands in the paragraph itself, in no run.
    const std::optional<doc::Math> numbered = math::resolve_numbers(eq->math, eq->display, equation_numbers);
    math::write_equation(w, eq->linear, eq->display, numbered ? *numbered : eq->math);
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
  w.open("w:rt");
  w.open("w:r");
  props::rpr(w, guide_props);
  text_el(w, deleted, ruby.ruby);
  w.close("w:r");
  w.close("w:rt");
  w.open("w:rubyBase");
  w.open("w:r");
  props::rpr(w, props);
  text_el(w, deleted, ruby.base);
  w.close("w:r");
  w.close("w:rubyBase");
  w.close("w:ruby");
  w.close("w:r");
  rev_close(w, props);
}

void Writer::content(W& w, const doc::Paragraph& p, PartRels& rels, uint32_t depth) {
  // The note's own mark opens its first paragraph, unless the paragraph
  // holds the reference object that writes it.
  bool own_ref = false;
  if (note) {
    for (const doc::InlineObject& o : p.objects) {
      const auto* r = o.as<doc::InlineObject::NoteRef>();
      if (r && r->kind == note->first && r->id == note->second) own_ref = true;
    }
  }
  if (!own_ref && note_mark) {
    const std::string_view mark = *note_mark;
    note_mark.reset();
    w.raw("<w:r><w:rPr><w:vertAlign w:val=\"superscript\"/></w:rPr><");
    w.raw(mark);
    w.raw("/></w:r>");
  }

  if (toc_first_entry) {
    toc_first_entry = false;
    if (toc_field) {
      const std::unique_ptr<TocField> f = std::move(toc_field);
      rev_open(w, f->props);
      field_start(w, f->instr, f->locked, f->props);
      rev_close(w, f->props);
    }
  }
  const bool close_toc = toc_last_entry;
  toc_last_entry = false;

  const std::vector<uint64_t> controls = std::move(inline_controls);
  inline_controls.clear();
  const std::vector<Piece> pieces = pieces_of(p);

  const std::string* link = nullptr;  // of the open w:hyperlink
  const auto close_link = [&] {
    if (link) w.close("w:hyperlink");
    link = nullptr;
  };
  for (size_t i = 0; i < pieces.size();) {
    const Piece& piece = pieces[i];
    if (piece.kind == PieceKind::Object && (piece.object->is<doc::InlineObject::ControlStart>() ||
                                            piece.object->is<doc::InlineObject::ControlEnd>())) {
      if (std::binary_search(controls.begin(), controls.end(), piece.off)) {
        close_link();
        if (const auto* start = piece.object->as<doc::InlineObject::ControlStart>())
          sdt::open(w, *start->control, warnings);
        else
          sdt::close(w);
      }
      ++i;
      continue;
    }
    const OptString& want = piece.props->link;
    if (!want) {
      close_link();
    } else if (!link || *link != *want) {
      close_link();
      if (want->starts_with('#')) {
        w.open("w:hyperlink", {{"w:anchor", std::string_view(*want).substr(1)}, {"w:history", "1"}});
        link = &*want;
      } else if (!want->empty()) {
        const std::string rid = rels.add(uri::REL_HYPERLINK, *want, true);
        w.open("w:hyperlink", {{"r:id", rid}, {"w:history", "1"}});
        link = &*want;
      }
    }
    if (piece.kind == PieceKind::Object) {
      object(w, *piece.object, *piece.props, rels, depth);
      ++i;
      continue;
    }
    size_t j = i + 1;
    while (j < pieces.size() && pieces[j].kind != PieceKind::Object && same_props(pieces[j].props, piece.props)) ++j;
    const doc::CharProps& props = *piece.props;
    const bool deleted = is_deleted(props);
    move_ranges(w, moves_of(props));
    rev_open(w, props);
    w.open("w:r");
    rpr(w, props);
    for (size_t k = i; k < j; ++k) {
      switch (pieces[k].kind) {
        case PieceKind::Text:
          if (!pieces[k].text.empty()) text_el(w, deleted, pieces[k].text);
          break;
        case PieceKind::Tab: w.empty("w:tab"); break;
        case PieceKind::Break: w.empty("w:br"); break;
        case PieceKind::PageBreak: w.empty("w:br", {{"w:type", "page"}}); break;
        case PieceKind::ColumnBreak: w.empty("w:br", {{"w:type", "column"}}); break;
        case PieceKind::NoBreakHyphen: w.empty("w:noBreakHyphen"); break;
        case PieceKind::SoftHyphen: w.empty("w:softHyphen"); break;
        case PieceKind::Object: break;
      }
    }
    w.close("w:r");
    rev_close(w, props);
    i = j;
  }
  close_link();
  if (close_toc) w.raw(FIELD_END_RUN);
}

}  // namespace brivel::docx::write
