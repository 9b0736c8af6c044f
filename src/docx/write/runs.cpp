// The content of one paragraph: its text cut into pieces (text, tabs,
// breaks, hyphens, objects), pieces of equal formatting sharing one w:r,
// hyperlinks around them; the objects at their anchors go to the object
// writer (objects.cpp).

#include "docx/write/story.h"
#include "docx/write/embed.h"

#include "doc/document/document.h"
#include "docx/kept_control.h"
#include "docx/uris.h"
#include "docx/write/rels.h"
#include "docx/write/sdt.h"
#include "docx/xml/writer.h"
#include "unicode/unicode.h"

#include <algorithm>

namespace brivel::docx::write {

struct Writer::TocField {
  std::string instr;
  bool locked = false;
  doc::CharProps props;
};

Writer::Writer(const doc::Document& d) : doc(d), embed(std::make_unique<EmbedWriter>(d)) {}
Writer::~Writer() = default;

void Writer::capture_toc(std::string_view instr, bool locked, const doc::CharProps& props) {
  toc_capture = false;
  toc_field = std::make_unique<TocField>(TocField{std::string(instr), locked, props});
}

namespace {

enum class PieceKind : uint8_t { Text, Tab, Break, PageBreak, ColumnBreak, NoBreakHyphen, SoftHyphen, Object };

struct Piece {
  PieceKind kind = PieceKind::Text;
  std::string_view text;
  const doc::CharProps* props = nullptr;
  const doc::InlineObject* object = nullptr;
  uint64_t off = 0;
};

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
      if (at > buf) out.push_back({PieceKind::Text, text.substr(buf, at - buf), run.props.get(), nullptr, buf});
      Piece piece{kind, {}, run.props.get(), nullptr, at};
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
    if (end > buf) out.push_back({PieceKind::Text, text.substr(buf, end - buf), run.props.get(), nullptr, buf});
  }
  return out;
}

bool same_props(const doc::CharProps* a, const doc::CharProps* b) { return a == b || *a == *b; }

bool is_control_marker(const Piece& piece) {
  return piece.kind == PieceKind::Object && (piece.object->is<doc::InlineObject::ControlStart>() ||
                                             piece.object->is<doc::InlineObject::ControlEnd>());
}

// The properties a reader gives what is written for a piece, as the text
// before an end marker: range markers are written without a run and read
// with none; everything else with those of its run.
doc::CharProps read_props(const Piece& piece) {
  using IO = doc::InlineObject;
  if (piece.kind == PieceKind::Object) {
    const IO& o = *piece.object;
    if (o.is<IO::BookmarkStart>() || o.is<IO::BookmarkEnd>() || o.is<IO::CommentStart>() ||
        o.is<IO::CommentEnd>() || o.is<IO::PermStart>() || o.is<IO::PermEnd>())
      return {};
  }
  return *piece.props;
}

// Whether a piece is written as a run of its own properties (range
// markers and equations are not).
bool writes_run(const Piece& piece) {
  using IO = doc::InlineObject;
  if (piece.kind != PieceKind::Object) return true;
  const IO& o = *piece.object;
  return !(o.is<IO::BookmarkStart>() || o.is<IO::BookmarkEnd>() || o.is<IO::CommentStart>() ||
           o.is<IO::CommentEnd>() || o.is<IO::PermStart>() || o.is<IO::PermEnd>() || o.is<IO::Equation>());
}

}  // namespace

bool Writer::is_deleted(const doc::CharProps& props) const {
  if (!props.del) return false;
  if (!usable(*props.del)) return true;
  const doc::Revision& r = doc.revisions[*props.del];
  return r.kind != doc::RevisionKind::Format && !r.move_name;
}

std::optional<std::string> Writer::marker_pr(const doc::ContentControl& control, bool end,
                                             const doc::CharProps& marker, const doc::CharProps& inferred) {
  const doc::CharProps look = marker_look(marker);
  const bool as_inferred = marker_look(inferred) == look;
  const std::string& kept = end ? control.end_pr_xml : control.rpr_xml;
  bool kept_rpr = false;
  if (!kept.empty())
    if (const auto el = sdt::parse_kept_el(kept)) kept_rpr = end ? el->child("w:rPr") != nullptr : el->name == "w:rPr";
  const std::optional<uint64_t>& print = end ? control.end_look_print : control.start_look_print;
  // A kept look with a tracked formatting change is written anew: its
  // revision takes an id of this save.
  if (kept_rpr ? print == look_print(look) && !look.fmt_change : as_inferred) return std::nullopt;
  if (as_inferred) return std::string();
  W props;
  props.buf.clear();
  rpr(props, look);
  std::string rpr_xml = props.buf.empty() ? std::string("<w:rPr/>") : std::move(props.buf);
  return end ? "<w:sdtEndPr>" + rpr_xml + "</w:sdtEndPr>" : rpr_xml;
}

