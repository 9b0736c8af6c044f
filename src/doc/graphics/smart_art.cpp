/*
 * Looks up SmartArt layouts and colour sets by id, supplies sample contents, and keeps and reads
 * the item tree. The tree is stored as a flat list in which each item has only a level; parents
 * and descendants work out the structure from the order and levels. sanitize limits the list and
 * evens out the levels, but both queries also accept a list that has not been through it.
 */
#include "doc/graphics/smart_art.h"

#include "doc/graphics/chart.h"
#include "json/codec.h"

#include <algorithm>

namespace brivel::doc {

std::optional<SmartArtLayout> smart_art_layout_from_id(std::string_view id) {
  constexpr std::string_view ALIAS[] = {"list"};
  // The alias is matched apart because positions in the id table are cast straight to the enum,
  // where a second name has no value of its own.
  if (graphics_text::match_id(id, ALIAS, 1)) return SmartArtLayout::BasicList;
  auto k = graphics_text::match_id(id, SMART_ART_LAYOUT_IDS.data(), SMART_ART_LAYOUT_IDS.size());
  if (!k) return std::nullopt;
  return static_cast<SmartArtLayout>(*k);
}

std::optional<SmartArtColors> smart_art_colors_from_id(std::string_view id) {
  // The position found is the enum value, so the ids must stand in the order of the enumerators.
  auto k = graphics_text::match_id(id, SMART_ART_COLORS_IDS.data(), SMART_ART_COLORS_IDS.size());
  if (!k) return std::nullopt;
  return static_cast<SmartArtColors>(*k);
}

std::string smart_art::clean_text(std::string_view text) { return graphics_text::clean_label(text); }

SmartArtSpec SmartArtSpec::sample(SmartArtLayout layout) {
  SmartArtSpec spec;
  spec.layout = layout;
  auto flat = [&](std::initializer_list<const char*> texts) {
    for (const char* t : texts) spec.items.push_back(SmartArtItem{t, 0});
  };
  switch (layout) {
    case SmartArtLayout::BasicList:
      flat({"Ideas", "Notes", "Drafts", "Edits", "Final"});
      break;
    case SmartArtLayout::Process:
    case SmartArtLayout::Cycle:
      flat({"Plan", "Build", "Test", "Ship"});
      break;
    case SmartArtLayout::Hierarchy:
      // Levels make the tree: Design and Build are under Lead, Sketches is under Design, and Code
      // and Tests are under Build.
      spec.items = {{"Lead", 0}, {"Design", 1}, {"Sketches", 2}, {"Build", 1}, {"Code", 2}, {"Tests", 2}};
      break;
    case SmartArtLayout::Pyramid:
    case SmartArtLayout::Venn:
      flat({"People", "Process", "Tools"});
      break;
    case SmartArtLayout::Radial:
      spec.items = {{"Goal", 0}, {"Plan", 1}, {"Build", 1}, {"Test", 1}, {"Ship", 1}};
      break;
    case SmartArtLayout::Matrix:
      flat({"Strengths", "Weaknesses", "Chances", "Risks"});
      break;
  }
  return spec;
}

void SmartArtSpec::sanitize() {
  // Cutting first spares the cleaning of items that are dropped anyway.
  if (items.size() > MAX_ITEMS) items.resize(MAX_ITEMS);
  for (size_t k = 0; k < items.size(); ++k) {
    SmartArtItem& item = items[k];
    item.text = smart_art::clean_text(item.text);
    if (k == 0) {
      item.level = 0;
    } else {
      // Uses the level of the item above after its own correction, so the loop must run front to
      // back. Levels 0, 3 become 0, 1: an item goes at most one level deeper than the one before
      // it.
      const int above = items[k - 1].level + 1;
      item.level = static_cast<uint8_t>(std::min({static_cast<int>(item.level), above, int{MAX_LEVEL}}));
    }
  }
}

SmartArtSpec SmartArtSpec::sanitized(SmartArtSpec spec) {
  spec.sanitize();
  return spec;
}

std::vector<std::optional<size_t>> SmartArtSpec::parents() const {
  std::vector<std::optional<size_t>> out;
  out.reserve(items.size());
  // The open items from the top level down; never longer than the deepest
  // level met, so at most 256 entries whatever the record holds.
  std::vector<size_t> chain;
  for (size_t i = 0; i < items.size(); ++i) {
    const size_t k = items[i].level;
    // Closes the items at this level or deeper. The size test keeps resize from growing the chain,
    // which would add zeros that look like item 0. For levels 0, 1, 2, 1 the last item cuts the
    // chain to item 0, its parent.
    if (chain.size() >= k) chain.resize(k);
    // A first item with a level above 0 finds the chain empty and has no parent either.
    if (k == 0 || chain.empty())
      out.emplace_back(std::nullopt);
    else
      out.emplace_back(chain.back());
    chain.push_back(i);
  }
  return out;
}

std::pair<size_t, size_t> SmartArtSpec::descendants(size_t i) const {
  if (i >= items.size()) return {0, 0};
  // Descendants follow their item directly, so the first level that is not deeper ends the range.
  // The end is exclusive: with levels 0, 1, 2, 1, item 1 gives {2, 3} and item 3 the empty range
  // {4, 4}.
  size_t j = i + 1;
  while (j < items.size() && items[j].level > items[i].level) ++j;
  return {i + 1, j};
}

}  // namespace brivel::doc

// The id tables used for lookup also name the values in JSON, so changing an id changes what
// stored documents can be read.
BRIVEL_JSON_ENUM_IMPL(brivel::doc::SmartArtLayout, brivel::doc::SMART_ART_LAYOUT_IDS, "variant identifier")
BRIVEL_JSON_ENUM_IMPL(brivel::doc::SmartArtColors, brivel::doc::SMART_ART_COLORS_IDS, "variant identifier")

namespace brivel::doc {
namespace {

using json::FIELD_DEFAULT;

const json::FieldDesc SMART_ART_ITEM_FIELDS[] = {
    json::field<&SmartArtItem::text>("text"),
    json::field<&SmartArtItem::level>("level", FIELD_DEFAULT),
};
// Items and colours may be missing from the input and then keep the member defaults; the layout
// does not carry that flag.
const json::FieldDesc SMART_ART_SPEC_FIELDS[] = {
    json::field<&SmartArtSpec::layout>("layout"),
    json::field<&SmartArtSpec::items>("items", FIELD_DEFAULT),
    json::field<&SmartArtSpec::colors>("colors", FIELD_DEFAULT),
};

}  // namespace

const json::RecordDesc SMART_ART_ITEM_DESC{"struct SmartArtItem", "struct SmartArtItem with 2 elements",
                                           SMART_ART_ITEM_FIELDS};
const json::RecordDesc SMART_ART_SPEC_DESC{"struct SmartArtSpec", "struct SmartArtSpec with 3 elements",
                                           SMART_ART_SPEC_FIELDS};

}  // namespace brivel::doc

BRIVEL_JSON_RECORD_IMPL(brivel::doc::SmartArtItem, brivel::doc::SMART_ART_ITEM_DESC)
BRIVEL_JSON_RECORD_IMPL(brivel::doc::SmartArtSpec, brivel::doc::SMART_ART_SPEC_DESC)
