// The paste primitive and Paste Special: content from the session's
// clipboard or from text a front end passes in, as formatted content,
// RTF, HTML or plain text, fitted to the document it goes into.

#include "engine/cmd/paste/paste.h"

#include "base/ascii.h"
#include "base/try.h"
#include "doc/document/document.h"
#include "engine/cmd/controls/controls.h"
#include "engine/cmd/moves/moves.h"
#include "engine/cmd/note_places.h"
#include "engine/cmd/positions.h"
#include "engine/cmd/seen.h"
#include "engine/cmd/text_edit.h"
#include "engine/session.h"
#include "engine/p.h"
#include "formats/html/html_reader.h"
#include "formats/rtf/rtf_reader.h"
#include "unicode/unicode.h"

#include <algorithm>
#include <array>
#include <fmt/format.h>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <utility>

namespace brivel::engine::cmd::paste {
namespace {

// Deeper table nesting in pasted content is not visited.
constexpr uint32_t MAX_DEPTH = 64;
// Parameter texts longer than this are refused before anything is parsed.
constexpr size_t MAX_PARAM_BYTES = 16 * 1048576;
constexpr uint32_t U32_MAX = std::numeric_limits<uint32_t>::max();

constexpr std::array<std::string_view, 4> FORMAT_LABELS = {"Formatted Text", "Rich Text Format (RTF)", "HTML Format",
                                                           "Unformatted Text"};

struct Alias {
  std::string_view name;
  std::string_view format;
};
constexpr std::array<Alias, 8> ALIASES = {{{"formatted", "formatted"},
                                           {"keep", "formatted"},
                                           {"brivel", "formatted"},
                                           {"rtf", "rtf"},
                                           {"html", "html"},
                                           {"text", "text"},
                                           {"plain", "text"},
                                           {"unformatted", "text"}}};

const json::Value* member(const json::Value& params, std::string_view key) {
  return p::get(params, key);
}

const std::string* string_param(const json::Value& params, std::string_view key) {
  const json::Value* v = member(params, key);
  return v ? v->as_string() : nullptr;
}

std::string lf_lines(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    out += text[i];
  }
  return out;
}

std::string cr_lines(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      out += '\r';
      ++i;
    } else {
      out += text[i] == '\n' ? '\r' : text[i];
    }
  }
  return out;
}

// The text the "html" and "rtf" formats fall back to: the "text"
// parameter, else the clipboard's plain text.
std::optional<std::string> candidate(const Session& session, const json::Value& params) {
  if (const std::string* text = string_param(params, "text")) return lf_lines(*text);
  if (session.clipboard) return session.clipboard->plain_text();
  return std::nullopt;
}

bool looks_like_html(std::string_view text) {
  const std::string_view rest = unicode::trim_start(text);
  return !rest.empty() && rest.front() == '<' &&
         (text.find("</") != std::string_view::npos || text.find("/>") != std::string_view::npos);
}

bool looks_like_rtf(std::string_view text) {
  const std::string_view rest = unicode::trim_start(text);
  return rest.size() >= 5 && rest.starts_with("{\\rtf");
}

uint32_t sat_next(uint32_t v) { return v == U32_MAX ? U32_MAX : v + 1; }

// Renames the pictures of an object, those of groups included.
void rename_media(doc::InlineObject& object, const std::map<std::string, std::string, std::less<>>& renames,
                  uint32_t depth) {
  if (auto* image = object.as<doc::InlineObject::Image>()) {
    if (auto it = renames.find(image->media); it != renames.end()) image->media = it->second;
  } else if (auto* group = object.as<doc::InlineObject::Group>(); group && depth < MAX_DEPTH) {
    for (doc::GroupChild& child : group->children) rename_media(*child.obj, renames, depth + 1);
  }
}