sdt::Replaced Writer::block_looks(const doc::BlockList& blocks, const doc::ContentControl& control,
                                  const sdt::Plan& plan, const sdt::Plan::Markers& at) {
  // A reader puts the markers of the block-level controls at the edges of
  // their paragraphs, those of the controls inside first, and gives each
  // the properties of what stands next to it there: the marker of the
  // control inside, or the paragraph's first (last) run, or its mark.
  const auto looks = [&](const sdt::MarkerAt& marker, bool end) -> std::optional<std::string> {
    const doc::Paragraph* p = marker.block < blocks.size() ? blocks[marker.block]->para() : nullptr;
    if (!p) return std::nullopt;
    const std::vector<Piece> pieces = pieces_of(*p);
    const std::vector<uint64_t> inline_offs = plan.inline_in(marker.block);
    const auto block_marker = [&](const Piece& piece) {
      return is_control_marker(piece) && !std::binary_search(inline_offs.begin(), inline_offs.end(), piece.off);
    };
    const auto same_kind = [&](const Piece& piece) {
      return block_marker(piece) && piece.object->is<doc::InlineObject::ControlEnd>() == end;
    };
    size_t own = pieces.size();
    for (size_t k = 0; k < pieces.size() && own == pieces.size(); ++k)
      if (same_kind(pieces[k]) && pieces[k].off == marker.off) own = k;
    if (own == pieces.size()) return std::nullopt;
    const doc::CharProps& props = *pieces[own].props;
    if (end) {
      for (size_t k = own; k > 0; --k)
        if (same_kind(pieces[k - 1])) return marker_pr(control, true, props, *pieces[k - 1].props);
      for (size_t k = pieces.size(); k > 0; --k)
        if (!block_marker(pieces[k - 1])) return marker_pr(control, true, props, read_props(pieces[k - 1]));
      // An empty paragraph: the end follows the start of the innermost
      // control.
      for (size_t k = own; k > 0; --k)
        if (block_marker(pieces[k - 1])) return marker_pr(control, true, props, *pieces[k - 1].props);
      return marker_pr(control, true, props, *p->mark);
    }
    for (size_t k = own + 1; k < pieces.size(); ++k)
      if (same_kind(pieces[k])) return marker_pr(control, false, props, *pieces[k].props);
    for (const Piece& piece : pieces)
      if (!block_marker(piece)) return marker_pr(control, false, props, read_props(piece));
    return marker_pr(control, false, props, *p->mark);
  };
  sdt::Replaced out;
  if (at.start) out.rpr = looks(*at.start, false);
  if (at.end) out.end_pr = looks(*at.end, true);
  return out;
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

void Writer::field_begin(W& w, bool locked, const doc::CharProps& props) {
  w.open("w:r");
  rpr(w, props);
  if (locked)
    w.empty("w:fldChar", {{"w:fldCharType", "begin"}, {"w:fldLock", "1"}});
  else
    w.empty("w:fldChar", {{"w:fldCharType", "begin"}});
  w.close("w:r");
}

void Writer::field_end(W& w, const doc::CharProps& props) {
  w.open("w:r");
  rpr(w, props);
  w.empty("w:fldChar", {{"w:fldCharType", "end"}});
  w.close("w:r");
}

void Writer::field_start(W& w, std::string_view instr, bool locked, const doc::CharProps& props) {
  field_begin(w, locked, props);
  w.open("w:r");
  rpr(w, props);
  std::string text = " ";
  text += trim_white(instr);
  text += ' ';
  w.leaf(is_deleted(props) ? "w:delInstrText" : "w:instrText", {{"xml:space", "preserve"}}, text);
  w.close("w:r");
  w.open("w:r");
  rpr(w, props);
  w.empty("w:fldChar", {{"w:fldCharType", "separate"}});
  w.close("w:r");
}

void Writer::field_result(W& w, bool deleted, std::string_view text) {
  std::string buf;
  const auto flush = [&] {
    if (!buf.empty()) story::text_el(w, deleted, buf);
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

void Writer::content(W& w, const doc::Paragraph& p, PartRels& rels, uint32_t depth) {
  // The note's own mark opens its first paragraph, unless the note holds
  // the reference object that writes it.
  bool own_ref = note_ref_placed;
  if (note && !own_ref) {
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
    // The field stays until its end is written, which takes its marks.
    if (toc_field) {
      rev_open(w, toc_field->props);
      field_start(w, toc_field->instr, toc_field->locked, toc_field->props);
      rev_close(w, toc_field->props);
    }
  }
  const bool close_toc = toc_last_entry;
  toc_last_entry = false;

  const std::vector<uint64_t> controls = std::move(inline_controls);
  inline_controls.clear();
  const std::vector<Piece> pieces = pieces_of(p);

  const auto written_marker = [&](const Piece& piece) {
    return is_control_marker(piece) && std::binary_search(controls.begin(), controls.end(), piece.off);
  };
  // What replaces the kept markup of the inline control whose start is
  // piece `start`. A reader gives its start the properties of the first
  // run inside (none when there is none), and its end those of what is
  // written just before it.
  const auto inline_looks = [&](size_t start) {
    const doc::ContentControl& control = *pieces[start].object->as<doc::InlineObject::ControlStart>()->control;
    const doc::CharProps& start_props = *pieces[start].props;
    sdt::Replaced out;
    size_t open = 0;
    std::optional<doc::CharProps> first_run;
    for (size_t k = start + 1; k < pieces.size(); ++k) {
      if (!is_control_marker(pieces[k])) {
        if (!first_run && writes_run(pieces[k])) first_run = *pieces[k].props;
        continue;
      }
      if (!written_marker(pieces[k])) continue;
      if (pieces[k].object->is<doc::InlineObject::ControlStart>()) {
        ++open;
      } else if (open > 0) {
        --open;
      } else {
        const doc::CharProps& look = marker_look(start_props);
        out.rpr = marker_pr(control, false, start_props, first_run.value_or(doc::CharProps{}));
        out.end_pr = marker_pr(control, true, *pieces[k].props, k == start + 1 ? look : read_props(pieces[k - 1]));
        break;
      }
    }
    return out;
  };
  // Per open inline w:sdt, the change elements opened around it.
  std::vector<size_t> opened_around;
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
        if (const auto* start = piece.object->as<doc::InlineObject::ControlStart>()) {
          opened_around.push_back(sdt_open(w, *start->control, *piece.props, inline_looks(i)));
        } else {
          sdt_close(w, opened_around.empty() ? 0 : opened_around.back());
          if (!opened_around.empty()) opened_around.pop_back();
        }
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
    // The markers of controls written around whole blocks stand outside
    // the paragraph, and a reader joins the text on both sides of them
    // into one run: so is it written.
    size_t j = i + 1;
    for (;;) {
      size_t k = j;
      while (k < pieces.size() && is_control_marker(pieces[k]) && !written_marker(pieces[k])) ++k;
      if (k >= pieces.size() || pieces[k].kind == PieceKind::Object || !same_props(pieces[k].props, piece.props)) break;
      j = k + 1;
    }
    const doc::CharProps& props = *piece.props;
    const bool deleted = is_deleted(props);
    move_ranges(w, moves_of(props));
    rev_open(w, props);
    w.open("w:r");
    rpr(w, props);
    // Text on both sides of a marker written elsewhere is one w:t, as it
    // reads back; the text is copied only then. Other pieces of text keep
    // a w:t each.
    std::string_view text;
    std::string joined;
    bool after_marker = false;
    const auto flush_text = [&] {
      if (!text.empty()) story::text_el(w, deleted, text);
      text = {};
      joined.clear();
    };
    const auto add_text = [&](std::string_view more) {
      if (!after_marker || text.empty()) {
        flush_text();
        text = more;
        return;
      }
      if (joined.empty()) joined.assign(text);
      joined += more;
      text = joined;
    };
    for (size_t k = i; k < j; ++k) {
      if (pieces[k].kind != PieceKind::Text && pieces[k].kind != PieceKind::Object) flush_text();
      const bool marker = pieces[k].kind == PieceKind::Object;
      switch (pieces[k].kind) {
        case PieceKind::Text: add_text(pieces[k].text); break;
        case PieceKind::Tab: w.empty("w:tab"); break;
        case PieceKind::Break: w.empty("w:br"); break;
        case PieceKind::PageBreak: w.empty("w:br", {{"w:type", "page"}}); break;
        case PieceKind::ColumnBreak: w.empty("w:br", {{"w:type", "column"}}); break;
        case PieceKind::NoBreakHyphen: w.empty("w:noBreakHyphen"); break;
        case PieceKind::SoftHyphen: w.empty("w:softHyphen"); break;
        case PieceKind::Object: break;
      }
      after_marker = marker;
    }
    flush_text();
    w.close("w:r");
    rev_close(w, props);
    i = j;
  }
  close_link();
  if (close_toc) {
    // A deleted (or inserted) table keeps its end inside the same change,
    // else accepting it would leave the end behind.
    if (const std::unique_ptr<TocField> f = std::move(toc_field)) {
      rev_open(w, f->props);
      field_end(w, f->props);
      rev_close(w, f->props);
    } else {
      w.raw(story::FIELD_END_RUN);
    }
  }
}

}  // namespace brivel::docx::write
