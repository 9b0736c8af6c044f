// Content controls: the plan of one block list and the w:sdt ends.

#include "docx/write/sdt.h"

#include "doc/document/control.h"
#include "doc/document/document.h"
#include "docx/uris.h"
#include "docx/xml/parse.h"
#include "docx/xml/well_formed.h"
#include "docx/xml/writer.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <optional>

namespace brivel::docx::write::sdt {

namespace {

// The UTF-8 bytes of U+FFFC, which stands in paragraph text wherever an object sits. Offsets in
// this code are byte offsets, so stepping past one marker means adding three, not one.
constexpr std::string_view ANCHOR = "\xEF\xBF\xBC";
// Must mirror what open() leaves open: w:sdtContent innermost, w:sdt around it.
constexpr std::string_view SDT_END = "</w:sdtContent></w:sdt>";

// Kept property elements written before the kind element.
constexpr std::array<std::string_view, 3> BEFORE_KIND = {"w:dataBinding", "w:label", "w:tabIndex"};

// Names that kept markup may not take: the writer writes these itself, or
// they would break the element's structure.
constexpr std::array<std::string_view, 22> OWN_NAMES = {
    "w:sdt",          "w:sdtPr",         "w:sdtContent",  "w:sdtEndPr",   "w:rPr",
    "w:alias",        "w:tag",           "w:id",          "w:lock",       "w:placeholder",
    "w:temporary",    "w:showingPlcHdr", "w:text",        "w14:checkbox", "w:comboBox",
    "w:dropDownList", "w:date",          "w:picture",     "w:docPartObj", "w:docPartList",
    "w15:repeatingSection", "w15:repeatingSectionItem",
};

// Block puts the w:sdt around whole blocks, Inline puts both ends inside one paragraph. The mode
// of the enclosing control also limits what a nested one may become.
enum class Mode : uint8_t { Block, Inline };

// Whether the text of `p` in [from, to) is only anchors of objects that are
// all of kind K (an anchor without an object counts as fine).
template <typename K>
bool only_anchors_of(const doc::Paragraph& p, uint64_t from, uint64_t to) {
  // Anchors carry no index of their own: the nth anchor in the text belongs to p.objects[n]. The
  // anchors before `from` are therefore counted first, so that `object` is right when the checked
  // range begins.
  const std::string_view text = p.text;
  size_t object = 0;
  for (uint64_t i = 0; i < from && i < text.size();) {
    if (text.substr(i, ANCHOR.size()) == ANCHOR) {
      ++object;
      i += ANCHOR.size();
    } else {
      ++i;
    }
  }
  // Clamping keeps the scan inside the text. An empty range, or one where `from` is at or past
  // `to`, gives true, which is how a marker at the very start or end of a paragraph passes.
  to = std::min<uint64_t>(to, text.size());
  for (uint64_t i = from; i < to; i += ANCHOR.size()) {
    if (text.substr(i, ANCHOR.size()) != ANCHOR) return false;
    if (object < p.objects.size() && !p.objects[object].is<K>()) return false;
    ++object;
  }
  return true;
}

// At least four uppercase hex digits, padded with zeros: U+2612 gives 2612 and U+41 gives 0041.
// Larger code points simply take more digits, at most eight, which the buffer holds.
std::string code_point(char32_t c) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04X", static_cast<unsigned>(c));
  return buf;
}

// Shared by the combo box and the drop-down, which differ only in the element name. An item
// without a value is written with its display text as the value, so w:value is not left blank
// while there is a text to show.
void list_items(W& w, std::string_view name, const std::vector<doc::ListItem>& items, const std::string& last) {
  if (last.empty())
    w.open(name);
  else
    w.open(name, {{"w:lastValue", last}});
  for (const doc::ListItem& item : items)
    w.empty("w:listItem", {{"w:displayText", item.display}, {"w:value", item.value.empty() ? item.display : item.value}});
  w.close(name);
}

// Writes the one element that tells the control's kind. A kind that matches no branch writes
// nothing, so the control then carries no kind element at all.
void kind_element(W& w, const doc::ControlKind& kind) {
  using K = doc::ControlKind;
  if (const auto* text = kind.as<K::Text>()) {
    if (text->multi_line)
      w.empty("w:text", {{"w:multiLine", "1"}});
    else
      w.empty("w:text");
  } else if (const auto* box = kind.as<K::CheckBox>()) {
    w.open("w14:checkbox");
    w.empty("w14:checked", {{"w14:val", box->checked ? "1" : "0"}});
    // The font attribute is left off when no font is set, instead of being written empty. The
    // character goes out as hex digits, not as the character itself.
    const auto state = [&](std::string_view name, char32_t c, const std::string& font) {
      const std::string cp = code_point(c);
      if (font.empty())
        w.empty(name, {{"w14:val", cp}});
      else
        w.empty(name, {{"w14:val", cp}, {"w14:font", font}});
    };
    state("w14:checkedState", box->checked_char, box->checked_font);
    state("w14:uncheckedState", box->unchecked_char, box->unchecked_font);
    w.close("w14:checkbox");
  } else if (const auto* combo = kind.as<K::ComboBox>()) {
    list_items(w, "w:comboBox", combo->items, combo->last_value);
  } else if (const auto* drop = kind.as<K::DropDown>()) {
    list_items(w, "w:dropDownList", drop->items, drop->last_value);
  } else if (const auto* date = kind.as<K::Date>()) {
    // An unset date leaves out w:fullDate, but the element is still written because its presence
    // marks the kind. The children follow the order of the schema's sequence.
    if (date->full_date.empty())
      w.open("w:date");
    else
      w.open("w:date", {{"w:fullDate", date->full_date}});
    if (!date->format.empty()) w.val("w:dateFormat", date->format);
    if (!date->lid.empty()) w.val("w:lid", date->lid);
    if (!date->store_as.empty()) w.val("w:storeMappedDataAs", date->store_as);
    if (!date->calendar.empty()) w.val("w:calendar", date->calendar);
    w.close("w:date");
  } else if (kind.is<K::Picture>()) {
    w.empty("w:picture");
  } else if (const auto* gallery = kind.as<K::Gallery>()) {
    const std::string_view name = gallery->list ? "w:docPartList" : "w:docPartObj";
    w.open(name);
    if (!gallery->gallery.empty()) w.val("w:docPartGallery", gallery->gallery);
    if (!gallery->category.empty()) w.val("w:docPartCategory", gallery->category);
    if (gallery->unique) w.empty("w:docPartUnique");
    w.close(name);
  } else if (const auto* section = kind.as<K::RepeatingSection>()) {
    w.open("w15:repeatingSection");
    if (!section->title.empty()) w.empty("w15:sectionTitle", {{"w:val", section->title}});
    if (section->no_insert_delete) w.empty("w15:doNotAllowInsertDeleteSection");
    w.close("w15:repeatingSection");
  } else if (kind.is<K::RepeatingSectionItem>()) {
    w.empty("w15:repeatingSectionItem");
  }
}

}  // namespace

