// Complex fields: the state machine of begin, instruction, separate and end,
// and the routing of run content through the fields being read.
//
// A field becomes one `field` object placed where it ends, holding its
// instruction and its result as text; tables of contents and ADDIN fields,
// fields whose result holds a picture or a shape, and fields whose result
// runs are formatted otherwise than the field's begin (a link's style, a
// bold merge field) become ranges: start and end markers with the result as
// ordinary content, so the result keeps its pieces and their formatting. A
// field still open at a paragraph's end becomes a range too: its start is
// placed there, its result flows on through the following paragraphs and
// its end comes where the field ends (or at the story's end).

#include "docx/read/reader.h"

#include "unicode/unicode.h"

namespace brivel::docx::read {

namespace {

constexpr size_t MAX_INSTR = 2'097'151;
constexpr size_t MAX_SIZES = 64;

// Where display content goes while fields are open.
enum class Route {
  Paragraph,  // into the paragraph
  Result,     // into the result the innermost gathering field collects
  Nowhere,    // inside an instruction: display content is not kept
};

std::pair<Route, FieldState*> route_of(std::vector<FieldState>& fields) {
  for (auto it = fields.rbegin(); it != fields.rend(); ++it) {
    if (it->range) {
      // A range opened at a paragraph end before its instruction was
      // complete: what remains of the instruction is not display content.
      if (!it->separated) return {Route::Nowhere, nullptr};
      continue;
    }
    if (it->separated && it->items.size() < story::MAX_FIELD_ITEMS) return {Route::Result, &*it};
    return {Route::Nowhere, nullptr};
  }
  return {Route::Paragraph, nullptr};
}

// `unicode::trim`, without decoding when both ends are ASCII once ASCII
// white space is gone (nearly every instruction).
std::string_view trimmed(std::string_view s) {
  const auto space = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
  size_t from = 0, to = s.size();
  while (from < to && space(s[from])) ++from;
  while (to > from && space(s[to - 1])) --to;
  if (from == to) return s.substr(from, 0);
  if (static_cast<unsigned char>(s[from]) < 0x80 && static_cast<unsigned char>(s[to - 1]) < 0x80)
    return s.substr(from, to - from);
  return unicode::trim(s);
}

doc::InlineObject field_start(const FieldState& f) {
  return doc::InlineObject::FieldStart{std::string(trimmed(f.instr)), f.locked};
}

}  // namespace

// Outside fields (nearly all content) text goes straight in, uncopied,
// and a format is made a shared record only when a field's result keeps it.
void Reader::emit_text(std::vector<FieldState>& fields, PB& pb, std::string_view text, const doc::CharProps& props) {
  if (text.empty()) return;
  const auto [to, field] = route_of(fields);
  if (to == Route::Paragraph) pb.push_text(text, props);
  else if (to == Route::Result) field->items.emplace_back(std::string(text), doc::CharPropsPool::share(props));
}

void Reader::emit_text(std::vector<FieldState>& fields, PB& pb, std::string_view text,
                       const doc::CharPropsRef& props) {
  if (text.empty()) return;
  const auto [to, field] = route_of(fields);
  if (to == Route::Paragraph) pb.push_text(text, props);
  else if (to == Route::Result) field->items.emplace_back(std::string(text), props);
}

void Reader::emit_obj(std::vector<FieldState>& fields, PB& pb, doc::InlineObject&& obj, const doc::CharProps& props) {
  const auto [to, field] = route_of(fields);
  if (to == Route::Paragraph) pb.push_obj(std::move(obj), props);
  else if (to == Route::Result) field->items.emplace_back(std::move(obj), doc::CharPropsPool::share(props));
}

void Reader::emit_obj(std::vector<FieldState>& fields, PB& pb, doc::InlineObject&& obj,
                      const doc::CharPropsRef& props) {
  const auto [to, field] = route_of(fields);
  if (to == Route::Paragraph) pb.push_obj(std::move(obj), props);
  else if (to == Route::Result) field->items.emplace_back(std::move(obj), props);
}

void Reader::begin_field(StoryCtx& ctx, doc::CharPropsRef p, std::string instr, bool locked) {
  if (ctx.fields.size() >= story::MAX_FIELDS || ctx.skipped != 0) {
    ++ctx.skipped;
    return;
  }
  FieldState& f = ctx.fields.emplace_back(std::move(ctx.spare));
  f.instr = std::move(instr);
  f.props = std::move(p);
  f.separated = false;
  f.locked = locked;
  f.range = false;
}

void Reader::field_instr(StoryCtx& ctx, std::string_view text, const doc::CharProps& p) {
  if (ctx.fields.empty()) return;
  FieldState& f = ctx.fields.back();
  if (f.separated || f.range || f.instr.size() > MAX_INSTR) return;
  if (f.sizes.size() < MAX_SIZES) f.sizes.emplace_back(static_cast<uint32_t>(f.instr.size()), p.size);
  f.instr += text;
}

namespace {

// Whether the innermost field lies in its parent's instruction part.
bool in_parent_instr(const std::vector<FieldState>& fields) {
  if (fields.size() < 2) return false;
  const FieldState& parent = fields[fields.size() - 2];
  return !parent.range && !parent.separated;
}

// PAGE, NUMPAGES and SECTIONPAGES, whatever their switches and case.
bool is_page_number(std::string_view instr) {
  const std::string_view rest = unicode::trim_start(instr);
  const size_t end = rest.find_first_of(" \t\\");
  std::string word(rest.substr(0, end));
  for (char& c : word)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return word == "PAGE" || word == "NUMPAGES" || word == "SECTIONPAGES";
}

bool is_drawing(const doc::InlineObject& o) {
  return o.is<doc::InlineObject::Image>() || o.is<doc::InlineObject::Graphic>() ||
         o.is<doc::InlineObject::Shape>() || o.is<doc::InlineObject::Group>();
}

}  // namespace

void Reader::separate_field(StoryCtx& ctx, PB& pb) {
  if (ctx.skipped != 0 || ctx.fields.empty()) return;
  FieldState& f = ctx.fields.back();
  if (f.range) {
    f.separated = true;
    return;
  }
  f.separated = true;
  if (in_parent_instr(ctx.fields) || !story::is_range_instr(f.instr)) return;
  f.range = true;
  // `f` lies in the fields the object is routed through.
  const doc::CharPropsRef p = f.props;
  emit_obj(ctx.fields, pb, field_start(f), p);
}

void Reader::end_field(StoryCtx& ctx, PB& pb, const doc::CharProps* end_run) {
  if (ctx.skipped != 0) {
    --ctx.skipped;
    return;
  }
  if (ctx.fields.empty()) return;
  const bool in_instr = in_parent_instr(ctx.fields);
  FieldState f = std::move(ctx.fields.back());
  ctx.fields.pop_back();
  struct Recycle {
    FieldState& f;
    FieldState& spare;
    ~Recycle() {
      f.items.clear();
      f.sizes.clear();
      spare = std::move(f);
    }
  } recycle{f, ctx.spare};
  // The end mark of a field kept as a range may be inserted or deleted
  // apart from its begin (a tracked deletion of the end of the result and
  // the end): its marker takes the end run's marks.
  doc::CharPropsRef end_props = f.props;
  if (end_run && (end_run->ins != end_props->ins || end_run->del != end_props->del)) {
    doc::CharProps own = *end_props;
    own.ins = end_run->ins;
    own.del = end_run->del;
    end_props = doc::CharPropsPool::share(own);
  }
  if (f.range) {
    emit_obj(ctx.fields, pb, doc::InlineObject::FieldEnd{}, end_props);
    return;
  }
  if (!in_instr) {
    if (!f.separated && story::is_range_instr(f.instr)) {
      emit_obj(ctx.fields, pb, field_start(f), f.props);
      emit_obj(ctx.fields, pb, doc::InlineObject::FieldEnd{}, f.props);
      return;
    }
    bool has_drawing = false, restyled = false;
    for (const auto& [item, p] : f.items) {
      if (const auto* o = std::get_if<doc::InlineObject>(&item); o && is_drawing(*o)) has_drawing = true;
      if (p != f.props) restyled = true;
    }
    // A result formatted unlike the field's begin keeps that formatting
    // only as ordinary content. Page numbers stay one object, whose result
    // each page works out again; enclosed characters are kept as their
    // field text.
    if (restyled && (is_page_number(f.instr) || story::enclosure(f))) restyled = false;
    if (has_drawing || restyled) {
      emit_obj(ctx.fields, pb, field_start(f), f.props);
      for (auto& [item, p] : f.items) {
        if (auto* t = std::get_if<std::string>(&item)) emit_text(ctx.fields, pb, *t, p);
        else emit_obj(ctx.fields, pb, std::move(std::get<doc::InlineObject>(item)), p);
      }
      emit_obj(ctx.fields, pb, doc::InlineObject::FieldEnd{}, end_props);
      return;
    }
  }
  doc::InlineObject::Field obj;
  for (const auto& [item, p] : f.items) {
    if (const auto* t = std::get_if<std::string>(&item)) obj.result += *t;
    else obj.result += std::get<doc::InlineObject>(item).plain_text();
  }
  if (const auto enc = story::enclosure(f)) {
    obj.instr = enc->instr();
    if (obj.result.empty()) obj.result = enc->text;
  } else {
    obj.instr = std::string(trimmed(f.instr));
  }
  obj.locked = f.locked;
  if (ctx.fields.empty() || ctx.fields.back().range || ctx.fields.back().separated) {
    emit_obj(ctx.fields, pb, std::move(obj), f.props);
    return;
  }
  // A field inside an instruction gives the outer instruction its result.
  FieldState& parent = ctx.fields.back();
  if (parent.instr.size() <= MAX_INSTR) parent.instr += obj.result;
}

void Reader::flush_fields(StoryCtx& ctx, PB& pb) {
  // Outermost first, so that each start lands before the starts and the
  // result pieces of the fields it holds.
  for (FieldState& f : ctx.fields) {
    if (f.range) continue;
    f.range = true;
    pb.push_obj(field_start(f), f.props);
    for (auto& [item, p] : f.items) {
      if (auto* t = std::get_if<std::string>(&item)) pb.push_text(*t, p);
      else pb.push_obj(std::move(std::get<doc::InlineObject>(item)), p);
    }
    f.items.clear();
  }
}

void Reader::close_fields(StoryCtx& ctx, doc::BlockList& out) {
  // Ranges whose end never came end with the story, innermost first, so
  // that every start written has its end.
  doc::Paragraph* p = story::last_para_mut(out);
  for (auto it = ctx.fields.rbegin(); it != ctx.fields.rend(); ++it) {
    if (!it->range || !p) continue;
    (void)p->insert_object(p->text.size(), doc::InlineObject::FieldEnd{}, it->props);
  }
  ctx.fields.clear();
  ctx.skipped = 0;
}

}  // namespace brivel::docx::read