[[nodiscard]] CmdResult<json::Value> paste_special(Session& session, const json::Value& params) {
  for (std::string_view key : {"text", "html", "rtf"}) {
    if (const std::string* text = string_param(params, key); text && text->size() > MAX_PARAM_BYTES) {
      return std::unexpected(
          CmdError::bad_params(fmt::format("`{}` is larger than {} MB", key, MAX_PARAM_BYTES / 1048576)));
    }
  }
  const std::vector<std::string_view> formats = available(session, params);

  const std::string* as = string_param(params, "as");
  if (!as) {
    json::Value request = json::Value::object({{"open", json::Value("pasteSpecial")}});
    json::Value ids = json::Value::array();
    for (std::string_view id : formats) ids.push(json::Value(id));
    request.set("formats", std::move(ids));
    for (std::string_view key : {"text", "html", "rtf"}) {
      if (const std::string* text = string_param(params, key)) request.set(key, json::Value(*text));
    }
    session.request_ui(std::move(request));
    // Only the host's dialog opens: no undo step, no change.
    session.unchanged = true;
    return json::Value::object({{"formats", formats_json(formats)}});
  }

  const std::string name = ascii::to_lower(*as);
  std::string_view format;
  for (const Alias& alias : ALIASES) {
    if (alias.name == name) format = alias.format;
  }
  if (format.empty()) {
    return std::unexpected(
        CmdError::bad_params(fmt::format("unknown format `{}` (formatted, rtf, html or text)", name)));
  }

  std::optional<std::string> content = source(session, params, format);
  if (!content) {
    if (formats.empty()) return std::unexpected(CmdError::failed("the clipboard is empty"));
    return std::unexpected(CmdError::failed(
        fmt::format("the clipboard has no {} content (available: {})", format, fmt::join(formats, ", "))));
  }

  std::vector<std::string> notes;
  if (format == "text") {
    if (auto inserted = cmd::paste_text(session, cr_lines(*content)); !inserted) {
      return std::unexpected(std::move(inserted).error());
    }
  } else if (format == "html") {
    // Pasted markup names no folder: only its inline pictures are read,
    // and the user hears of the others.
    formats::html::ReadReport report;
    auto read = formats::html::read_text(*content, formats::html::ImageLoader(), {}, &report);
    if (!read) return std::unexpected(CmdError::failed(fmt::format("the pasted HTML is too large: {}", read.error())));
    auto inserted = insert(session, adopt(session, std::move(*read)));
    if (!inserted) return std::unexpected(std::move(inserted).error());
    notes = formats::html::report_notes(report);
    notes.insert(notes.end(), inserted->begin(), inserted->end());
  } else if (format == "rtf") {
    formats::rtf::ReadReport report;
    auto read = formats::rtf::import(*content, &report);
    if (!read) return std::unexpected(CmdError::failed(fmt::format("bad RTF: {}", read.error())));
    auto inserted = insert(session, adopt(session, std::move(*read)));
    if (!inserted) return std::unexpected(std::move(inserted).error());
    notes = report.lines();
    notes.insert(notes.end(), inserted->begin(), inserted->end());
  } else {
    auto inserted = insert(session, *session.clipboard);
    if (!inserted) return std::unexpected(std::move(inserted).error());
    notes = std::move(*inserted);
  }
  json::Value result = sel_result(session);
  result.set("pastedAs", json::Value(format));
  if (!notes.empty()) {
    json::Value warnings = json::Value::array();
    for (const std::string& note : notes) warnings.push(json::Value(note));
    result.set("warnings", std::move(warnings));
  }
  return result;
}

const std::array<CommandSpec, 1> SPECS = {{
    {"edit.pasteSpecial", "Paste Special", "Home › Clipboard › Paste", "Mod+Alt+V",
     R"~({"as"?: "formatted"|"rtf"|"html"|"text", "text"?: string, "html"?: string, "rtf"?: string})~", always,
     paste_special, true, RECORDED},
}};

}  // namespace

std::span<const CommandSpec> specs() { return SPECS; }

void each_para(doc::Block& block, uint32_t depth, const std::function<void(doc::Paragraph&)>& visit) {
  if (depth > MAX_DEPTH) return;
  if (doc::Paragraph* para = block.para()) {
    visit(*para);
    return;
  }
  doc::Table* table = block.table();
  if (!table) return;
  for (doc::Row& row : table->rows) {
    for (doc::Cell& cell : row.cells) {
      for (size_t i = 0; i < cell.blocks.size(); ++i) each_para(cell.blocks[i].make_mut(), depth + 1, visit);
    }
  }
}

