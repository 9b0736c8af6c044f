// Content controls in a story: block-level controls anchored to the first
// and last blocks they cover, inline controls as start and end markers
// around their content.

#include "docx/read/reader.h"

#include "doc/document/lookup.h"
#include "doc/table/table.h"
#include "docx/kept_control.h"

#include <limits>
#include <optional>

namespace brivel::docx::read {

namespace {

bool is_toc_gallery(const doc::ContentControl& c) {
  const auto* g = c.kind.as<doc::ControlKind::Gallery>();
  return g && !g->list && g->gallery == "Table of Contents";
}

std::string without_anchors(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t at = 0; at < text.size();) {
    const size_t next = text.find(doc::OBJECT_ANCHOR, at);
    if (next == std::string_view::npos) {
      out.append(text.substr(at));
      break;
    }
    out.append(text.substr(at, next - at));
    at = next + doc::OBJECT_ANCHOR.size();
  }
  return out;
}

// The insertion and deletion a block control's marker in the paragraph
// takes: a control comes and goes with the paragraphs it wraps, not with
// a change of some of their text (typing at their start). Inserted: all
// the paragraph's text is (a paragraph moved or pasted in has the break
// before it inserted, not its own). Deleted: all its text and its break
// are (deleting all its words keeps the control).
void take_whole_marks(const doc::Paragraph& p, doc::CharProps& marker) {
  std::optional<std::optional<uint32_t>> ins;
  std::optional<uint32_t> del = p.mark->del;
  for (const doc::Run& r : p.runs) {
    if (r.len == 0) continue;
    if (!ins) ins = r.props->ins;
    if (r.props->ins != *ins) ins = std::optional<uint32_t>();
    if (r.props->del != del) del.reset();
  }
  marker.ins = ins ? *ins : p.mark->ins;
  marker.del = del;
}

// The insertion and deletion a block control's markers take: those that
// every block it wraps takes whole, a paragraph as take_whole_marks reads
// it and a table by all its rows. A control one of whose blocks keeps its
// text was there before the change and stays after it, however much of
// its first or last paragraph the change took (lines pasted at the
// control's start insert its first paragraph whole).
struct WholeMarks {
  std::optional<uint32_t> ins;
  std::optional<uint32_t> del;
};

WholeMarks whole_marks(const doc::BlockList& covered) {
  std::optional<WholeMarks> out;
  const auto meet = [&](const WholeMarks& marks) {
    if (!out) {
      out = marks;
      return;
    }
    if (out->ins != marks.ins) out->ins.reset();
    if (out->del != marks.del) out->del.reset();
  };
  for (const auto& block : covered) {
    if (const doc::Paragraph* p = block->para()) {
      doc::CharProps marks;
      take_whole_marks(*p, marks);
      meet({marks.ins, marks.del});
    } else if (const doc::Table* t = block->table()) {
      if (t->rows.empty()) meet({});
      for (const doc::Row& row : t->rows) meet({row.props.ins, row.props.del});
    }
    if (out && !out->ins && !out->del) break;
  }
  return out.value_or(WholeMarks{});
}

// A run that holds nothing but a comment's reference mark: it gives the
// text no character, and its looks are the mark's, not the text's.
bool comment_reference_run(const El& run) {
  bool mark = false;
  for (const El& child : run.els()) {
    if (child.name == "w:commentReference") {
      mark = true;
    } else if (child.name != "w:rPr") {
      return false;
    }
  }
  return mark;
}

// The run properties of the first run below an element (none when that
// run has none, or there is no run): those of the controls inside it are
// no run's, and neither are a comment reference's.
std::optional<const El*> first_run(const El& el, uint32_t depth) {
  if (depth > story::MAX_DEPTH) return std::nullopt;
  for (const El& child : el.els()) {
    if (child.name == "w:r" && comment_reference_run(child)) continue;
    if (child.name == "w:r") return child.child("w:rPr");
    if (child.name == "w:sdtPr" || child.name == "w:sdtEndPr") continue;
    if (const auto found = first_run(child, depth + 1)) return found;
  }
  return std::nullopt;
}

const El* first_run_rpr(const El& el) { return first_run(el, 0).value_or(nullptr); }

// A marker's markup with a tracked formatting change in it is not kept:
// the writer says a look with a change anew, and once the change is
// answered the look is no longer the one the markup said, so the markup
// would never be put back, only shown with a change already answered.
void forget_changed_markup(doc::ContentControl& control, const El* start_rpr, const El* end_rpr) {
  if (start_rpr && start_rpr->child("w:rPrChange")) {
    control.rpr_xml.clear();
    control.start_look_print.reset();
  }
  if (end_rpr && end_rpr->child("w:rPrChange")) {
    control.end_pr_xml.clear();
    control.end_look_print.reset();
  }
}

}  // namespace