// Counts the opens up to and including block `i` but only the closes before it, so the block a
// control ends on is still covered. With one control opening at block 2 and closing after block 4,
// the count is 1 at blocks 2 to 4 and 0 at block 5.
bool Plan::covers(size_t i) const {
  int64_t open_count = 0;
  for (size_t k = 0; k <= i && k < opens.size(); ++k) {
    open_count += static_cast<int64_t>(opens[k].size());
    if (k < i) open_count -= closes[k];
  }
  return open_count > 0;
}

// The set sorts by block and then by offset, so the markers of one block lie side by side. The
// walk starts at the block's first possible entry and stops at the next block, which also gives
// the ascending order.
std::vector<uint64_t> Plan::inline_in(size_t i) const {
  std::vector<uint64_t> out;
  for (auto it = inline_markers.lower_bound({i, 0}); it != inline_markers.end() && it->first == i; ++it)
    out.push_back(it->second);
  return out;
}

// Works in passes: pair the start and end events, sort the pairs by their start, choose a mode for
// each with a stack of enclosing controls, move clashing starts, then fill in the plan. The first
// two vectors are sized up front, so even a list without controls has an entry for each block.
Plan plan(const doc::BlockList& blocks) {
  Plan plan;
  plan.opens.resize(blocks.size());
  plan.closes.resize(blocks.size());
  const std::vector<doc::ControlEvent> events = doc::control::control_events(blocks);
  if (events.empty()) return plan;
  std::vector<doc::control::ControlPair> pairs = doc::control::pair_events(events).pairs;
  // Parents must be planned before the controls inside them: the stack below depends on it, and it
  // is also what puts outer controls ahead of inner ones in a block's `opens`.
  std::sort(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) {
    return a.open != b.open ? a.open < b.open : a.close < b.close;
  });

  struct Planned {
    size_t open = 0;
    size_t close = 0;
    Mode mode = Mode::Block;
    size_t first = 0;
    size_t last = 0;
    const doc::ContentControl* control = nullptr;
  };
  std::vector<Planned> planned;
  // Holds indexes because `planned` can reallocate as it grows. The `parent` pointer taken from it
  // below is valid only until the push_back at the end of the same round.
  std::vector<size_t> stack;  // indexes into planned
  for (const auto& pair : pairs) {
    const doc::ControlEvent& o = events[pair.open];
    const doc::ControlEvent& c = events[pair.close];
    if (!o.opens()) continue;
    while (!stack.empty() && planned[stack.back()].close < pair.open) stack.pop_back();
    const Planned* parent = stack.empty() ? nullptr : &planned[stack.back()];
    Planned p{pair.open, pair.close, Mode::Block, o.block(), c.block(), o.control()};
    const auto* start = o.as<doc::ControlEvent::InlineStart>();
    const auto* end = c.as<doc::ControlEvent::Close>();
    // Inline needs both ends in the same paragraph, each with an offset. A wrap around a table, or
    // a control running over several paragraphs, fails this test and stays Block.
    if (start && end && end->off && end->block == start->block) {
      p.mode = Mode::Inline;
      // The test skips the control's own end marker by adding its size. With the start marker at
      // 0, three bytes of text and the end marker at 6, the ranges [0, 0) and [9, 9) are both
      // empty, so the control becomes Block. Inside an inline parent it must stay Inline, since a
      // block-level element cannot nest there.
      const doc::Paragraph* para = start->block < blocks.size() ? blocks[start->block]->para() : nullptr;
      // A control read as block-level that spans its whole paragraph (other
      // controls' markers aside) goes around the paragraph.
      if ((!parent || parent->mode == Mode::Block) && start->control && start->control->block && para &&
          only_anchors_of<doc::InlineObject::ControlStart>(*para, 0, start->off) &&
          only_anchors_of<doc::InlineObject::ControlEnd>(*para, *end->off + ANCHOR.size(), para->text.size()))
        p.mode = Mode::Block;
    }
    planned.push_back(p);
    stack.push_back(planned.size() - 1);
  }
  // A block control that starts in the block where an earlier block control
  // ends starts after that block.
  for (Planned& p : planned) {
    // With an earlier control over blocks 0 to 2 and this one over 2 to 4, this one's first block
    // becomes 3, and block 2 stays wholly with the earlier one. A control that lies in block 2
    // alone cannot move, because `first` may not pass `last`. Only `first` changes while `last` is
    // what gets compared, so the outcome does not depend on the order of the loop.
    if (p.mode != Mode::Block) continue;
    for (const Planned& q : planned) {
      if (&q == &p || q.mode != Mode::Block || q.close >= p.open || q.last != p.first) continue;
      p.first = std::min(p.first + 1, p.last);
      break;
    }
  }
  for (const Planned& p : planned) {
    if (p.mode == Mode::Block) {
      if (p.first < blocks.size() && p.control) plan.opens[p.first].push_back(p.control);
      if (p.last < blocks.size()) ++plan.closes[p.last];
      if (p.control) {
        // A control can have one marker in a paragraph and not the other, so each side is recorded
        // on its own and stays unset where the event has no offset.
        Plan::Markers& markers = plan.block_markers[p.control];
        if (const auto* start = events[p.open].as<doc::ControlEvent::InlineStart>())
          markers.start = MarkerAt{start->block, start->off};
        if (const auto* end = events[p.close].as<doc::ControlEvent::Close>(); end && end->off)
          markers.end = MarkerAt{end->block, *end->off};
      }
    } else {
      // These pointers and the end offset need no check: Inline was chosen above only after all of
      // them were found present.
      const auto* start = events[p.open].as<doc::ControlEvent::InlineStart>();
      const auto* end = events[p.close].as<doc::ControlEvent::Close>();
      plan.inline_markers.emplace(start->block, start->off);
      plan.inline_markers.emplace(end->block, *end->off);
    }
  }
  return plan;
}