namespace {

// Marks the rows of every table in the block, at any depth, inserted: a
// pasted table is new row by row, so that rejecting it takes the rows
// and not only their text.
void mark_rows_inserted(doc::Block& block, uint32_t revision, uint32_t depth) {
  doc::Table* table = block.table();
  if (!table || depth > MAX_DEPTH) return;
  for (doc::Row& row : table->rows) {
    row.props.ins = revision;
    row.props.del.reset();
    for (doc::Cell& cell : row.cells) {
      for (size_t i = 0; i < cell.blocks.size(); ++i) {
        if (std::as_const(cell.blocks)[i]->is_table()) mark_rows_inserted(cell.blocks[i].make_mut(), revision, depth + 1);
      }
    }
  }
}

// After a tracked paste that made paragraphs: the paragraph pasted into
// may have taken the pasted paragraph's properties, which is a tracked
// change of its properties (rejecting must give them back); the paragraph
// the rest of it ends up in carries its original break, with that break's
// insertion or deletion.
[[nodiscard]] CmdResult<void> keep_answers(Session& session, const doc::Pos& at, const doc::Pos& end,
                                           const doc::ParaPropsRef& props_before, const doc::CharPropsRef& mark_before,
                                           const std::optional<doc::CharPropsRef>& seen_mark,
                                           const doc::ParaProps* first_props,
                                           bool last_is_para) {
  doc::Document& d = session.doc;
  // The paragraph pasted into may show a later paragraph's break, one a
  // deleted break joins it to: that is the break its first half keeps, as
  // splitting it untracked keeps it. The half's break is the paste's new
  // one, so it takes that break's look only.
  if (seen_mark) {
    auto head = d.para_mut(at.story, at.path);
    if (!head) return std::unexpected(CmdError::from(head.error()));
    doc::CharProps mark = (*seen_mark)->formatting();
    mark.link = (*head)->mark->link;
    mark.ins = (*head)->mark->ins;
    mark.del = (*head)->mark->del;
    (*head)->mark = doc::CharPropsRef(std::move(mark));
  }
  // The paragraph as it reads starts where a run of deleted breaks before
  // it starts: that first one's properties are the ones it shows.
  const doc::Path first = seen_first(d, at.story, at.path);
  const doc::ParaPropsRef seen_before = first == at.path ? props_before : d.para(at.story, first)->props;
  const auto plain = [](doc::ParaProps props) {
    props.fmt_change.reset();
    props.num_change.reset();
    return props;
  };
  // Pasted paragraphs into a paragraph without formatting give it theirs,
  // as an untracked paste does; a tracked change of its properties, which
  // rejecting gives back.
  const doc::ParaProps was = plain(*seen_before);
  doc::ParaProps want = was == doc::ParaProps{} && first_props ? plain(*first_props) : was;
  if (first != at.path) {
    auto put = d.para_mut(at.story, at.path);
    if (!put) return std::unexpected(CmdError::from(put.error()));
    (*put)->props = props_before;
  }
  doc::ParaPropsRef result = seen_before;
  if (want != was) {
    want.fmt_change = seen_before->fmt_change
                          ? *seen_before->fmt_change
                          : doc::PropChange<doc::ParaProps>{new_revision(session, doc::RevisionKind::Format),
                                                            Box<doc::ParaProps>(was)};
    want.num_change = seen_before->num_change;
    result = doc::ParaPropsRef(std::move(want));
  }
  auto head = d.para_mut(at.story, first);
  if (!head) return std::unexpected(CmdError::from(head.error()));
  (*head)->props = std::move(result);
  (*head)->rev = doc::para::next_rev();
  if (end.path.size() != at.path.size()) return {};
  auto tail = session.doc.para_mut(end.story, end.path);
  if (!tail) return {};  // the paste ended with a table
  // Content ending with a table leaves the rest of the paragraph after it
  // with the properties the paragraph showed, as splitting it untracked
  // does: a tracked change of the rest's own, which rejecting gives back.
  if (!last_is_para && first != at.path) {
    doc::ParaProps shown = plain(*seen_before);
    doc::ParaProps own = plain(*props_before);
    if (shown != own) {
      shown.fmt_change = props_before->fmt_change
                             ? *props_before->fmt_change
                             : doc::PropChange<doc::ParaProps>{new_revision(session, doc::RevisionKind::Format),
                                                               Box<doc::ParaProps>(std::move(own))};
      shown.num_change = props_before->num_change;
      (*tail)->props = doc::ParaPropsRef(std::move(shown));
    }
  }
  doc::CharProps& mark = (*tail)->mark.make_mut();
  mark.ins = mark_before->ins;
  mark.del = mark_before->del;
  // The break may have taken the pasted paragraph's formatting, as an
  // untracked paste gives it: a tracked change of the mark, which
  // rejecting gives back.
  doc::CharProps old = mark_before->formatting();
  old.link = mark_before->link;
  doc::CharProps now = mark.formatting();
  now.link = mark.link;
  // A change recorded on the break before keeps its earlier state: that
  // is what rejecting gives back, not the formatting the change made.
  if (!mark.fmt_change && mark_before->fmt_change) {
    mark.fmt_change = mark_before->fmt_change;
  } else if (now != old && !mark.fmt_change) {
    mark.fmt_change = doc::PropChange<doc::CharProps>{new_revision(session, doc::RevisionKind::Format),
                                                      Box<doc::CharProps>(std::move(old))};
  }
  (*tail)->rev = doc::para::next_rev();
  // Where none of what follows the paste there is seen and a deleted break
  // joins it on, the break accepting leaves is a later paragraph's: that
  // one shows the break the pasted paragraph gave, as the paste gives it
  // untracked.
  if (!last_is_para) return {};
  doc::Path shown = end.path;
  for (const doc::Paragraph* at_shown = d.para(end.story, shown);
       at_shown && unseen_text(*at_shown) && joined_to_next(d, end.story, shown);
       at_shown = d.para(end.story, shown)) {
    shown = seen_neighbour(d, end.story, shown, Toward::After);
  }
  if (shown != end.path) TRY(settle_kept_break(session, end.story, end.path, shown));
  return {};
}

}  // namespace

