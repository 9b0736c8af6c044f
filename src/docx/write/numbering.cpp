// The numbering part: every abstract list and every list instance, as the
// model holds them (ids kept, nothing merged or dropped).

#include "docx/write/parts.h"

#include "doc/style/numbering.h"
#include "docx/write/props.h"
#include "docx/xml/writer.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace brivel::docx::write {

namespace {

// WordprocessingML allows nine levels, 0 to 8.
constexpr uint32_t MAX_LEVELS = 9;
// Bound on both sides of zero for the left indent, hanging and first-line values passed to
// twips(); tab positions use the smaller MAX_TAB.
constexpr double MAX_INDENT = 14400;
constexpr double MAX_TAB = 1584;

std::string_view jc_name(doc::Align align) {
  switch (align) {
    case doc::Align::Left: return "left";
    case doc::Align::Center: return "center";
    case doc::Align::Right: return "right";
    case doc::Align::Justify: return "both";
    case doc::Align::Distribute: return "distribute";
  }
  return "left";
}

}  // namespace

// Serves both abstract lists and level overrides, so the level number comes from the caller and
// not from the level. The children follow the order the WordprocessingML schema fixes for w:lvl;
// moving one makes the part invalid.
void write_level(W& w, uint32_t index, const doc::Level& level) {
  w.open("w:lvl", {{"w:ilvl", std::to_string(index)}});
  w.val("w:start", std::to_string(level.start));
  w.val("w:numFmt", doc::ooxml(level.format));
  // A value of 0 means the level never restarts, and restart_after is then ignored. A
  // restart_after outside 1 to 9 writes nothing, which leaves the format's default restart.
  if (!level.restart) {
    w.val("w:lvlRestart", "0");
  } else if (level.restart_after && *level.restart_after >= 1 && *level.restart_after <= 9) {
    w.val("w:lvlRestart", std::to_string(*level.restart_after));
  }
  if (level.style) w.val("w:pStyle", *level.style);
  if (level.legal) w.empty("w:isLgl");
  // Any other suffix writes no element, since a tab is the format's default.
  if (level.suffix == doc::LevelSuffix::Space) w.val("w:suff", "space");
  if (level.suffix == doc::LevelSuffix::Nothing) w.val("w:suff", "nothing");
  w.val("w:lvlText", level.text);
  w.val("w:lvlJc", jc_name(level.align));
  w.open("w:pPr");
  if (level.tab && std::isfinite(*level.tab)) {
    w.open("w:tabs");
    w.empty("w:tab", {{"w:val", "num"}, {"w:pos", twips(*level.tab, -MAX_TAB, MAX_TAB)}});
    w.close("w:tabs");
  }
  const std::string left = twips(level.indent, -MAX_INDENT, MAX_INDENT);
  const double hanging = level.hanging;
  // A hanging value that is not a number writes a first-line indent of 0.
  if (hanging >= 0) {
    w.empty("w:ind", {{"w:left", left}, {"w:hanging", twips(std::min(hanging, MAX_INDENT), -MAX_INDENT, MAX_INDENT)}});
  } else {
    // A negative hanging is a first-line indent with its sign turned: -18 gives 18, and minus
    // infinity gives MAX_INDENT.
    const double first = std::isnan(hanging) ? 0 : std::min(-hanging, MAX_INDENT);
    w.empty("w:ind", {{"w:left", left}, {"w:firstLine", twips(first, -MAX_INDENT, MAX_INDENT)}});
  }
  w.close("w:pPr");
  props::rpr(w, level.chr);
  w.close("w:lvl");
}

std::string numbering_part(const doc::Numbering& numbering) {
  W w;
  w.open("w:numbering", xml::body_ns());
  for (const doc::AbstractNum& abstract : numbering.abstracts) {
    w.open("w:abstractNum", {{"w:abstractNumId", std::to_string(abstract.id)}});
    w.val("w:multiLevelType", abstract.levels.size() < 2 ? "singleLevel" : "multilevel");
    if (abstract.name) w.val("w:name", *abstract.name);
    const auto count = static_cast<uint32_t>(std::min<size_t>(abstract.levels.size(), MAX_LEVELS));
    for (uint32_t i = 0; i < count; ++i) write_level(w, i, abstract.levels[i]);
    w.close("w:abstractNum");
  }
  // The schema wants every w:abstractNum before the first w:num, so the two loops can't be merged.
  for (const doc::Num& num : numbering.nums) {
    w.open("w:num", {{"w:numId", std::to_string(num.id)}});
    w.val("w:abstractNumId", std::to_string(num.abstract_id));
    // Every override of level 8 or more applies to level 8; the first one
    // for a level wins.
    const auto at = [](uint8_t level) { return std::min<uint32_t>(level, MAX_LEVELS - 1); };
    // Walking the levels instead of the stored overrides gives ascending order and at most one
    // w:lvlOverride per level. With start overrides stored for levels 11 and then 8, both map to 8
    // and the one for 11 is written.
    for (uint32_t i = 0; i < MAX_LEVELS; ++i) {
      const auto start = std::find_if(num.start_overrides.begin(), num.start_overrides.end(),
                                       [&](const auto& o) { return at(o.first) == i; });
      const auto level = std::find_if(num.level_overrides.begin(), num.level_overrides.end(),
                                      [&](const auto& o) { return at(o.first) == i; });
      if (start == num.start_overrides.end() && level == num.level_overrides.end()) continue;
      w.open("w:lvlOverride", {{"w:ilvl", std::to_string(i)}});
      if (start != num.start_overrides.end()) w.empty("w:startOverride", {{"w:val", std::to_string(start->second)}});
      // Passing i keeps the inner w:ilvl equal to the one on w:lvlOverride, even when the stored
      // level was above 8.
      if (level != num.level_overrides.end()) write_level(w, i, level->second);
      w.close("w:lvlOverride");
    }
    w.close("w:num");
  }
  w.close("w:numbering");
  // The buffer is a member of a local, which a plain return would copy.
  return std::move(w.buf);
}

}  // namespace brivel::docx::write