void Reader::read_block_sdt(StoryCtx& ctx, const El& sdt, const Rels& rels, doc::BlockList& out, uint32_t depth) {
  const El* content = sdt.child("w:sdtContent");
  if (!content) return;
  const El* sdt_pr = sdt.child("w:sdtPr");
  doc::ContentControl control = sdt::sdt_pr(sdt_pr, true);
  const El* end_pr = sdt.child("w:sdtEndPr");
  control.end_pr_xml = sdt::sdt_end_pr(end_pr);
  const El* start_rpr = sdt_pr ? sdt_pr->child("w:rPr") : nullptr;
  const El* end_rpr = end_pr ? end_pr->child("w:rPr") : nullptr;
  std::optional<doc::CharProps> start_look, end_look;
  // A marker's look keeps its tracked formatting change, as a run's does.
  if (start_rpr) {
    start_look = props.rpr(*start_rpr);
    control.start_look_print = look_print(*start_look);
    start_look->fmt_change = rpr_change(*start_rpr);
  }
  if (end_rpr) {
    end_look = props.rpr(*end_rpr);
    if (!control.end_pr_xml.empty()) control.end_look_print = look_print(*end_look);
    end_look->fmt_change = rpr_change(*end_rpr);
  }
  forget_changed_markup(control, start_rpr, end_rpr);
  doc::BlockList covered;
  read_blocks(ctx, *content, rels, covered, depth + 1);
  if (is_toc_gallery(control)) {
    for (auto& b : covered) out.push_back(std::move(b));
    return;
  }
  if (covered.empty()) return;
  if (control.showing_placeholder)
    if (const doc::Paragraph* p = covered.front()->para())
      control.placeholder_text = story::placeholder_of(p->plain_text());

  const WholeMarks marks = whole_marks(covered);
  doc::Block& first = covered.front().make_mut();
  if (doc::Table* t = first.table()) {
    t->controls.open.insert(t->controls.open.begin(), std::move(control));
  } else if (doc::Paragraph* p = first.para()) {
    doc::CharPropsRef first_props = p->mark;
    for (const doc::Run& r : p->runs)
      if (r.len != 0) {
        first_props = r.props;
        break;
      }
    doc::CharProps start_props = start_look ? *start_look : *first_props;
    start_props.ins = marks.ins;
    start_props.del = marks.del;
    (void)p->insert_object(0, doc::InlineObject::ControlStart{Box<doc::ContentControl>(std::move(control))},
                           doc::CharPropsPool::share(std::move(start_props)));
  }
  doc::Block& last = covered.back().make_mut();
  if (doc::Table* t = last.table()) {
    if (t->controls.close < std::numeric_limits<uint32_t>::max()) ++t->controls.close;
  } else if (doc::Paragraph* p = last.para()) {
    doc::CharProps end_props = end_look ? *end_look : p->runs.empty() ? *p->mark : *p->runs.back().props;
    end_props.ins = marks.ins;
    end_props.del = marks.del;
    (void)p->insert_object(p->text.size(), doc::InlineObject::ControlEnd{},
                           doc::CharPropsPool::share(std::move(end_props)));
  }
  for (auto& b : covered) out.push_back(std::move(b));
}