std::string placeholder_part(const doc::ContentControl& control) {
  if (!control.placeholder.empty()) return control.placeholder;
  // A control that shows its placeholder holds the text itself.
  if (control.showing_placeholder) return {};
  // The kind's default text needs no building block of its own, so only a text that differs from
  // it gets a name.
  const std::string& text = control.placeholder_text;
  if (text.empty() || text == doc::default_placeholder_text(control.kind)) return {};
  // FNV-1a over the text: the same text gives the same name in every save.
  uint64_t hash = 0xcbf29ce484222325ULL;
  for (const char c : text) {
    // The cast matters where char is signed: a byte from 0x80 up would otherwise be sign-extended
    // and give another hash on such platforms.
    hash ^= static_cast<uint8_t>(c);
    hash *= 0x100000001b3ULL;
  }
  char name[40];
  std::snprintf(name, sizeof name, "Placeholder_%016llX", static_cast<unsigned long long>(hash));
  return name;
}

void open(W& w, const doc::ContentControl& control, std::vector<std::string>& warnings, const Replaced& replaced) {
  // Empty markup means there is nothing to keep and passes without a warning. With `expected` set,
  // the element must have exactly that name; without it, any name goes except those in OWN_NAMES,
  // which would duplicate or break what is written here.
  const auto kept = [&](std::string_view markup, std::string_view what,
                        std::optional<std::string_view> expected) -> std::optional<Kept> {
    if (markup.empty()) return std::nullopt;
    std::optional<Kept> el = parse_kept(markup);
    const bool ok = el && (expected ? el->name == *expected
                                    : std::find(OWN_NAMES.begin(), OWN_NAMES.end(), el->name) == OWN_NAMES.end());
    if (!ok) {
      warnings.push_back("docx: kept " + std::string(what) +
                         " markup of a content control is not one element it can hold; left out");
      return std::nullopt;
    }
    return el;
  };
  w.open("w:sdt");
  w.open("w:sdtPr");
  // A replacement wins as soon as it is given, even when it is empty: then no run properties are
  // written and the control's own are not used.
  if (const auto rpr = kept(replaced.rpr ? *replaced.rpr : control.rpr_xml, "run property", "w:rPr")) w.raw(rpr->xml);
  if (!control.title.empty()) w.val("w:alias", control.title);
  if (!control.tag.empty()) w.val("w:tag", control.tag);
  if (control.id) w.val("w:id", std::to_string(*control.id));
  switch (control.lock) {
    case doc::ControlLock::Unlocked: break;
    case doc::ControlLock::SdtLocked: w.val("w:lock", "sdtLocked"); break;
    case doc::ControlLock::ContentLocked: w.val("w:lock", "contentLocked"); break;
    case doc::ControlLock::SdtContentLocked: w.val("w:lock", "sdtContentLocked"); break;
  }
  if (const std::string part = placeholder_part(control); !part.empty()) {
    w.open("w:placeholder");
    w.val("w:docPart", part);
    w.close("w:placeholder");
  }
  if (control.temporary) w.empty("w:temporary");
  if (control.showing_placeholder) w.empty("w:showingPlcHdr");
  // Kept elements outside BEFORE_KIND wait here until the kind element is out. Within each of the
  // two groups the order of control.extra is preserved.
  std::vector<Kept> after;
  for (const std::string& markup : control.extra) {
    std::optional<Kept> el = kept(markup, "property", std::nullopt);
    if (!el) continue;
    if (std::find(BEFORE_KIND.begin(), BEFORE_KIND.end(), el->name) != BEFORE_KIND.end())
      w.raw(el->xml);
    else
      after.push_back(std::move(*el));
  }
  kind_element(w, control.kind);
  for (const Kept& el : after) w.raw(el.xml);
  w.close("w:sdtPr");
  // w:sdtEndPr stands between w:sdtPr and w:sdtContent, so it can be written only now that w:sdtPr
  // is closed.
  if (const auto end = kept(replaced.end_pr ? *replaced.end_pr : control.end_pr_xml, "end property", "w:sdtEndPr"))
    w.raw(end->xml);
  // Left open on purpose: the caller writes the content next and then calls close().
  w.open("w:sdtContent");
}