void mark_inserted(doc::Fragment& fragment, uint32_t revision) {
  for (doc::Block& block : fragment.blocks) {
    mark_rows_inserted(block, revision, 0);
    each_para(block, 0, [&](doc::Paragraph& para) {
      for (doc::Run& run : para.runs) {
        doc::CharProps& props = run.props.make_mut();
        props.ins = revision;
        props.del.reset();
        props.fmt_change.reset();
      }
      para.mark.make_mut().ins.reset();
      para.mark.make_mut().del.reset();
    });
  }
}

void mark_inserted_breaks(doc::Document& doc, const doc::Pos& at, const doc::Pos& end, uint32_t revision) {
  if (at.story != end.story || at.path.size() != end.path.size() || at.path.empty() ||
      !std::equal(at.path.indices.begin(), at.path.indices.end() - 1, end.path.indices.begin()))
    return;
  for (uint32_t i = at.path.last(); i < end.path.last(); ++i) {
    auto para = doc.para_mut(at.story, at.path.with_last(i));
    if (!para) continue;  // a table or a missing block
    (*para)->mark.make_mut().ins = revision;
    (*para)->mark.make_mut().del.reset();
    (*para)->rev = doc::para::next_rev();
  }
}

// Whether the position stands in front of a block-level control that
// starts its paragraph: offset 0, just before the control's start anchor.
bool before_block_control(const doc::Document& document, const doc::Pos& pos) {
  if (pos.off != 0) return false;
  const doc::Paragraph* para = document.para(pos.story, pos.path);
  if (!para) return false;
  const auto object = para->object_at(0);
  if (!object) return false;
  const auto* start = object->first->as<doc::InlineObject::ControlStart>();
  return start && start->control.get() && start->control->block;
}

