// Runs and inline content: the containers of a paragraph (hyperlinks,
// tracked changes, moves, simple fields, smart tags, custom XML, content
// controls, alternatives), the children of a run, and phonetic guides.

#include "docx/read/reader.h"

#include "doc/math/math_linear.h"
#include "docx/read/math.h"
#include "docx/units.h"
#include "unicode/unicode.h"

#include <cmath>

namespace brivel::docx::read {

namespace {

// A footnote or endnote reference waiting in its run for a custom mark.
struct PendingNote {
  doc::NoteKind kind = doc::NoteKind::Footnote;
  uint32_t id = 0;
  // Without a value the note has no custom mark. An empty string means a custom mark is expected,
  // and following text elements are appended to it.
  std::optional<std::string> custom;
};

}  // namespace

doc::CharProps Reader::run_props_none(const RunCtx& rc) {
  doc::CharProps p;
  p.link = rc.link;
  p.ins = rc.ins;
  p.del = rc.del;
  return p;
}

doc::CharProps Reader::run_props(const El& rpr, const RunCtx& rc) {
  doc::CharProps p = props.rpr(rpr);
  p.link = rc.link;
  p.ins = rc.ins;
  p.del = rc.del;
  // Kept apart from props.rpr because rpr_change registers a revision, which depends on author and
  // date and not on the formatting alone.
  p.fmt_change = rpr_change(rpr);
  return p;
}

// The memo is keyed by the "w:rPr" content alone and holds properties free of context. Link,
// insertion and deletion are set on the copy handed out, so runs in different contexts can share
// one entry.
doc::CharProps Reader::run_props(const xml::Flat& f, uint32_t rpr, const RunCtx& rc) {
  // A tracked change of the formatting makes a revision each time.
  if (f.child(rpr, "w:rPrChange")) return with_tree(f, rpr, [&](const El& el) { return run_props(el, rc); });
  f.key(rpr, memo_key);
  auto it = rpr_memo.find(memo_key);
  if (it == rpr_memo.end()) {
    doc::CharProps made = with_tree(f, rpr, [&](const El& el) { return props.rpr(el); });
    // Once the memo is full, new formats are made afresh for each call, while entries already
    // stored go on being found.
    if (rpr_memo.size() >= MAX_FORMAT_MEMO) {
      made.link = rc.link;
      made.ins = rc.ins;
      made.del = rc.del;
      made.fmt_change.reset();
      return made;
    }
    it = rpr_memo.emplace(memo_key, RunFormat{std::move(made), std::nullopt}).first;
  }
  doc::CharProps p = it->second.props;
  p.link = rc.link;
  p.ins = rc.ins;
  p.del = rc.del;
  p.fmt_change.reset();
  return p;
}

// Two caches serve this. Inside a link or tracked change, a small ring of recent results is
// compared by key and context. Outside, the shared record hangs on the memo entry. A format with a
// tracked formatting change bypasses both, so that its revision is looked up for each run.
doc::CharPropsRef Reader::run_format(const xml::Flat& f, std::optional<uint32_t> rpr, const RunCtx& rc) {
  if (rc.link || rc.ins || rc.del) {
    // A tracked change of the formatting makes a revision each time.
    if (rpr && f.child(*rpr, "w:rPrChange")) return doc::CharPropsPool::share(run_props(f, *rpr, rc));
    // A run without properties uses the empty key, so it can match a slot too.
    if (rpr) f.key(*rpr, memo_key);
    else memo_key.clear();
    for (const ContextFormat& seen : context_formats) {
      if (seen.used && seen.key == memo_key && seen.rc.link == rc.link && seen.rc.ins == rc.ins &&
          seen.rc.del == rc.del)
        return seen.format;
    }
    // Slots are overwritten in turn, oldest first, whatever their use since.
    ContextFormat& slot = context_formats[context_next];
    context_next = (context_next + 1) % context_formats.size();
    // Kept unused while its fields are replaced, so that a new key can't be matched with the old
    // format or context if making the format fails midway.
    slot.used = false;
    slot.key = memo_key;  // run_props below reuses memo_key
    slot.format = doc::CharPropsPool::share(rpr ? run_props(f, *rpr, rc) : run_props_none(rc));
    slot.rc = rc;
    slot.used = true;
    return slot.format;
  }
  if (!rpr) return doc::CharPropsRef();
  if (!f.child(*rpr, "w:rPrChange")) {
    f.key(*rpr, memo_key);
    // The first run with a given format misses here and falls to the last line, where run_props
    // fills the memo. The second finds the entry and makes its shared record, and from the third
    // on that record is returned as it is.
    if (const auto it = rpr_memo.find(memo_key); it != rpr_memo.end()) {
      if (!it->second.shared) {
        // As `run_props` gives it outside links and tracked changes.
        doc::CharProps p = it->second.props;
        p.link.reset();
        p.ins.reset();
        p.del.reset();
        p.fmt_change.reset();
        it->second.shared = doc::CharPropsPool::share(p);
      }
      return *it->second.shared;
    }
  }
  return doc::CharPropsPool::share(run_props(f, *rpr, rc));
}

void Reader::read_inline_children(StoryCtx& ctx, PB& pb, const El& el, const Rels& rels, const RunCtx& rc,
                                  uint32_t depth) {
  if (depth > story::MAX_DEPTH) return;
  for (const El& c : el.els()) read_inline(ctx, pb, c, rels, rc, depth);
}

namespace {

// The struct that reads the children of one run, with the run's state.
struct RunReader {
  Reader& r;
  StoryCtx& ctx;
  PB& pb;
  const Rels& rels;
  // Set by a reference and held until a later child, or the end of the run, shows that its mark is
  // complete.
  std::optional<PendingNote> note;

