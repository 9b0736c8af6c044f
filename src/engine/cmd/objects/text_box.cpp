// Text boxes: the direction and vertical alignment of their text, and the
// links that let one box's text run on into another.

#include "base/try.h"
#include "doc/document/document.h"
#include "doc/text/paragraph.h"
#include "engine/cmd/objects/handlers.h"
#include "engine/cmd/objects/objects.h"
#include "engine/cmd/positions.h"
#include "engine/p.h"
#include "engine/session.h"
#include "json/codec.h"
#include "unicode/unicode.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <set>

namespace brivel::engine::cmd::objects {
namespace {

// Shared by the handlers below, so that each gives the same message when no text box is the
// target.
constexpr std::string_view SELECT_TEXT_BOX = "select a text box first";

// One accepted spelling and the enum value it stands for. The value is held as a plain byte so
// that directions and alignments can share `lookup`; the caller casts it back to the enum of the
// table it passed.
struct Alias {
  std::string_view name;
  uint8_t value;
};

// Both the file format's names and the plain words are accepted, exactly
// as written: "Vert" is no direction.
constexpr std::array<Alias, 8> DIRECTIONS = {{
    {"horz", static_cast<uint8_t>(doc::TextVert::Horz)},
    {"horizontal", static_cast<uint8_t>(doc::TextVert::Horz)},
    {"vert", static_cast<uint8_t>(doc::TextVert::Vert)},
    {"rotate90", static_cast<uint8_t>(doc::TextVert::Vert)},
    {"vert270", static_cast<uint8_t>(doc::TextVert::Vert270)},
    {"rotate270", static_cast<uint8_t>(doc::TextVert::Vert270)},
    {"wordArtVert", static_cast<uint8_t>(doc::TextVert::Stacked)},
    {"stacked", static_cast<uint8_t>(doc::TextVert::Stacked)},
}};

constexpr std::array<Alias, 7> ANCHORS = {{
    {"t", static_cast<uint8_t>(doc::VAlign::Top)},
    {"top", static_cast<uint8_t>(doc::VAlign::Top)},
    {"ctr", static_cast<uint8_t>(doc::VAlign::Center)},
    {"middle", static_cast<uint8_t>(doc::VAlign::Center)},
    {"center", static_cast<uint8_t>(doc::VAlign::Center)},
    {"b", static_cast<uint8_t>(doc::VAlign::Bottom)},
    {"bottom", static_cast<uint8_t>(doc::VAlign::Bottom)},
}};

// Compares whole names in table order. An unknown name gives nothing, which the handlers turn into
// a bad-parameter error before they edit.
std::optional<uint8_t> lookup(std::span<const Alias> table, std::string_view name) {
  for (const Alias& a : table)
    if (a.name == name) return a.value;
  return std::nullopt;
}

doc::Part* part_mut(Session& session, uint32_t id) {
  // The id is tested first, so an unknown one gives null and `at` is not reached with a missing
  // key. Callers report null as "text box vanished".
  if (!session.doc.parts.contains(id)) return nullptr;
  return &session.doc.parts.mut().at(id);
}

// The edit step with no change: a fresh stamp on the anchoring paragraph,
// so that layout sees the box change.
[[nodiscard]] CmdResult<void> restamp(Session& session, const doc::Pos& anchor) {
  TRY(edit_obj(session, anchor, [](doc::InlineObject&) {}));
  return {};
}

// The text-box part of the shape anchored at `pos`, if it is one.
std::optional<uint32_t> text_box_at(const doc::Document& document, const doc::Pos& pos) {
  const doc::Paragraph* para = document.para(pos.story, pos.path);
  if (!para) return std::nullopt;
  // Each step may find nothing: no paragraph, no object at the offset, an object that is not a
  // shape, or a shape without a story. They all give the same empty result, so the caller needs
  // one test.
  auto hit = para->object_at(pos.off);
  if (!hit) return std::nullopt;
  const auto* shape = std::get_if<doc::InlineObject::Shape>(&hit->first->value);
  if (!shape || !shape->story) return std::nullopt;
  auto it = document.parts.find(*shape->story);
  // A story id alone is not enough: the part must exist and be of the text-box kind.
  if (it == document.parts.end() || it->second.kind != doc::PartKind::TextBox) return std::nullopt;
  return *shape->story;
}

// Whether following the boxes' links from `start` reaches `target`. The
// chains the layout shows stop at their longest length; the links go on,
// so a link that closes a longer chain into a circle shows only here.
bool links_reach(const doc::Document& document, uint32_t start, uint32_t target) {
  std::set<uint32_t> seen;
  // `seen` ends the walk at the first box met twice, so links that already form a circle can't
  // loop forever. With 4 linked to 5 and 5 back to 4, a search for 9 visits 4 and 5, fails to
  // insert 4 again and returns false. The start counts as reached when it is itself the target.
  for (std::optional<uint32_t> at = start; at && seen.insert(*at).second;) {
    if (*at == target) return true;
    const auto it = document.parts.find(*at);
    if (it == document.parts.end()) return false;
    at = it->second.body.next;
  }
  return false;
}

}  // namespace

// The common path of the direction and alignment commands: find the target box, let `edit` change
// its body, restamp the anchor and reply with the resulting body. The callback runs once, and only
// after the box was found.
CmdResult<json::Value> set_text_body(Session& session, const std::function<void(doc::TextBody&)>& edit) {
  auto target = text_box_target(session);
  if (!target) return std::unexpected(CmdError::not_available(std::string(SELECT_TEXT_BOX)));
  const auto& [anchor, id] = *target;
  doc::Part* part = part_mut(session, id);
  if (!part) return std::unexpected(CmdError::failed("text box vanished"));
  edit(part->body);
  TRY(restamp(session, anchor));
  // Looked up again because the restamp goes through an edit of the document. The reply is built
  // from the part as it stands after that edit.
  part = part_mut(session, id);
  if (!part) return std::unexpected(CmdError::failed("text box vanished"));
  return json::Value::object({{"textBox", json::Value(id)}, {"body", json::to_value(part->body)}});
}

CmdResult<json::Value> shape_text_direction(Session& session, const json::Value& params) {
  // With no "dir" string the text goes back to horizontal.
  const std::string_view name = p::str(params, "dir").value_or("horz");
  const auto vert = lookup(DIRECTIONS, name);
  if (!vert) return std::unexpected(CmdError::bad_params(fmt::format("unknown text direction `{}`", name)));
  return set_text_body(session, [&](doc::TextBody& body) { body.vert = static_cast<doc::TextVert>(*vert); });
}

CmdResult<json::Value> shape_align_text(Session& session, const json::Value& params) {
  // With no "anchor" string the text goes back to the top. The name is resolved before the box is
  // looked for, so an unknown name is reported even when no text box is selected.
  const std::string_view name = p::str(params, "anchor").value_or("t");
  const auto anchor = lookup(ANCHORS, name);
  if (!anchor) return std::unexpected(CmdError::bad_params(fmt::format("unknown text alignment `{}`", name)));
  return set_text_body(session, [&](doc::TextBody& body) { body.anchor = static_cast<doc::VAlign>(*anchor); });
}

// Links the selected box to the one given by "target". Every refusal comes before `next` is
// written, so a refused link leaves both boxes as they were.
CmdResult<json::Value> shape_link(Session& session, const json::Value& params) {
  auto source = text_box_target(session);
  if (!source) return std::unexpected(CmdError::not_available(std::string(SELECT_TEXT_BOX)));
  const auto [anchor, from] = *source;

  const json::Value* given = p::get(params, "target");
  if (!given) return std::unexpected(CmdError::bad_params("`target`: the text box to link to"));
  std::optional<doc::Pos> at;
  // A non-negative integer is an index into `all_objects`; one past the end leaves `at` empty and
  // falls through to "no object there". Other values are tried as a position.
  if (given->is_integer() && given->as_u64()) {
    // A Selection Pane index.
    std::vector<ObjRef> all = all_objects(session.doc);
    const uint64_t n = *given->as_u64();
    if (n < all.size()) at = std::move(all[n].first);
  } else {
    at = parse_pos(*given);
    // A number such as -1 is no index, and gets the plain message below. Malformed values of other
    // kinds get the fuller explanation from `pos_fault`.
    if (!at && !given->is_number()) {
      return std::unexpected(CmdError::bad_params(fmt::format("no object there: {}", pos_fault("target", *given))));
    }
  }
  if (!at) return std::unexpected(CmdError::bad_params("no object there"));
  const std::optional<uint32_t> to = text_box_at(session.doc, *at);
  if (!to) return std::unexpected(CmdError::bad_params("the target isn't a text box"));

  doc::Part* part = part_mut(session, from);
  if (!part) return std::unexpected(CmdError::failed("text box vanished"));
  // A box has one outgoing link, so an existing one is not silently replaced.
  if (part->body.next) return std::unexpected(CmdError::failed("this text box is already linked: break the link first"));
  // Refuses the box itself, the boxes in its own chain, and a target whose links lead back here.
  // With 3 linked to 4 and 4 to 5, linking 5 to 3 is refused, since the walk from 3 arrives at 5.
  const auto own_chain = session.doc.text_box_chain(from);
  if (*to == from || (own_chain && std::ranges::find(*own_chain, *to) != own_chain->end()) ||
      links_reach(session.doc, *to, from))
    return std::unexpected(
        CmdError::failed("a text box can't link to itself or to a box its text already runs through"));
  // A box after the first place of a chain already receives text from another. The chain 7, 8, 9
  // rules out 8 and 9 as targets, while its head 7 can still be linked to.
  for (const std::vector<uint32_t>& chain : session.doc.text_box_chains()) {
    if (chain.size() >= 2 && std::find(chain.begin() + 1, chain.end(), *to) != chain.end())
      return std::unexpected(CmdError::failed("another text box already links to that one"));
  }
  // Pictures and shapes in the box give no plain text, so they don't count.
  if (!unicode::trim(session.doc.plain_text(doc::StoryRef::part(*to))).empty())
    return std::unexpected(CmdError::failed("the text box to link to must be empty"));

  part->body.next = *to;
  TRY(restamp(session, anchor));
  // The target's paragraph is stamped as well, since its box may now show text from the source.
  TRY(restamp(session, *at));
  return json::Value::object({{"textBox", json::Value(from)}, {"next", json::Value(*to)}});
}

// Clears just the selected box's outgoing link. With 3 linked to 4 and 4 to 5, breaking at 3
// leaves 4 linked to 5.
CmdResult<json::Value> shape_break_link(Session& session, const json::Value&) {
  auto target = text_box_target(session);
  if (!target) return std::unexpected(CmdError::not_available(std::string(SELECT_TEXT_BOX)));
  const auto& [anchor, id] = *target;
  doc::Part* part = part_mut(session, id);
  if (!part) return std::unexpected(CmdError::failed("text box vanished"));
  if (!part->body.next) return std::unexpected(CmdError::not_available("this text box isn't linked to another"));
  part->body.next.reset();
  TRY(restamp(session, anchor));
  return json::Value::object({{"textBox", json::Value(id)}});
}

}  // namespace brivel::engine::cmd::objects