void Reader::read_inline_sdt(StoryCtx& ctx, PB& pb, const El& sdt, const Rels& rels, const RunCtx& rc,
                             uint32_t depth) {
  const El* content = sdt.child("w:sdtContent");
  if (!content) return;
  const El* sdt_pr = sdt.child("w:sdtPr");
  doc::ContentControl control = sdt::sdt_pr(sdt_pr, false);
  const El* end_pr = sdt.child("w:sdtEndPr");
  control.end_pr_xml = sdt::sdt_end_pr(end_pr);
  const El* start_rpr = sdt_pr ? sdt_pr->child("w:rPr") : nullptr;
  const El* end_rpr = end_pr ? end_pr->child("w:rPr") : nullptr;
  std::optional<doc::CharProps> end_look;
  if (end_rpr) {
    end_look = run_props(*end_rpr, rc);
    if (!control.end_pr_xml.empty()) control.end_look_print = look_print(*end_look);
  }
  // The start looks as its own properties say, or else like the first run
  // of the content.
  const El* rpr = start_rpr ? start_rpr : first_run_rpr(*content);
  const doc::CharProps marker_props = rpr ? run_props(*rpr, rc) : run_props_none(rc);
  if (start_rpr) control.start_look_print = look_print(marker_props);
  forget_changed_markup(control, start_rpr, end_rpr);
  const size_t start = pb.text.size();
  const bool placeholder = control.showing_placeholder;
  pb.push_obj(doc::InlineObject::ControlStart{Box<doc::ContentControl>(std::move(control))}, marker_props);
  const size_t object_index = pb.objects.size() - 1;
  read_inline_children(ctx, pb, *content, rels, rc, depth + 1);
  if (placeholder) {
    // The text since the start marker, the marker itself included, which
    // the anchor filter removes.
    auto* start_obj = pb.objects[object_index].as<doc::InlineObject::ControlStart>();
    if (start_obj)
      start_obj->control->placeholder_text = story::placeholder_of(without_anchors(std::string_view(pb.text).substr(start)));
  }
  // The end looks as its own properties say, or else like the text before
  // it, but is inserted or deleted only with the control: by the changes
  // around the w:sdt, not by those of its content (typing into a control
  // inserts no control).
  doc::CharProps end_props = end_look ? *end_look : pb.runs.empty() ? marker_props : *pb.runs.back().props;
  end_props.ins = marker_props.ins;
  end_props.del = marker_props.del;
  pb.push_obj(doc::InlineObject::ControlEnd{}, end_props);
}

}  // namespace brivel::docx::read

namespace brivel::docx::read {

namespace {

// The text of a building block's first paragraph, by the block's name,
// from a glossary document's w:docParts.
std::map<std::string, std::string, std::less<>> building_block_texts(const El& glossary) {
  std::map<std::string, std::string, std::less<>> out;
  const El* parts = glossary.child("w:docParts");
  if (!parts) return out;
  for (const El& part : parts->children("w:docPart")) {
    const El* pr = part.child("w:docPartPr");
    const El* name = pr ? pr->child("w:name") : nullptr;
    const std::optional<std::string_view> value = name ? name->attr("w:val") : std::nullopt;
    const El* body = part.child("w:docPartBody");
    const El* first = body ? body->child("w:p") : nullptr;
    if (!value || value->empty() || !first) continue;
    std::string text;
    for (const El& run : first->children("w:r")) {
      for (const El& t : run.children("w:t")) text += t.text();
    }
    if (std::string cleaned = story::placeholder_of(text); !cleaned.empty()) out.emplace(*value, std::move(cleaned));
  }
  return out;
}

}  // namespace

void Reader::read_placeholder_texts(std::string_view glossary_part) {
  auto root = pkg().xml(glossary_part);
  if (!root || !*root) return;
  const auto texts = building_block_texts(**root);
  if (texts.empty()) return;
  // A control that shows its value keeps its prompt only in the building
  // block it names.
  const auto take = [&](doc::ContentControl& c) {
    if (c.showing_placeholder || c.placeholder.empty()) return;
    if (const auto found = texts.find(c.placeholder); found != texts.end()) c.placeholder_text = found->second;
  };
  const auto in_paragraph = [&](doc::Paragraph& p) {
    for (doc::InlineObject& o : p.objects) {
      if (auto* start = o.as<doc::InlineObject::ControlStart>()) take(*start->control);
    }
  };
  const auto in_blocks = [&](doc::BlockList& blocks) {
    for (Arc<doc::Block>& block : blocks) {
      doc::Block& b = block.make_mut();
      if (doc::Table* t = b.table()) {
        for (doc::ContentControl& c : t->controls.open) take(c);
      }
      doc::edit::each_para_mut(b, 0, in_paragraph);
    }
  };
  in_blocks(doc.body);
  for (auto& [id, part] : doc.parts.mut()) in_blocks(part.blocks);
}

}  // namespace brivel::docx::read