void close(W& w) { w.raw(SDT_END); }

// Kept markup uses prefixes without declaring them, so it is parsed inside a root that binds each
// one. Exactly one child, and that an element, must come out: two sibling elements, bare text or
// empty markup all give nothing.
std::optional<El> parse_kept_el(std::string_view markup) {
  std::string wrapped = "<kept";
  for (const uri::NsPair& ns : uri::TRANSITIONAL_NS) {
    wrapped += " xmlns:";
    wrapped += ns.prefix;
    wrapped += "=\"";
    wrapped += ns.uri;
    wrapped += '"';
  }
  wrapped += '>';
  wrapped += markup;
  wrapped += "</kept>";
  auto root = xml::parse(wrapped);
  if (!root || root->nodes.size() != 1 || !root->nodes[0].el()) return std::nullopt;
  return *root->nodes[0].el();
}

std::optional<Kept> parse_kept(std::string_view markup) {
  const auto el = parse_kept_el(markup);
  if (!el) return std::nullopt;
  // Markup the lenient parser read past a fault in is never written.
  std::string xml = el->to_xml();
  if (xml::markup_error(xml)) return std::nullopt;
  // The name goes along with the text so that open() can check it and place the element before or
  // after the kind element.
  return Kept{el->name, std::move(xml)};
}

}  // namespace brivel::docx::write::sdt