CmdResult<std::vector<std::string>> insert(Session& session, doc::Fragment fragment) {
  // The last pasted paragraph is joined to the text after the paste. In
  // front of a block-level control's start, a last line with text would
  // leave the control starting inside a paragraph, around whole ones no
  // more: such a paste goes in where typing there goes, inside the
  // control, which then starts and ends its paragraphs as before.
  const doc::Paragraph* last = fragment.blocks.empty() ? nullptr : fragment.blocks.back().para();
  const bool last_line = last && !last->text.empty();
  // Whole paragraphs pasted in front of a block-level control go before
  // it, as the caret stands: typing there goes into the control, but
  // whole paragraphs would change what it holds.
  const bool in_front = !last_line && session.sel.anchor == session.sel.focus &&
                        before_block_control(session.doc, session.sel.focus);
  const doc::Pos front = session.sel.focus;
  if (auto prepared = controls::prepare_edit(session); !prepared) return std::unexpected(std::move(prepared).error());
  auto deleted = delete_selection(session);
  if (!deleted) return std::unexpected(std::move(deleted).error());
  if (last_line && before_block_control(session.doc, *deleted)) deleted = session.doc.typing_pos(*deleted);
  // Content that breaks the paragraph keeps the text beside a control it
  // lands in outside that control.
  const bool breaks = fragment.blocks.size() > 1 || (!fragment.blocks.empty() && !fragment.blocks.front().para());
  const doc::Pos at = breaks && in_front ? front
                      : breaks            ? TRY(split_at_control_edges(session, *deleted))
                                          : std::move(*deleted);
  std::vector<std::string> left_out = fit_notes_to(session.doc, at.story, fragment);

  const bool tracking = session.doc.settings.track_changes;
  uint32_t revision = 0;
  if (tracking) {
    const std::optional<uint32_t> move = moves::take_paste(session, fragment);
    revision = move ? *move : new_revision(session, doc::RevisionKind::Insert);
    mark_inserted(fragment, revision);
  }
  // Each pasted reference whose note came along gets a note of its own.
  const bool notes_come = std::ranges::any_of(fragment.parts, [](const auto& entry) {
    return entry.second.kind == doc::PartKind::Footnote || entry.second.kind == doc::PartKind::Endnote;
  });
  const std::optional<uint32_t> note_revision =
      tracking && notes_come ? std::optional(new_revision(session, doc::RevisionKind::Insert)) : std::nullopt;
  if (auto placed = place_notes(session.doc, fragment, note_revision); !placed) {
    return std::unexpected(std::move(placed).error());
  }

  const doc::Paragraph* target = session.doc.para(at.story, at.path);
  const doc::ParaPropsRef props_before = target ? target->props : doc::ParaPropsRef();
  const doc::CharPropsRef mark_before = target ? target->mark : doc::CharPropsRef();
  // The break the paragraph pasted into shows, where it is a later one's
  // than its own: nothing of it or before it is seen there.
  std::optional<doc::CharPropsRef> seen_mark;
  if (tracking && target) {
    doc::Path shown_in = at.path;
    doc::CharProps shown = seen_break(session.doc, at.story, at.path, &shown_in);
    if (shown_in.size() == at.path.size() && shown_in.last() > at.path.last()) {
      seen_mark = doc::CharPropsRef(std::move(shown));
    }
  }
  auto inserted = session.doc.insert_fragment(at, fragment);
  if (!inserted) return std::unexpected(CmdError::from(inserted.error()));
  const doc::Pos end = std::move(*inserted);

  // The paragraph marks the paste made are insertions too.
  if (tracking) mark_inserted_breaks(session.doc, at, end, revision);
  if (tracking && target && end.path != at.path) {
    const doc::Paragraph* first = fragment.blocks.empty() ? nullptr : fragment.blocks.front().para();
    const bool last_is_para = !fragment.blocks.empty() && fragment.blocks.back().para() != nullptr;
    if (auto kept = keep_answers(session, at, end, props_before, mark_before, seen_mark,
                                 first ? &*first->props : nullptr, last_is_para);
        !kept) {
      return std::unexpected(std::move(kept).error());
    }
  }
  session.sel = Selection::caret(end);
  return left_out;
}

std::optional<std::string> source(const Session& session, const json::Value& params, std::string_view format) {
  if (format == "text") {
    std::optional<std::string> text;
    if (const std::string* given = string_param(params, "text")) {
      text = lf_lines(*given);
    } else if (session.clipboard) {
      text = session.clipboard->plain_text();
    }
    if (!text || text->empty()) return std::nullopt;
    return text;
  }
  if (format == "html" || format == "rtf") {
    if (const std::string* given = string_param(params, format)) {
      if (given->empty()) return std::nullopt;
      return *given;
    }
    std::optional<std::string> text = candidate(session, params);
    if (!text) return std::nullopt;
    if (format == "html" ? looks_like_html(*text) : looks_like_rtf(*text)) return text;
    return std::nullopt;
  }
  if (format == "formatted") {
    if (!session.clipboard) return std::nullopt;
    if (const std::string* given = string_param(params, "text")) {
      if (lf_lines(*given) != session.clipboard->plain_text()) return std::nullopt;
    }
    return std::string();
  }
  return std::nullopt;
}

std::vector<std::string_view> available(const Session& session, const json::Value& params) {
  std::vector<std::string_view> out;
  for (std::string_view id : FORMAT_IDS) {
    if (source(session, params, id)) out.push_back(id);
  }
  return out;
}

