// The numbering part: abstract list definitions, list instances with their
// overrides, and the links from definitions to numbering styles.

#include "docx/read/reader.h"
#include "docx/units.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

namespace brivel::docx::read {

namespace {

constexpr size_t MAX_DEFINITIONS = 10'000;
constexpr size_t MAX_LEVEL_OVERRIDES = 9;
constexpr size_t MAX_LEVEL_TEXT_CHARS = 64;
constexpr size_t LEVELS = 9;

// An integer, negative as 0 and at most the largest 32-bit value.
std::optional<uint32_t> u32(std::optional<std::string_view> text) {
  if (!text) return std::nullopt;
  const auto v = units::int_of(*text);
  if (!v) return std::nullopt;
  return static_cast<uint32_t>(std::clamp<int64_t>(*v, 0, std::numeric_limits<uint32_t>::max()));
}

// The first `max` characters of a text (invalid UTF-8 counts byte by byte).
std::string first_chars(std::string_view text, size_t max) {
  size_t at = 0, chars = 0;
  while (at < text.size() && chars < max) {
    const auto b = static_cast<unsigned char>(text[at]);
    size_t len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 1;
    if (at + len > text.size()) len = 1;
    for (size_t i = 1; i < len; ++i)
      if ((static_cast<unsigned char>(text[at + i]) & 0xC0) != 0x80) {
        len = 1;
        break;
      }
    at += len;
    ++chars;
  }
  return std::string(text.substr(0, at));
}

}  // namespace

doc::Level default_level(size_t /*index*/) {
  doc::Level l;
  l.start = 1;
  l.format = doc::NumFormat::Decimal;
  l.text.clear();
  l.align = doc::Align::Left;
  l.indent = 0;
  l.hanging = 0;
  l.suffix = doc::LevelSuffix::Tab;
  l.chr = doc::CharProps{};
  l.restart = true;
  l.restart_after.reset();
  l.tab.reset();
  l.legal = false;
  l.style.reset();
  return l;
}

doc::Level Reader::level(const El& lvl) const {
  doc::Level l = default_level(0);
  if (const auto v = u32(lvl.child_val("w:start"))) l.start = *v;
  if (const auto v = lvl.child_val("w:numFmt")) l.format = doc::num_format_from_ooxml(*v);
  if (const auto v = lvl.child_val("w:lvlText")) l.text = first_chars(*v, MAX_LEVEL_TEXT_CHARS);
  if (const El* jc = lvl.child("w:lvlJc")) l.align = props::align(jc->attr("w:val").value_or(""));
  const El* ppr = lvl.child("w:pPr");
  if (ppr) {
    if (const El* ind = ppr->child("w:ind")) {
      if (auto v = units::tw(*ind, "w:left")) l.indent = *v;
      else if (auto s = units::tw(*ind, "w:start")) l.indent = *s;
      if (auto h = units::tw(*ind, "w:hanging")) l.hanging = *h;
      else if (auto f = units::tw(*ind, "w:firstLine")) l.hanging = -*f;
    }
    if (const El* tabs = ppr->child("w:tabs")) {
      for (const El& tab : tabs->children("w:tab")) {
        if (tab.attr("w:val") != std::optional<std::string_view>("num")) continue;
        if (const auto pos = units::tw(tab, "w:pos"); pos && std::isfinite(*pos))
          l.tab = std::clamp(*pos, -1584.0f, 1584.0f);
        break;
      }
    }
  }
  if (const El* r = lvl.child("w:rPr")) l.chr = props.rpr(*r);
  const std::string_view suff = lvl.child_val("w:suff").value_or("");
  l.suffix = suff == "nothing" ? doc::LevelSuffix::Nothing : suff == "space" ? doc::LevelSuffix::Space : doc::LevelSuffix::Tab;
  if (const auto legal = units::flag(lvl, "w:isLgl")) l.legal = *legal;
  const auto restart = lvl.child_val("w:lvlRestart");
  const auto v = restart ? units::int_of(*restart) : std::nullopt;
  if (v) {
    l.restart = *v != 0;
    if (*v >= 1 && *v <= 9) l.restart_after = static_cast<uint8_t>(*v);
  }
  if (const auto style = lvl.child_val("w:pStyle"); style && !style->empty()) l.style = props.style_id(*style);
  return l;
}

void Reader::read_numbering(const El& root) {
  doc::Numbering out;
  std::vector<std::pair<uint32_t, std::string>> links;

  size_t seen = 0;
  for (const El& el : root.children("w:abstractNum")) {
    if (seen++ == MAX_DEFINITIONS) break;
    const auto id = u32(el.attr("w:abstractNumId"));
    if (!id) continue;
    doc::AbstractNum abs;
    abs.id = *id;
    for (size_t i = 0; i < LEVELS; ++i) abs.levels.push_back(default_level(i));
    for (const El& lvl : el.children("w:lvl")) {
      const uint32_t index = u32(lvl.attr("w:ilvl")).value_or(0);
      if (index < LEVELS) abs.levels[index] = level(lvl);
    }
    if (const auto link = el.child_val("w:numStyleLink")) links.emplace_back(*id, std::string(*link));
    if (const auto name = el.child_val("w:name")) abs.name = std::string(*name);
    out.abstracts.push_back(std::move(abs));
  }

  seen = 0;
  for (const El& el : root.children("w:num")) {
    if (seen++ == MAX_DEFINITIONS) break;
    const auto id = u32(el.attr("w:numId"));
    const auto abstract_id = u32(el.child_val("w:abstractNumId"));
    if (!id || !abstract_id) continue;
    doc::Num num;
    num.id = *id;
    num.abstract_id = *abstract_id;
    size_t overrides = 0;
    for (const El& o : el.children("w:lvlOverride")) {
      if (overrides++ == MAX_LEVEL_OVERRIDES) break;
      const auto at = static_cast<uint8_t>(std::min<uint32_t>(u32(o.attr("w:ilvl")).value_or(0), 8));
      const El* lvl = o.child("w:lvl");
      std::optional<uint32_t> start;
      if (const El* so = o.child("w:startOverride")) start = u32(so->attr("w:val"));
      if (!start && lvl) start = u32(lvl->child_val("w:start"));
      if (start) num.start_overrides.emplace_back(at, *start);
      if (lvl) num.level_overrides.emplace_back(at, level(*lvl));
    }
    out.nums.push_back(std::move(num));
  }

  // A definition linked to a numbering style takes the levels of the list
  // that style's paragraph properties name. Lookups take the first record
  // of an id, as everywhere in the model.
  std::map<uint32_t, size_t> first_num, first_abstract;
  for (size_t i = 0; i < out.nums.size(); ++i) first_num.try_emplace(out.nums[i].id, i);
  for (size_t i = 0; i < out.abstracts.size(); ++i) first_abstract.try_emplace(out.abstracts[i].id, i);
  for (const auto& [a, name] : links) {
    const doc::Style* style = doc.styles->get(props.style_id(name));
    if (!style || !style->para.numbering) continue;
    const auto num = first_num.find(style->para.numbering->num);
    if (num == first_num.end()) continue;
    const uint32_t b = out.nums[num->second].abstract_id;
    if (b == a) continue;
    const auto source = first_abstract.find(b);
    const auto target = first_abstract.find(a);
    if (source == first_abstract.end() || target == first_abstract.end()) continue;
    out.abstracts[target->second].levels = std::vector<doc::Level>(out.abstracts[source->second].levels);
  }

  doc.numbering.abstracts = std::move(out.abstracts);
  doc.numbering.nums = std::move(out.nums);
}

}  // namespace brivel::docx::read
