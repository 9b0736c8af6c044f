#include "doc/style/style_sheet.h"

#include "doc/style/resolve_cache.h"

#include "base/ascii.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "unicode/unicode.h"

namespace brivel::doc {

Style::Style() = default;
Style::Style(const Style&) = default;
Style::Style(Style&&) noexcept = default;
Style& Style::operator=(const Style&) = default;
Style& Style::operator=(Style&&) noexcept = default;
Style::~Style() = default;
bool operator==(const Style& a, const Style& b) {
  return a.id == b.id && a.name == b.name && a.kind == b.kind && a.based_on == b.based_on && a.next == b.next &&
         a.linked == b.linked && a.para == b.para && a.chr == b.chr && a.priority == b.priority &&
         a.quick == b.quick && a.hidden == b.hidden && a.builtin == b.builtin && a.locked == b.locked &&
         a.table == b.table;
}

StyleSheet::StyleSheet() : StyleSheet(builtin()) {}
StyleSheet::StyleSheet(EmptyTag) {}
StyleSheet::StyleSheet(const StyleSheet&) = default;
StyleSheet::StyleSheet(StyleSheet&&) noexcept = default;
StyleSheet& StyleSheet::operator=(const StyleSheet&) = default;
StyleSheet& StyleSheet::operator=(StyleSheet&&) noexcept = default;
StyleSheet::~StyleSheet() = default;
bool operator==(const StyleSheet& a, const StyleSheet& b) {
  return a.default_chr == b.default_chr && a.default_para == b.default_para &&
         a.default_para_present == b.default_para_present && a.styles == b.styles;
}

StyleSheet StyleSheet::empty() { return StyleSheet(EmptyTag{}); }

// ----------------------------------------------------------------- lookup

namespace {

// Byte equality, testing the length and the last and first bytes before the
// rest: ids of one sheet often share a length and a prefix ("Heading1" to
// "Heading9"), and resolution looks several ids up for every run.
bool same_id(const std::string& a, std::string_view b) {
  if (a.size() != b.size()) return false;
  if (b.empty()) return true;
  if (a.back() != b.back() || a.front() != b.front()) return false;
  return std::memcmp(a.data(), b.data(), b.size()) == 0;
}

}  // namespace

const Style* StyleSheet::get(std::string_view id) const {
  for (const Style& s : styles) {
    if (same_id(s.id, id)) return &s;
  }
  return nullptr;
}

const Style* StyleSheet::find(std::string_view text) const {
  if (const Style* s = get(text)) return s;
  for (const Style& s : styles) {
    if (ascii::iequals(s.name, text)) return &s;
  }
  return nullptr;
}

size_t StyleSheet::chain_into(std::string_view id, std::array<const Style*, MAX_STYLE_CHAIN>& out) const {
  const Style* current = get(id);
  size_t n = 0;
  while (current) {
    // A style whose id is already listed closes a cycle. (A later style that
    // shares an id is never reached: lookups find the first.)
    bool seen = false;
    for (size_t k = 0; k < n && !seen; ++k) seen = out[k]->id == current->id;
    if (seen) break;
    out[n++] = current;
    if (!current->based_on || n == MAX_STYLE_CHAIN) break;
    current = get(*current->based_on);
  }
  std::reverse(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(n));
  return n;
}

std::vector<const Style*> StyleSheet::chain(std::string_view id) const {
  std::array<const Style*, MAX_STYLE_CHAIN> buffer;
  const size_t n = chain_into(id, buffer);
  return std::vector<const Style*>(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(n));
}

std::string StyleSheet::new_id(std::string_view name) const {
  std::string base;
  for (size_t pos = 0; pos < name.size();) {
    const unicode::Decoded d = unicode::decode_utf8(name, pos);
    // Invalid bytes decode to U+FFFD, which is neither and is dropped.
    if (unicode::is_alphabetic(d.cp) || unicode::is_numeric(d.cp)) base.append(name.substr(pos, d.len));
    pos += d.len;
  }
  if (base.empty()) base = "Style";
  if (!get(base)) return base;
  // The numbers go on past 9999 when needed: a sheet holds finitely many
  // ids, so a free one comes, and a new style is never stored under the id
  // of an existing one (upsert would replace it).
  for (uint64_t n = 1;; ++n) {
    std::string candidate = base + std::to_string(n);
    if (!get(candidate)) return candidate;
  }
}

void StyleSheet::upsert(Style style) {
  for (Style& s : styles) {
    if (s.id == style.id) {
      s = std::move(style);
      return;
    }
  }
  styles.push_back(std::move(style));
}

std::optional<Style> StyleSheet::remove(std::string_view id) {
  auto it = std::find_if(styles.begin(), styles.end(), [&](const Style& s) { return s.id == id; });
  if (it == styles.end()) return std::nullopt;
  Style removed = std::move(*it);
  styles.erase(it);
  for (Style& s : styles) {
    if (s.based_on == removed.id) {
      // Take the removed style's parent, unless that would be the style itself.
      if (removed.based_on && *removed.based_on != s.id) s.based_on = removed.based_on;
      else s.based_on.reset();
    }
    if (s.next == removed.id) s.next.reset();
    if (s.linked == removed.id) s.linked.reset();
  }
  return removed;
}

// ----------------------------------------------------------------- resolution

namespace {

constexpr float TAB_HIDE_DISTANCE = 0.5f;

// The stops of `lower` farther than 0.5 pt from every stop of `upper`, then
// all of `upper`'s.
std::vector<TabStop> merged_tabs(const std::vector<TabStop>& lower, const std::vector<TabStop>& upper) {
  std::vector<TabStop> out;
  out.reserve(lower.size() + upper.size());
  for (const TabStop& stop : lower) {
    const bool hidden = std::any_of(upper.begin(), upper.end(), [&](const TabStop& u) {
      return std::fabs(stop.pos - u.pos) < TAB_HIDE_DISTANCE;
    });
    if (!hidden) out.push_back(stop);
  }
  out.insert(out.end(), upper.begin(), upper.end());
  return out;
}

// Lays a paragraph layer over the accumulated formatting, merging tab stops
// when both have a list (an empty upper list hides nothing).
void overlay_para_layer(ParaProps& lower, const ParaProps& upper) {
  if (lower.tabs && upper.tabs) {
    std::vector<TabStop> tabs = merged_tabs(*lower.tabs, *upper.tabs);
    lower.overlay(upper);
    lower.tabs = std::move(tabs);
    return;
  }
  lower.overlay(upper);
}

bool is_paragraph(const Style* s) { return s->kind == StyleKind::Paragraph; }

}  // namespace

std::pair<ParaProps, CharProps> StyleSheet::para_style_props_over(std::string_view id, ParaProps para,
                                                                  CharProps chr) const {
  std::array<const Style*, MAX_STYLE_CHAIN> chain;
  const size_t n = chain_into(id, chain);
  for (size_t k = 0; k < n; ++k) {
    if (!is_paragraph(chain[k])) continue;
    overlay_para_layer(para, chain[k]->para);
    chr.overlay(chain[k]->chr);
  }
  para.style.reset();
  return {std::move(para), std::move(chr)};
}

std::pair<ParaProps, CharProps> StyleSheet::para_style_props(std::string_view id) const {
  return para_style_props_over(id, default_para, default_chr);
}

// The style fields of the extra layer and of the accumulator play no part in
// the resolved record, so they are neither cleared nor copied here.
ResolvedChar StyleSheet::resolve_char_in(std::optional<std::string_view> para_style, const CharProps* extra,
                                         const CharProps& run) const {
  CharProps acc = default_chr;
  if (extra) acc.overlay(*extra);
  std::array<const Style*, MAX_STYLE_CHAIN> chain;
  size_t n = chain_into(para_style.value_or(DEFAULT_PARA_STYLE), chain);
  for (size_t k = 0; k < n; ++k) {
    if (is_paragraph(chain[k])) acc.overlay(chain[k]->chr);
  }
  if (run.style) {
    n = chain_into(*run.style, chain);
    for (size_t k = 0; k < n; ++k) {
      const StyleKind kind = chain[k]->kind;
      if (kind == StyleKind::Paragraph || kind == StyleKind::Character) acc.overlay(chain[k]->chr);
    }
  }
  acc.overlay(run);
  return ResolvedChar::from(std::move(acc));
}

ResolvedChar StyleSheet::resolve_char(std::optional<std::string_view> para_style, const CharProps& run) const {
  return resolve_char_in(para_style, nullptr, run);
}

ResolvedPara StyleSheet::resolve_para_in(const ParaProps& para, const ParaProps* extra) const {
  const std::string_view style = para.style ? std::string_view(*para.style) : DEFAULT_PARA_STYLE;
  ParaProps acc = default_para;
  // A plain overlay: the extra layer's tab list replaces the defaults' whole.
  if (extra) acc.overlay(*extra);
  std::array<const Style*, MAX_STYLE_CHAIN> chain;
  const size_t n = chain_into(style, chain);
  for (size_t k = 0; k < n; ++k) {
    if (is_paragraph(chain[k])) overlay_para_layer(acc, chain[k]->para);
  }
  overlay_para_layer(acc, para);
  ResolvedPara out = ResolvedPara::from(acc, std::string(style));
  if (out.indent_chars[0] != 0 || out.indent_chars[1] != 0 || out.indent_chars[2] != 0) {
    // One character is as wide as the paragraph style's font size: the run
    // formatting and the extra layer play no part.
    out.set_char_unit(resolve_char_in(style, nullptr, CharProps{}).size);
  }
  return out;
}

ResolvedPara StyleSheet::resolve_para(const ParaProps& para) const { return resolve_para_in(para, nullptr); }

// ----------------------------------------------------------------- cache

namespace {

// Ids by their length and bytes, so that no two lists of ids give one key.
void append_id(std::string& key, std::string_view id) {
  const uint64_t n = id.size();
  key.append(reinterpret_cast<const char*>(&n), sizeof n);
  key += id;
}

void append_extra(std::string& key, const void* props, uint64_t extra) {
  if (props == nullptr) {
    key += '-';
    return;
  }
  key += '+';
  key.append(reinterpret_cast<const char*>(&extra), sizeof extra);
}

}  // namespace

void ResolveCache::serve(const StyleSheet& sheet) {
  if (m_sheet == &sheet) return;
  clear();
  m_sheet = &sheet;
}

void ResolveCache::clear() {
  m_chars.clear();
  m_paras.clear();
  m_sheet = nullptr;
  m_last_chars = nullptr;
  m_last_paras = {};
}

bool ResolveCache::same_last(const Last& last, std::string_view style, bool has_style, const std::string* run_style,
                             const void* extra, uint64_t extra_key) {
  return last.has_style == has_style && last.has_run_style == (run_style != nullptr) &&
         last.has_extra == (extra != nullptr) && (extra == nullptr || last.extra_key == extra_key) &&
         last.style == style && (!run_style || last.run_style == *run_style);
}

void ResolveCache::set_last(Last& last, std::string_view style, bool has_style, const std::string* run_style,
                            const void* extra, uint64_t extra_key) {
  last.style.assign(style);
  last.has_style = has_style;
  last.has_run_style = run_style != nullptr;
  if (run_style) last.run_style.assign(*run_style);
  last.has_extra = extra != nullptr;
  last.extra_key = extra_key;
}

bool ResolveCache::bare_run(const CharProps& run) {
  static const CharProps NONE;
  // The shared empty record (which most runs hold) is known to be empty
  // without comparing its fields.
  static const CharPropsRef EMPTY;
  return run.style ? false : &run == EMPTY.get() || run == NONE;
}

// The layers are folded in the order and with the filters of
// `resolve_char_in`; only the run's own formatting is left for each call.
ResolveCache::Chars& ResolveCache::char_layers(const StyleSheet& sheet, std::optional<std::string_view> para_style,
                                               ExtraLayer<CharProps> extra, const CharProps& run) {
  serve(sheet);
  const std::string_view style = para_style.value_or(DEFAULT_PARA_STYLE);
  const std::string* run_style = run.style ? &*run.style : nullptr;
  if (m_last_chars != nullptr && same_last(m_last_chr, style, true, run_style, extra.props, extra.key))
    return *m_last_chars;
  m_key.clear();
  append_id(m_key, style);
  if (run.style) {
    m_key += '1';
    append_id(m_key, *run.style);
  } else {
    m_key += '0';
  }
  append_extra(m_key, extra.props, extra.key);
  auto it = m_chars.find(m_key);
  if (it == m_chars.end()) {
    CharProps acc = sheet.default_chr;
    if (extra.props) acc.overlay(*extra.props);
    for (const Style* s : sheet.chain(style)) {
      if (is_paragraph(s)) acc.overlay(s->chr);
    }
    if (run.style) {
      for (const Style* s : sheet.chain(*run.style)) {
        if (s->kind == StyleKind::Paragraph || s->kind == StyleKind::Character) acc.overlay(s->chr);
      }
    }
    it = m_chars.emplace(m_key, Chars{std::move(acc), std::nullopt, nullptr, nullptr}).first;
  }
  // Entries stay where they are in the map until it is cleared.
  set_last(m_last_chr, style, true, run_style, extra.props, extra.key);
  m_last_chars = &it->second;
  return it->second;
}

ResolvedChar ResolveCache::chr(const StyleSheet& sheet, std::optional<std::string_view> para_style,
                               ExtraLayer<CharProps> extra, const CharProps& run) {
  Chars& entry = char_layers(sheet, para_style, extra, run);
  // A run without formatting of its own (its style is in the key) resolves
  // as its lower layers do.
  const bool bare = bare_run(run);
  if (bare && entry.bare) return *entry.bare;
  CharProps acc = entry.lower;
  acc.overlay(run);
  ResolvedChar out = ResolvedChar::from(std::move(acc));
  if (bare) entry.bare = out;
  return out;
}

ResolveCache::SharedChar ResolveCache::chr_shared(const StyleSheet& sheet, std::optional<std::string_view> para_style,
                                                  ExtraLayer<CharProps> extra, const CharProps& run, ShareChar share,
                                                  void* context) {
  Chars& entry = char_layers(sheet, para_style, extra, run);
  if (!bare_run(run)) {
    CharProps acc = entry.lower;
    acc.overlay(run);
    return share(context, ResolvedChar::from(std::move(acc)));
  }
  if (entry.bare_shared && entry.shared_for == context) return entry.bare_shared;
  if (!entry.bare) {
    CharProps acc = entry.lower;
    acc.overlay(run);
    entry.bare = ResolvedChar::from(std::move(acc));
  }
  entry.bare_shared = share(context, *entry.bare);
  entry.shared_for = context;
  return entry.bare_shared;
}

ResolvedPara ResolveCache::para(const StyleSheet& sheet, const ParaProps& para, ExtraLayer<ParaProps> extra) {
  return para_over(sheet, para_layers(sheet, para, extra), para);
}

ResolvedPara ResolveCache::para(const StyleSheet& sheet, const ParaPropsRef& para, ExtraLayer<ParaProps> extra) {
  return para_ref(sheet, para, extra);
}

const ResolvedPara& ResolveCache::para_ref(const StyleSheet& sheet, const ParaPropsRef& para,
                                           ExtraLayer<ParaProps> extra) {
  Paras& entry = para_layers(sheet, *para, extra);
  // The shared empty record sets nothing, not even a style: it resolves as
  // its lower layers do.
  if (para.is_shared_empty() && entry.bare) return *entry.bare;
  for (const OwnPara& own : entry.own)
    if (Arc<ParaProps>::ptr_eq(own.props, para)) return own.resolved;
  // Resolving may fold character layers, which leaves the paragraph
  // entries where they are.
  ResolvedPara out = para_over(sheet, entry, *para);
  if (para.is_shared_empty() && entry.bare) return *entry.bare;
  if (entry.own.size() >= OWN_PARAS_KEPT) entry.own.erase(entry.own.begin());
  entry.own.push_back(OwnPara{para, std::move(out)});
  return entry.own.back().resolved;
}

ResolveCache::Paras& ResolveCache::para_layers(const StyleSheet& sheet, const ParaProps& para,
                                               ExtraLayer<ParaProps> extra) {
  serve(sheet);
  const std::string_view style = para.style ? std::string_view(*para.style) : DEFAULT_PARA_STYLE;
  for (size_t i = 0; i < m_last_paras.size(); ++i)
    if (m_last_paras[i] != nullptr &&
        same_last(m_last_para[i], style, para.style.has_value(), nullptr, extra.props, extra.key))
      return *m_last_paras[i];
  m_key.clear();
  append_id(m_key, style);
  m_key += para.style ? '1' : '0';
  append_extra(m_key, extra.props, extra.key);
  auto it = m_paras.find(m_key);
  if (it == m_paras.end()) {
    ParaProps acc = sheet.default_para;
    if (extra.props) acc.overlay(*extra.props);
    for (const Style* s : sheet.chain(style)) {
      if (is_paragraph(s)) overlay_para_layer(acc, s->para);
    }
    it = m_paras.emplace(m_key, Paras{std::move(acc), std::nullopt, {}}).first;
  }
  set_last(m_last_para[m_next_para], style, para.style.has_value(), nullptr, extra.props, extra.key);
  m_last_paras[m_next_para] = &it->second;
  m_next_para = (m_next_para + 1) % m_last_paras.size();
  return it->second;
}

ResolvedPara ResolveCache::para_over(const StyleSheet& sheet, Paras& entry, const ParaProps& para) {
  const std::string_view style = para.style ? std::string_view(*para.style) : DEFAULT_PARA_STYLE;
  // A paragraph that sets nothing but its style resolves as its lower
  // layers do.
  m_probe.style = para.style;
  const bool bare = para == m_probe;
  if (bare && entry.bare) return *entry.bare;
  ParaProps acc = entry.lower;
  overlay_para_layer(acc, para);
  ResolvedPara out = ResolvedPara::from(acc, std::string(style));
  if (out.indent_chars[0] != 0 || out.indent_chars[1] != 0 || out.indent_chars[2] != 0)
    out.set_char_unit(chr(sheet, style, {}, CharProps{}).size);
  if (bare) entry.bare = out;
  return out;
}

// ----------------------------------------------------------------- debug

void append_debug(std::string& out, StyleKind kind) {
  constexpr std::string_view NAMES[] = {"Paragraph", "Character", "Table", "Numbering"};
  out += NAMES[static_cast<size_t>(kind)];
}

}  // namespace brivel::doc