json::Value formats_json(std::span<const std::string_view> ids) {
  json::Value out = json::Value::array();
  for (std::string_view id : ids) {
    std::string_view label = id;
    for (size_t k = 0; k < FORMAT_LABELS.size(); ++k) {
      if (FORMAT_IDS[k] == id) label = FORMAT_LABELS[k];
    }
    out.push(json::Value::object({{"id", json::Value(id)}, {"label", json::Value(label)}}));
  }
  return out;
}

doc::Fragment adopt(Session& session, doc::Document pasted, std::span<const uint32_t> own_lists) {
  doc::Document& target = session.doc;

  // Pictures, in name order (the store is ordered by name).
  std::map<std::string, std::string, std::less<>> media_renames;
  for (const auto& [name, bytes] : pasted.media) {
    const size_t dot = name.rfind('.');
    const std::string_view ext = dot == std::string::npos ? std::string_view("png") : std::string_view(name).substr(dot + 1);
    std::vector<uint8_t> copy = bytes ? *bytes : std::vector<uint8_t>();
    media_renames[name] = target.add_media(std::move(copy), ext);
  }

  // Abstract lists from one past the highest id (0 when there is none),
  // lists from one past the highest id (1 when there is none).
  std::map<uint32_t, uint32_t> abstract_renames;
  uint32_t next_abstract = 0;
  if (!target.numbering.abstracts.empty()) {
    uint32_t highest = 0;
    for (const doc::AbstractNum& a : target.numbering.abstracts) highest = std::max(highest, a.id);
    next_abstract = sat_next(highest);
  }
  const auto own = [&](uint32_t list) { return std::find(own_lists.begin(), own_lists.end(), list) != own_lists.end(); };
  // A definition only the document's own lists use is already here.
  std::set<uint32_t> needed_abstracts;
  std::set<uint32_t> own_abstracts;
  for (const doc::Num& n : pasted.numbering.nums) (own(n.id) ? own_abstracts : needed_abstracts).insert(n.abstract_id);
  for (doc::AbstractNum& a : pasted.numbering.abstracts) {
    if (own_abstracts.contains(a.id) && !needed_abstracts.contains(a.id)) continue;
    abstract_renames.emplace(a.id, next_abstract);
    a.id = next_abstract;
    target.numbering.abstracts.push_back(std::move(a));
    next_abstract = sat_next(next_abstract);
  }
  std::map<uint32_t, uint32_t> list_renames;
  uint32_t next_list = 1;
  if (!target.numbering.nums.empty()) {
    uint32_t highest = 0;
    for (const doc::Num& n : target.numbering.nums) highest = std::max(highest, n.id);
    next_list = sat_next(highest);
  }
  for (doc::Num& n : pasted.numbering.nums) {
    if (own(n.id)) {
      list_renames.emplace(n.id, n.id);
      continue;
    }
    list_renames.emplace(n.id, next_list);
    n.id = next_list;
    if (auto it = abstract_renames.find(n.abstract_id); it != abstract_renames.end()) n.abstract_id = it->second;
    target.numbering.nums.push_back(std::move(n));
    next_list = sat_next(next_list);
  }

  // Only missing styles: a style the document already has keeps its own
  // definition for the pasted text that uses it.
  for (doc::Style& style : pasted.styles.make_mut().styles) {
    if (!target.styles->get(style.id)) target.styles.make_mut().upsert(std::move(style));
  }

  doc::Fragment out;
  out.blocks.reserve(pasted.body.size());
  for (const Arc<doc::Block>& b : pasted.body) {
    doc::Block block = *b;
    each_para(block, 0, [&](doc::Paragraph& para) {
      if (para.props->numbering && para.props->numbering->num != 0) {
        auto it = list_renames.find(para.props->numbering->num);
        para.props.make_mut().numbering->num = it == list_renames.end() ? 0 : it->second;
      }
      // The list a tracked formatting change recorded comes along too, so
      // that rejecting the change gives back that list.
      if (const auto& change = para.props->fmt_change;
          change && change->old.get() && change->old->numbering && change->old->numbering->num != 0) {
        auto it = list_renames.find(change->old->numbering->num);
        para.props.make_mut().fmt_change->old->numbering->num = it == list_renames.end() ? 0 : it->second;
      }
      for (doc::InlineObject& object : para.objects) rename_media(object, media_renames, 0);
    });
    out.blocks.push_back(std::move(block));
  }
  for (auto& [id, part] : pasted.parts) {
    if (part.kind == doc::PartKind::TextBox) out.parts.emplace(id, std::move(part));
  }
  return out;
}

}  // namespace brivel::engine::cmd::paste
