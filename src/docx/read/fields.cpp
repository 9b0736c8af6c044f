// Complex fields: the state machine of begin, instruction, separate and end,
// and the routing of run content through the fields being read.
//
// A field becomes one `field` object placed where it ends, holding its
// instruction and its result as text; tables of contents and ADDIN fields,
// and fields whose result holds a picture or a shape, become ranges (start
// and end markers with the result as ordinary content). A field still open
// at a paragraph's end is placed there with an empty result, and the rest
// of its result flows on as ordinary content.

#include "docx/read/reader.h"

#include "unicode/unicode.h"

namespace brivel::docx::read {

namespace {

constexpr size_t MAX_INSTR = 2'097'151;
constexpr size_t MAX_SIZES = 64;

template <typename Put>
void route(std::vector<FieldState>& fields, Put&& to_builder, story::Item item, const doc::CharProps& props) {
  for (auto it = fields.rbegin(); it != fields.rend(); ++it) {
    if (it->range) continue;
    if (it->flushed) break;
    if (it->separated) {
      if (it->items.size() < story::MAX_FIELD_ITEMS) it->items.emplace_back(std::move(item), props);
      return;
    }
    return;  // inside an instruction: display content is not kept
  }
  to_builder(std::move(item));
}

doc::InlineObject field_start(const FieldState& f) {
  return doc::InlineObject::FieldStart{std::string(unicode::trim(f.instr)), f.locked};
}

}  // namespace

void Reader::emit_text(std::vector<FieldState>& fields, PB& pb, std::string_view text, const doc::CharProps& props) {
  if (text.empty()) return;
  route(
      fields, [&](story::Item item) { pb.push_text(std::get<std::string>(item), props); }, std::string(text), props);
}

void Reader::emit_obj(std::vector<FieldState>& fields, PB& pb, doc::InlineObject obj, const doc::CharProps& props) {
  route(
      fields, [&](story::Item item) { pb.push_obj(std::move(std::get<doc::InlineObject>(item)), props); },
      std::move(obj), props);
}

void Reader::begin_field(StoryCtx& ctx, doc::CharProps p, std::string instr, bool locked) {
  if (ctx.fields.size() >= story::MAX_FIELDS || ctx.skipped != 0) {
    ++ctx.skipped;
    return;
  }
  FieldState f;
  f.instr = std::move(instr);
  f.props = std::move(p);
  f.locked = locked;
  ctx.fields.push_back(std::move(f));
}

void Reader::field_instr(StoryCtx& ctx, std::string_view text, const doc::CharProps& p) {
  if (ctx.fields.empty()) return;
  FieldState& f = ctx.fields.back();
  if (f.separated || f.flushed || f.instr.size() > MAX_INSTR) return;
  if (f.sizes.size() < MAX_SIZES) f.sizes.emplace_back(static_cast<uint32_t>(f.instr.size()), p.size);
  f.instr += text;
}

namespace {

// Whether the innermost field lies in its parent's instruction part.
bool in_parent_instr(const std::vector<FieldState>& fields) {
  if (fields.size() < 2) return false;
  const FieldState& parent = fields[fields.size() - 2];
  return !parent.flushed && !parent.range && !parent.separated;
}

bool is_drawing(const doc::InlineObject& o) {
  return o.is<doc::InlineObject::Image>() || o.is<doc::InlineObject::Graphic>() ||
         o.is<doc::InlineObject::Shape>() || o.is<doc::InlineObject::Group>();
}

}  // namespace

void Reader::separate_field(StoryCtx& ctx, PB& pb) {
  if (ctx.skipped != 0 || ctx.fields.empty()) return;
  FieldState& f = ctx.fields.back();
  if (f.range) return;
  f.separated = true;
  if (f.flushed || in_parent_instr(ctx.fields) || !story::is_range_instr(f.instr)) return;
  f.range = true;
  const doc::CharProps p = f.props;
  emit_obj(ctx.fields, pb, field_start(f), p);
}

void Reader::end_field(StoryCtx& ctx, PB& pb) {
  if (ctx.skipped != 0) {
    --ctx.skipped;
    return;
  }
  if (ctx.fields.empty()) return;
  const bool in_instr = in_parent_instr(ctx.fields);
  FieldState f = std::move(ctx.fields.back());
  ctx.fields.pop_back();
  if (f.range) {
    emit_obj(ctx.fields, pb, doc::InlineObject::FieldEnd{}, f.props);
    return;
  }
  if (f.flushed) return;
  if (!in_instr) {
    if (!f.separated && story::is_range_instr(f.instr)) {
      emit_obj(ctx.fields, pb, field_start(f), f.props);
      emit_obj(ctx.fields, pb, doc::InlineObject::FieldEnd{}, f.props);
      return;
    }
    bool has_drawing = false;
    for (const auto& [item, p] : f.items) {
      if (const auto* o = std::get_if<doc::InlineObject>(&item); o && is_drawing(*o)) has_drawing = true;
    }
    if (has_drawing) {
      emit_obj(ctx.fields, pb, field_start(f), f.props);
      for (auto& [item, p] : f.items) {
        if (auto* t = std::get_if<std::string>(&item)) emit_text(ctx.fields, pb, *t, p);
        else emit_obj(ctx.fields, pb, std::move(std::get<doc::InlineObject>(item)), p);
      }
      emit_obj(ctx.fields, pb, doc::InlineObject::FieldEnd{}, f.props);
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
    obj.instr = std::string(unicode::trim(f.instr));
  }
  obj.locked = f.locked;
  if (ctx.fields.empty() || ctx.fields.back().flushed || ctx.fields.back().separated) {
    emit_obj(ctx.fields, pb, std::move(obj), f.props);
    return;
  }
  // A field inside an instruction gives the outer instruction its result.
  FieldState& parent = ctx.fields.back();
  if (parent.instr.size() <= MAX_INSTR) parent.instr += obj.result;
}

void Reader::flush_fields(StoryCtx& ctx, PB& pb) {
  for (FieldState& f : ctx.fields) {
    if (f.flushed || f.range) continue;
    f.flushed = true;
    pb.push_obj(doc::InlineObject::Field{std::string(unicode::trim(f.instr)), {}, f.locked, false}, f.props);
    for (auto& [item, p] : f.items) {
      if (auto* t = std::get_if<std::string>(&item)) pb.push_text(*t, p);
      else pb.push_obj(std::move(std::get<doc::InlineObject>(item)), p);
    }
    f.items.clear();
  }
}

}  // namespace brivel::docx::read