  void emit_note(const doc::CharProps& p) {
    if (!note) return;
    doc::InlineObject::NoteRef ref{note->kind, note->id, note->custom.value_or("")};
    // ref has already copied the note's values, so clearing it first leaves nothing to be emitted
    // a second time.
    note.reset();
    Reader::emit_obj(ctx.fields, pb, std::move(ref), p);
  }

  void text(std::string_view t, const doc::CharProps& p) { Reader::emit_text(ctx.fields, pb, t, p); }
  void text(std::string_view t, const doc::CharPropsRef& p) { Reader::emit_text(ctx.fields, pb, t, p); }

  void child(const El& c, const doc::CharProps& p, uint32_t depth);
  void ruby(const El& ruby, const doc::CharProps& p);
};

void RunReader::child(const El& c, const doc::CharProps& p, uint32_t depth) {
  if (depth > story::MAX_DEPTH) return;
  const std::string_view n = c.name;
  // A waiting note must go out before whatever follows it. Text after a reference with a custom
  // mark is the exception, since it is the mark: a reference, "*" and then a tab give a note
  // marked "*" followed by the tab.
  if (note && n != "w:rPr" && !(n == "w:t" && note->custom)) emit_note(p);
  if (n == "w:t" || n == "w:delText") {
    if (note && note->custom && n == "w:t") {
      *note->custom += story::clean_text(c.text());
      return;
    }
    // A text element nearly always holds one plain text node: it goes in
    // as it stands, without a copy.
    if (c.nodes.size() == 1 && c.nodes[0].is_text() && story::is_plain_ascii(*c.nodes[0].text())) {
      text(*c.nodes[0].text(), p);
      return;
    }
    text(story::clean_text(c.text()), p);
  } else if (n == "w:tab" || n == "w:ptab") {
    text("\t", p);
  } else if (n == "w:br") {
    const auto type = c.attr("w:type").value_or("");
    // Page and column breaks become control characters of their own in the text. Other types, and
    // a missing type, become a line break.
    text(type == "page" ? "\f" : type == "column" ? "\x0E" : "\n", p);
  } else if (n == "w:cr") {
    text("\n", p);
  } else if (n == "w:noBreakHyphen") {
    text("\u2011", p);
  } else if (n == "w:softHyphen") {
    text("\u00AD", p);
  } else if (n == "w:sym") {
    const auto ch = story::hex_char(c.attr("w:char").value_or(""));
    // An unreadable character code drops the symbol, as there is nothing to put in its place.
    if (!ch) return;
    std::string s;
    unicode::append_utf8(s, *ch);
    // The symbol's font goes on a copy, so the rest of the run keeps its own.
    doc::CharProps q = p;
    if (const auto font = c.attr("w:font"); font && !font->empty()) q.font = std::string(*font);
    text(s, q);
  } else if (n == "w:pgNum") {
    Reader::emit_obj(ctx.fields, pb, doc::InlineObject::Field{"PAGE", {}, false, false}, p);
  } else if (n == "w:fldChar") {
    const auto type = c.attr("w:fldCharType").value_or("");
    if (type == "begin") r.begin_field(ctx, doc::CharPropsPool::share(p), {}, story::on_off_attr(c, "w:fldLock"));
    else if (type == "separate") r.separate_field(ctx, pb);
    else if (type == "end") r.end_field(ctx, pb, &p);
  } else if (n == "w:instrText" || n == "w:delInstrText") {
    r.field_instr(ctx, c.text(), p);
  } else if ((n == "w:drawing" || n == "w:pict" || n == "w:object") && r.cut_object(c, "a drawing")) {
    // Left out whole, and said.
  } else if (n == "w:drawing") {
    if (auto obj = r.read_drawing(ctx.box_depth, c, rels)) Reader::emit_obj(ctx.fields, pb, std::move(*obj), p);
  } else if (n == "w:pict" || n == "w:object") {
    auto obj = n == "w:pict" ? r.read_vml(ctx.box_depth, c, rels) : r.read_object(ctx.box_depth, c, rels);
    if (obj && n == "w:pict") r.keep_vml_markup(*obj, c);
    // What VML gives nothing for is counted, so the read can say so.
    if (!obj && n == "w:pict") obj = r.keep_vml(c);
    if (obj) Reader::emit_obj(ctx.fields, pb, std::move(*obj), p);
    else ++r.passed.drawings;
  } else if (n == "w:ruby") {
    ruby(c, p);
  } else if (n == "w:footnoteReference" || n == "w:endnoteReference") {
    const bool foot = n == "w:footnoteReference";
    const auto id = units::int_of(c.attr("w:id").value_or(""));
    // A reference with an unreadable id, or one that the note map doesn't know, leaves no trace in
    // the text.
    if (!id) return;
    const auto& map = foot ? r.footnote_ids : r.endnote_ids;
    const auto it = map.find(*id);
    if (it == map.end()) return;
    note = PendingNote{foot ? doc::NoteKind::Footnote : doc::NoteKind::Endnote, it->second,
                       story::on_off_attr(c, "w:customMarkFollows") ? std::optional<std::string>(std::string())
                                                                      : std::nullopt};
  } else if (n == "w:footnoteRef" || n == "w:endnoteRef") {
    const auto kind = n == "w:footnoteRef" ? doc::NoteKind::Footnote : doc::NoteKind::Endnote;
    // The mark counts only inside a note of the same kind: "w:endnoteRef" within a footnote is
    // passed over.
    if (r.current_note && r.current_note->first == kind) note = PendingNote{kind, r.current_note->second, std::nullopt};
  } else if (n == "w:commentReference") {
    const auto it = r.comment_ids.find(c.attr("w:id").value_or(""));
    // A comment ends once. Further references to the same id are ignored, so no second end object
    // is pushed.
    if (it == r.comment_ids.end() || r.comments_closed.contains(it->second)) return;
    r.comments_closed.insert(it->second);
    pb.push_obj(doc::InlineObject::CommentEnd{it->second}, p);
  } else if (n == "w:separator" || n == "w:continuationSeparator") {
    if (r.separators_allowed)
      Reader::emit_obj(ctx.fields, pb, doc::InlineObject::note_separator(n == "w:continuationSeparator"), p);
  } else if (n == "mc:AlternateContent") {
    const El* alt = story::children_of_choice(c);
    if (!alt) return;
    // A drawing chosen over a fallback keeps the fallback for the save.
    const El* fallback = c.child("mc:Fallback");
    const auto els = alt->els();
    // True when a choice other than the fallback was picked, a fallback exists, and the choice
    // holds a single element, a drawing. Just then is there one object for the fallback to be
    // attached to.
    const bool sole_drawing = alt != fallback && fallback && std::distance(els.begin(), els.end()) == 1 &&
                              els.begin()->name == "w:drawing";
    if (sole_drawing && !r.cut_object(*els.begin(), "a drawing")) {
      if (auto obj = r.read_drawing(ctx.box_depth, *els.begin(), rels)) {
        r.keep_fallback(*obj, *fallback, alt->attr("Requires").value_or(""));
        Reader::emit_obj(ctx.fields, pb, std::move(*obj), p);
      }
      return;
    }
    // The drawing was cut. Going on to the loop would pass it to child, which would ask cut_object
    // about the same drawing again.
    if (sole_drawing) return;
    for (const El& a : els) child(a, p, depth + 1);
  }
}

// One side of a phonetic guide: its text and the properties of its first run.
std::pair<std::string, std::optional<doc::CharProps>> ruby_side(const Reader& r, const El& ruby,
                                                                std::string_view name) {
  std::string text;
  std::optional<doc::CharProps> props;
  const El* side = ruby.child(name);
  if (!side) return {text, props};
  bool first = true;
  for (const El& run : side->children("w:r")) {
    if (first) {
      const El* rpr = run.child("w:rPr");
      props = rpr ? r.props.rpr(*rpr) : doc::CharProps{};
      first = false;
    }
    for (const El& t : run.els()) {
      // The limit is tested before appending, so one piece may run past it and the cut after the
      // loops trims the rest. The break leaves just the inner loop, but later runs stop at the
      // same test.
      if (text.size() >= 4096) break;
      if (t.name != "w:t" && t.name != "w:delText") continue;
      std::string piece = story::clean_text(t.text());
      for (char& ch : piece)
        if (ch == '\t') ch = ' ';
      text += piece;
    }
  }
  text = std::string(story::first_chars(text, 4096));
  return {text, props};
}

// A missing, unreadable, negative or non-finite value gives nothing, which lets the caller go on
// to its next source. Zero is accepted only where zero_ok says so.
std::optional<float> half_points(const El* pr, std::string_view name, bool zero_ok) {
  if (!pr) return std::nullopt;
  const El* c = pr->child(name);
  if (!c) return std::nullopt;
  const auto v = units::measure(c->attr("w:val").value_or(""), 2);
  if (!v || !std::isfinite(*v) || *v < 0 || (*v == 0 && !zero_ok)) return std::nullopt;
  return v;
}

void RunReader::ruby(const El& el, const doc::CharProps& p) {
  auto [base, base_props] = ruby_side(r, el, "w:rubyBase");
  auto [annot, annot_props] = ruby_side(r, el, "w:rt");
  // Formatting comes from the base's first run, but link and tracked change come from the run
  // around the guide, because the inner runs are read without any context.
  doc::CharProps q = base_props.value_or(doc::CharProps{});
  q.link = p.link;
  q.ins = p.ins;
  q.del = p.del;
  if (base.empty()) return;
  // Without an annotation the base is kept as ordinary text.
  if (annot.empty()) {
    text(base, q);
    return;
  }
  const El* pr = el.child("w:rubyPr");
  doc::InlineObject::Ruby obj;
  if (const auto b = half_points(pr, "w:hpsBaseText", false)) obj.base_size = std::min(*b, 1584.0f);
  else if (base_props && base_props->size) obj.base_size = std::min(*base_props->size, 1584.0f);
  // Size falls back from the guide's own value to the annotation's first run, then to half the
  // base size, then to 5. A base of 12 with no other size given makes the guide 6.
  if (const auto s = half_points(pr, "w:hps", false)) obj.size = *s;
  else if (annot_props && annot_props->size) obj.size = *annot_props->size;
  else if (obj.base_size > 0) obj.size = obj.base_size / 2;
  else obj.size = 5;
  obj.size = std::clamp(obj.size, 1.0f, 1584.0f);
  // Zero is a valid raise, unlike a zero size. Without a value it is derived from the sizes: base
  // 12 and guide 6 give 0.8 * 12 + 0.2 * 6 = 10.8.
  if (const auto raise = half_points(pr, "w:hpsRaise", true)) obj.raise = std::min(*raise, 1584.0f);
  else obj.raise = std::min(0.8f * std::max(obj.base_size, obj.size) + 0.2f * obj.size, 1584.0f);
  obj.align = doc::RubyAlign::Center;
  if (pr) {
    if (const auto a = pr->child_val("w:rubyAlign"))
      obj.align = doc::ruby_align_from_ooxml(*a).value_or(doc::RubyAlign::Center);
    if (const auto lid = pr->child_val("w:lid")) obj.lang = std::string(story::first_chars(*lid, 32));
  }
  doc::CharProps guide = annot_props.value_or(doc::CharProps{});
  // The size is already settled in obj.size, so it is taken out before the guide's properties are
  // set against the base's.
  guide.size.reset();
  guide.size_cs.reset();
  obj.props = Box<doc::CharProps>(std::move(guide).minus(base_props.value_or(doc::CharProps{})));
  obj.base = std::move(base);
  obj.ruby = std::move(annot);
  Reader::emit_obj(ctx.fields, pb, std::move(obj), q);
}

// The destination of a hyperlink, or the enclosing one.
std::optional<std::string> link_of(Attrs attr, const Rels& rels, const RunCtx& rc) {
  std::optional<std::string> target;
  if (const auto id = attr("r:id"))
    if (const Rel* rel = rels.by_id(*id)) target = rel->target;
  const auto anchor = attr("w:anchor");
  const bool has_anchor = anchor && !anchor->empty();
  if (target && has_anchor) return *target + "#" + std::string(*anchor);
  if (target) return target;
  if (has_anchor) return "#" + std::string(*anchor);
  return rc.link;
}

// One "m:oMath" as an equation object, routed like any other object.
void emit_equation(StoryCtx& ctx, PB& pb, const El& omath, bool display, doc::MathJc jc, const RunCtx& rc) {
  doc::InlineObject::Equation eq;
  eq.display = display;
  eq.math = math::read_omath(omath, jc);
  // Made from the nodes just read, so eq.math must be filled first.
  eq.linear = doc::math::to_linear(eq.math.nodes);
  Reader::emit_obj(ctx.fields, pb, std::move(eq), Reader::run_props_none(rc));
}

}  // namespace

void Reader::read_inline(StoryCtx& ctx, PB& pb, const El& el, const Rels& rels, const RunCtx& rc, uint32_t depth) {
  const std::string_view n = el.name;
  auto children = [&](const RunCtx& inner) {
    // Content nested deeper than the limit is left out without an error, which bounds the
    // recursion.
    if (depth + 1 > story::MAX_DEPTH) return;
    for (const El& c : el.els()) read_inline(ctx, pb, c, rels, inner, depth + 1);
  };
  if (n == "w:r") {
    const El* rpr = el.child("w:rPr");
    const doc::CharProps p = rpr ? run_props(*rpr, rc) : run_props_none(rc);
    // The reader lives for one run, so a custom mark can't be continued in the next run; emit_note
    // below sends out a note that is still waiting at the end.
    RunReader rr{*this, ctx, pb, rels, std::nullopt};
    for (const El& c : el.els()) rr.child(c, p, depth + 1);
    rr.emit_note(p);
  } else if (n == "w:hyperlink") {
    RunCtx inner{link_of(el, rels, rc), rc.ins, rc.del};
    children(inner);
  } else if (n == "w:ins" || n == "w:moveTo") {
    // A copy is changed, so the context ends with the element. An insertion inside another
    // replaces its id, while a deletion inside an insertion carries both.
    RunCtx inner = rc;
    inner.ins = n == "w:ins" ? revision_named(doc::RevisionKind::Insert, el, std::nullopt) : move_revision(1, el, false);
    children(inner);
  } else if (n == "w:del" || n == "w:moveFrom") {
    RunCtx inner = rc;
    inner.del = n == "w:del" ? revision_named(doc::RevisionKind::Delete, el, std::nullopt) : move_revision(0, el, false);
    children(inner);
  } else if (n == "w:smartTag" || n == "w:customXml" || n == "w:dir" || n == "w:bdo") {
    children(rc);
  } else if (n == "mc:AlternateContent") {
    if (const El* alt = story::children_of_choice(el)) read_inline_children(ctx, pb, *alt, rels, rc, depth + 1);
  } else if (n == "w:fldSimple") {
    const El* first_run = el.child("w:r");
    const El* rpr = first_run ? first_run->child("w:rPr") : nullptr;
    // A simple field goes through the same steps as a complex one: begin with its instruction,
    // separate, read the children as the result, end. The calls must stay in this order.
    begin_field(ctx, doc::CharPropsPool::share(rpr ? run_props(*rpr, rc) : run_props_none(rc)),
                std::string(el.attr("w:instr").value_or("")), story::on_off_attr(el, "w:fldLock"));
    separate_field(ctx, pb);
    read_inline_children(ctx, pb, el, rels, rc, depth + 1);
    end_field(ctx, pb);
  } else if (n == "w:sdt") {
    read_inline_sdt(ctx, pb, el, rels, rc, depth);
  } else if ((n == "m:oMath" || n == "m:oMathPara") && cut_object(el, "an equation")) {
    // Left out whole, and said.
  } else if (n == "m:oMath") {
    emit_equation(ctx, pb, el, false, doc::MathJc::CenterGroup, rc);
  } else if (n == "m:oMathPara") {
    // Each equation of a math paragraph stands on a line of its own.
    const doc::MathJc jc = math::para_jc(el);
    for (const El& omath : el.children("m:oMath")) emit_equation(ctx, pb, omath, true, jc, rc);
  } else if (n == "w:bookmarkStart" || n == "w:bookmarkEnd" || n == "w:commentRangeStart" ||
             n == "w:commentRangeEnd" || n == "w:permStart" || n == "w:permEnd") {
    // Markers are pushed straight to pb, not routed through ctx.fields as text and most objects
    // are.
    if (auto obj = marker(n, el)) pb.push_obj(std::move(*obj), run_props_none(rc));
  } else if (n == "w:moveFromRangeStart" || n == "w:moveFromRangeEnd" || n == "w:moveToRangeStart" ||
             n == "w:moveToRangeEnd") {
    // Ranges have to be followed in document order, since move_revision names a move by what is
    // open at that moment.
    move_range(el);
  } else if (n == "w:br" || n == "w:cr") {
    // A break that stands outside a run is given to a run reader of its own, with the properties
    // of the context alone.
    RunReader rr{*this, ctx, pb, rels, std::nullopt};
    rr.child(el, run_props_none(rc), depth + 1);
  }
}

namespace {

// The direct text children of an element of the items, joined.
std::string flat_text(const xml::Flat& f, uint32_t i) {
  std::string out;
  // Stops at the element's end. Child elements are stepped over, and text inside them is not
  // gathered.
  for (uint32_t c = f.content(i); c < f.items[i].end; c = f.next(c))
    if (f.is_text(c)) out.append(f.text(c));
  return out;
}

// An absent attribute is false. A present one is true, even when empty, unless it is "0", "off" or
// "false".
bool on_off(std::optional<std::string_view> v) { return v && !(*v == "0" || *v == "off" || *v == "false"); }

}  // namespace

// What this reads from the items must come out as the tree reader above
// makes it; everything else goes to the tree reader as a tree.
void Reader::read_inline(StoryCtx& ctx, PB& pb, const xml::Flat& f, uint32_t i, const Rels& rels, const RunCtx& rc,
                         uint32_t depth) {
  const std::string_view n = f.name(i);
  auto children = [&](const RunCtx& inner) {
    if (depth + 1 > story::MAX_DEPTH) return;
    for (uint32_t c = f.content(i); c < f.items[i].end; c = f.next(c))
      if (f.is_start(c)) read_inline(ctx, pb, f, c, rels, inner, depth + 1);
  };
  if (n == "w:r") {
    const auto rpr = f.child(i, "w:rPr");
    // Most runs have no properties and stand in no context: they share the
    // reader's empty record without touching its count.
    std::optional<doc::CharPropsRef> made;
    // Left empty when run_format would give the default record anyway, and no_format then stands
    // in.
    if (rpr || rc.link || rc.ins || rc.del) made = run_format(f, rpr, rc);
    const doc::CharPropsRef& format = made ? *made : no_format;
    // p refers into the record held by made or no_format, so made must outlive the loop and the
    // last emit_note.
    const doc::CharProps& p = *format;
    RunReader rr{*this, ctx, pb, rels, std::nullopt};
    const uint32_t end = f.items[i].end;
    for (uint32_t c = f.content(i); c < end; c = f.next(c)) {
      if (!f.is_start(c)) continue;
      const std::string_view cn = f.name(c);
      if (cn == "w:rPr") continue;  // read above; the tree reader passes over it as well
      // A note reference waiting for its mark changes what follows: the
      // tree reader handles it.
      if (rr.note || depth + 1 > story::MAX_DEPTH) {
        with_tree(f, c, [&](const El& el) { rr.child(el, p, depth + 1); });
        continue;
      }
      if (cn == "w:t" || cn == "w:delText") {
        const uint32_t first = f.content(c);
        // True when the element holds exactly one item and that is text. Plain ASCII then goes in
        // without building a string.
        if (first + 1 == f.items[c].end && f.is_text(first) && story::is_plain_ascii(f.text(first)))
          rr.text(f.text(first), format);
        else rr.text(story::clean_text(flat_text(f, c)), format);
      } else if (cn == "w:tab") {
        rr.text("\t", format);
      } else if (cn == "w:fldChar") {
        const auto type = f.attr(c, "w:fldCharType").value_or("");
        if (type == "begin") begin_field(ctx, format, {}, on_off(f.attr(c, "w:fldLock")));
        else if (type == "separate") separate_field(ctx, pb);
        else if (type == "end") end_field(ctx, pb, &p);
      } else if (cn == "w:instrText" || cn == "w:delInstrText") {
        field_instr(ctx, flat_text(f, c), p);
      } else if (cn != "w:lastRenderedPageBreak") {
        // The excepted element has no handling in RunReader::child either. All it could do there
        // is send out a waiting note, and that case was taken care of above, so building a tree
        // for it would be wasted.
        with_tree(f, c, [&](const El& el) { rr.child(el, p, depth + 1); });
      }
    }
    rr.emit_note(p);
  } else if (n == "w:hyperlink") {
    children(RunCtx{link_of(Attrs(f, i), rels, rc), rc.ins, rc.del});
  } else if (n == "w:ins" || n == "w:moveTo" || n == "w:del" || n == "w:moveFrom") {
    // As in the tree reader, the revision is found before the children are read, so their runs
    // already carry its id.
    RunCtx inner = rc;
    const Attrs attrs(f, i);
    if (n == "w:ins") inner.ins = revision_named(doc::RevisionKind::Insert, attrs, std::nullopt);
    else if (n == "w:moveTo") inner.ins = move_revision(1, attrs, false);
    else if (n == "w:del") inner.del = revision_named(doc::RevisionKind::Delete, attrs, std::nullopt);
    else inner.del = move_revision(0, attrs, false);
    children(inner);
  } else if (n == "w:smartTag" || n == "w:customXml" || n == "w:dir" || n == "w:bdo") {
    children(rc);
  } else if (n == "w:fldSimple") {
    // Its first run's properties are the field's, as the tree reader takes them.
    const auto first_run = f.child(i, "w:r");
    const auto rpr = first_run ? f.child(*first_run, "w:rPr") : std::nullopt;
    // run_format gives the shared record directly, and accepts a first run without properties or
    // no run at all.
    begin_field(ctx, run_format(f, rpr, rc), std::string(f.attr(i, "w:instr").value_or("")),
                on_off(f.attr(i, "w:fldLock")));
    separate_field(ctx, pb);
    children(rc);
    end_field(ctx, pb);
  } else if (n == "w:bookmarkStart" || n == "w:bookmarkEnd" || n == "w:commentRangeStart" ||
             n == "w:commentRangeEnd" || n == "w:permStart" || n == "w:permEnd") {
    if (auto obj = marker(n, Attrs(f, i))) pb.push_obj(std::move(*obj), run_format(f, std::nullopt, rc));
  } else if (n != "w:pPr" && n != "w:proofErr") {
    // Passes the same depth, not one more, because this is still the same element. Paragraph
    // properties and proofing marks are skipped since the tree reader does nothing with them.
    with_tree(f, i, [&](const El& el) { read_inline(ctx, pb, el, rels, rc, depth); });
  }
}

}  // namespace brivel::docx::read
