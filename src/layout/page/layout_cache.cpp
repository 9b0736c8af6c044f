#include "layout/page/layout_cache.h"

#include "layout/page/contour.h"

#include "layout/math/math_layout.h"
#include "layout/para/layout_para.h"
#include "layout/table/regions.h"

#include "base/siphash.h"
#include "doc/document/document.h"
#include "doc/style/num_format.h"
#include "doc/style/numbering.h"
#include "doc/style/style_sheet.h"
#include "doc/text/paragraph.h"
#include "json/codec.h"
#include "proof/proof_lang.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <optional>
#include <string>

namespace brivel::layout::page {

namespace {

// About the heap a paragraph layout holds: its largest arrays.
size_t approx_bytes(const para::ParaLayout& l) {
  return sizeof(para::ParaLayout) + l.clusters.capacity() * sizeof(para::Cluster) +
         l.glyphs.heap_bytes() +
         l.sides().extents.capacity() * sizeof(para::ClusterExtent) + l.lines.capacity() * sizeof(para::Line) +
         l.styles.size() * sizeof(para::StyleRun) + l.sides().levels.capacity() + l.sides().atomics.capacity() * sizeof(para::Atomic);
}

}  // namespace

namespace {

uint32_t bits(float v) { return std::bit_cast<uint32_t>(v); }

// A text rendering of the exclusions a paragraph avoids: every value that
// changes where its lines may go.
std::string exclusions_text(const std::vector<para::Exclusion>& exclusions) {
  std::string out;
  for (const para::Exclusion& e : exclusions) {
    for (float v : {e.top, e.bottom, e.left, e.right}) {
      out += std::to_string(bits(v));
      out += ',';
    }
    out += e.top_bottom ? 't' : 'f';
    if (e.edge) out += 'e' + std::to_string(e.from) + '-' + std::to_string(e.to);
    out += std::to_string(static_cast<int>(e.side));
    // The contour by its fingerprint, not its address: contours are made
    // afresh every pass, and a freed one's address may be taken by another.
    out += e.contour ? "c" + std::to_string(e.contour->id) : std::string("-");
    out += ';';
  }
  return out;
}

std::string label_text(const std::pair<std::string, doc::Level>& label) {
  return label.first + '\x1f' + json::to_compact(label.second);
}

// The shortest text that reads back to the same float; "null" when not
// finite.
std::string shortest(float v) {
  if (!std::isfinite(v)) return "null";
  char buf[32];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

}  // namespace

uint64_t hash_of(std::string_view text) {
  SipHasher13 h;
  h.write(text);
  h.write_u8(0xFF);
  return h.finish();
}

namespace {

// A 64-bit multiply-fold mix: cheap, and good enough for a hash table of
// paragraph keys whose values are themselves stamps, bits and hashes.
constexpr uint64_t MIX = 0x9E3779B97F4A7C15ull;

uint64_t mix(uint64_t h, uint64_t v) {
  const __uint128_t m = static_cast<__uint128_t>(h ^ v) * MIX;
  return static_cast<uint64_t>(m) ^ static_cast<uint64_t>(m >> 64);
}

}  // namespace

// Key's equality lists its fields by hand, leaving out the hash it carries.
static_assert(sizeof(Key) == 88, "a key field is missing from the key's equality");

uint32_t KeyHash::of_fields(const Key& key) {
  uint64_t h = key.stamp;
  h = mix(h, key.label);
  h = mix(h, (uint64_t{key.grid.line_pitch} << 32) | key.grid.char_pitch);
  h = mix(h, (uint64_t{key.grid.base_size} << 8) | (key.grid.snap_to_chars ? 1u : 0u));
  h = mix(h, key.cell);
  h = mix(h, key.note_state);
  h = mix(h, key.wrap);
  if (key.page_values) {
    const auto& v = *key.page_values;
    h = mix(h, (uint64_t{v[0]} << 32) | v[1]);
    h = mix(h, (uint64_t{v[2]} << 32) | v[3]);
  } else {
    h = mix(h, 0xA5);
  }
  h = mix(h, (uint64_t{key.width} << 32) | key.eq_start);
  h = mix(h, key.flag);
  const auto folded = static_cast<uint32_t>(h ^ (h >> 32));
  return folded != 0 ? folded : 1;
}

void Key::seal() { sealed = KeyHash::of_fields(*this); }

size_t OutlineKeyHash::operator()(const OutlineKey& key) const {
  SipHasher13 h;
  h.write(std::get<0>(key));
  h.write_u8(0xFF);
  for (uint32_t v : std::get<1>(key)) h.write_u32(v);
  return static_cast<size_t>(h.finish());
}

uint32_t LayoutCache::label_of(std::string text) {
  return labels.try_emplace(std::move(text), static_cast<uint32_t>(labels.size() + 1)).first->second;
}

uint32_t LayoutCache::cell_key(const doc::TableStyleProps& layers) {
  // The layers' compact JSON leaves out what is unset, so it is short; when
  // it would not read back exactly (a float that is not finite, a string
  // that is not UTF-8) the debug text is taken instead, which writes every
  // field and floats exactly (NaNs by their bits). A first byte tells the
  // two forms apart, so equal texts are equal layers.
  std::string text = "j";
  json::Writer writer(text, json::Writer::Style::Compact);
  json::Codec<doc::ParaProps>::write(writer, layers.para);
  text += '\x1f';
  json::Writer chr_writer(text, json::Writer::Style::Compact);
  json::Codec<doc::CharProps>::write(chr_writer, layers.chr);
  if (!writer.exact() || !chr_writer.exact()) {
    text = "d";
    doc::append_debug(text, layers.para);
    text += '\x1f';
    doc::append_debug(text, layers.chr);
  }
  return cell_keys.try_emplace(std::move(text), static_cast<uint32_t>(cell_keys.size() + 1)).first->second;
}

namespace {

// The key of a style's region combination among the kept cell texts: the
// id, then the combination as one byte, so no two pairs give one key.
std::string cell_text_key(std::string_view id, uint8_t bits) {
  std::string key(id);
  key += static_cast<char>(bits);
  return key;
}

}  // namespace

const table::CellText* LayoutCache::cell_text(const Arc<doc::StyleSheet>& sheet, std::string_view id,
                                              uint8_t bits) const {
  if (!m_cell_sheet || !Arc<doc::StyleSheet>::ptr_eq(*m_cell_sheet, sheet)) return nullptr;
  const auto it = m_cell_texts.find(cell_text_key(id, bits));
  return it != m_cell_texts.end() ? it->second.get() : nullptr;
}

const table::CellText& LayoutCache::keep_cell_text(const Arc<doc::StyleSheet>& sheet, std::string_view id,
                                                   uint8_t bits, table::CellText made) {
  if (!m_cell_sheet || !Arc<doc::StyleSheet>::ptr_eq(*m_cell_sheet, sheet)) {
    m_cell_texts.clear();
    m_cell_sheet = sheet;
  }
  made.key = cell_key(made.layers);
  auto kept = std::make_shared<const table::CellText>(std::move(made));
  const table::CellText& out = *kept;
  m_cell_texts[cell_text_key(id, bits)] = std::move(kept);
  return out;
}

void LayoutCache::clear() {
  paras.clear();
  labels.clear();
  cell_keys.clear();
  m_cell_texts.clear();
  m_cell_sheet.reset();
  keep_bytes = 0;
  measures.clear();
  shaped.clear();
  broken.clear();
  outlines.clear();
  memos.clear();
  looked_up.clear();
  object_blocks.reset();
  styles.clear();
  formats.clear();
}

void LayoutCache::begin_pass(uint64_t new_fingerprint) {
  if (new_fingerprint != fingerprint || labels.size() > MAX_LABELS || cell_keys.size() > MAX_LABELS) {
    paras.clear();
    measures.clear();
    memos.clear();
    labels.clear();
    cell_keys.clear();
    if (new_fingerprint != fingerprint) formats.clear();
    fingerprint = new_fingerprint;
  }
  // The folded styles hold shared formats of their own: let go first, so
  // that pruning sees only those that layouts hold.
  styles.clear();
  formats.prune();
  ++pass;
  used = 0;
  looked_up.clear();
  shaped.clear();
  broken.clear();
  m_cell_texts.clear();
  m_cell_sheet.reset();
}

void LayoutCache::trim() {
  if (measures.size() > 4 * std::max<size_t>(used, 1024))
    std::erase_if(measures, [&](const auto& entry) { return entry.second.pass != pass; });
  if (paras.size() <= 4 * std::max<size_t>(used, 1024)) return;
  std::erase_if(paras, [&](const auto& entry) { return entry.second.pass != pass; });
  std::erase_if(memos, [&](const auto& memo) { return memo.first != pass; });
}

void LayoutCache::shed() {
  if (paras.size() < m_shed_at) return;
  size_t kept = 0;
  std::erase_if(paras, [&](const auto& entry) {
    kept += entry.second.kept ? 1 : 0;
    return !entry.second.kept && entry.second.layout.use_count() <= 1;
  });
  std::erase_if(measures, [](const auto& entry) { return !entry.second.kept; });
  shaped.clear();
  broken.clear();
  // The lookups point into the entries just dropped.
  looked_up.clear();
  m_shed_at = kept + std::max<size_t>(1024, 2 * (paras.size() - kept));
}

namespace {

// The text of the style sheet a layout saw last on this thread, kept with
// the sheet itself: a shared sheet is copied before it is changed, so while
// this holds it, the very same sheet is the same content.
struct StylesText {
  std::optional<Arc<doc::StyleSheet>> styles;
  std::string text;
};

const std::string& styles_text(const Arc<doc::StyleSheet>& styles) {
  thread_local StylesText last;
  if (!last.styles || !Arc<doc::StyleSheet>::ptr_eq(*last.styles, styles)) {
    last.text = json::to_compact(*styles);
    last.styles = styles;
  }
  return last.text;
}

}  // namespace

uint64_t fingerprint_of(const doc::Document& document, const LayoutOptions& options) {
  SipHasher13 h;
  std::string text = "[";
  text += styles_text(document.styles);
  text += ',';
  text += json::to_compact(document.numbering);
  text += ',';
  text += shortest(document.settings.default_tab);
  text += ',';
  text += json::to_compact(document.settings.footnote_format);
  text += ']';
  h.write(text);
  h.write_u8(0xFF);
  for (bool b : {options.show_hidden, options.hide_deleted, options.hide_deleted_body, options.proofing,
                 options.show_codes})
    h.write_u8(b ? 1 : 0);
  for (bool b : options.proof_options) h.write_u8(b ? 1 : 0);
  h.write_u64(proof::DICTIONARY_GENERATION.load());
  h.write_u8(document.settings.auto_hyphenation ? 1 : 0);
  h.write_u32(bits(document.settings.hyphenation_zone));
  h.write_u8(document.settings.hyphenate_caps ? 1 : 0);
  h.write_u32(document.settings.consecutive_hyphen_limit);
  h.write_u64(options.mode == ViewMode::Outline ? 1 : 0);
  if (options.mode == ViewMode::Outline) h.write_u8(options.outline && options.outline->hide_formatting ? 1 : 0);
  return h.finish();
}

uint32_t numbered_equation_rows(const doc::Paragraph& para) {
  uint64_t rows = 0;
  for (const doc::InlineObject& object : para.objects) {
    const auto* eq = std::get_if<doc::InlineObject::Equation>(&object.value);
    if (eq == nullptr) continue;
    const math::Placement placement = eq->display ? math::Placement::Display : math::Placement::Inline;
    rows += math::numbered_rows(eq->math, eq->linear, placement);
  }
  return math::advance_counter(0, rows);
}

namespace {

enum class PageField : uint8_t { None, Value, Count };

// What `field_name(instr)` would say about page fields, without building
// the name: PAGE and SECTION show page values, NUMPAGES and SECTIONPAGES
// page counts.
PageField page_field_of(std::string_view instr) {
  size_t i = 0;
  while (i < instr.size() && (instr[i] == ' ' || instr[i] == '\t')) ++i;
  size_t j = i;
  while (j < instr.size() && instr[j] != ' ' && instr[j] != '\t' && instr[j] != '\\') ++j;
  const std::string_view name = instr.substr(i, j - i);
  auto is = [&](std::string_view upper) {
    if (name.size() != upper.size()) return false;
    for (size_t k = 0; k < name.size(); ++k) {
      char c = name[k];
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
      if (c != upper[k]) return false;
    }
    return true;
  };
  if (is("PAGE") || is("SECTION")) return PageField::Value;
  if (is("NUMPAGES") || is("SECTIONPAGES")) return PageField::Count;
  return PageField::None;
}

}  // namespace

Key Ctx::key_of(const doc::Paragraph& para, float width, const table::CellText* cell,
                const std::vector<para::Exclusion>& exclusions,
                const std::optional<std::pair<std::string, doc::Level>>& label) {
  Key key;
  // Page fields: the first of them puts the page values into the key; a
  // watched total-pages field makes the pass check its page counts.
  bool has_note = false;
  bool page_field = false;
  for (const doc::InlineObject& object : para.objects) {
    std::string_view instr;
    if (const auto* f = object.as<doc::obj::Field>()) instr = f->instr;
    else if (const auto* s = object.as<doc::obj::FieldStart>()) instr = s->instr;
    else if (object.is<doc::obj::NoteRef>()) has_note = true;
    if (instr.empty()) continue;
    const PageField kind = page_field_of(instr);
    if (kind != PageField::None) page_field = true;
    if (watch_page_counts && kind == PageField::Count) uses_page_counts = true;
  }
  if (page_field) key.page_values = std::array<uint32_t, 4>{fields.page, fields.num_pages, fields.section_pages, fields.section};
  const uint32_t rows = numbered_equation_rows(para);
  if (rows != 0) {
    key.eq_start = equation_number;
    equation_number = equation_number > UINT32_MAX - rows ? UINT32_MAX : equation_number + rows;
  }
  if (label) key.label = cache->label_of(label_text(*label));
  key.grid = grid.key();
  key.stamp = para.rev;
  key.cell = cell != nullptr ? cell->key : 0;
  key.note_state = has_note ? note_digest : 0;
  key.wrap = exclusions.empty() ? 0 : hash_of(exclusions_text(exclusions));
  key.width = bits(width);
  key.flag = deleted_hidden ? 1 : 0;
  key.seal();
  return key;
}

para::ParaEnv Ctx::env_of(float width, const table::CellText* cell, const std::vector<para::Exclusion>& exclusions,
                          std::optional<std::pair<std::string, doc::Level>> label, uint32_t eq_start) const {
  para::ParaEnv env;
  env.label = std::move(label);
  env.grid = grid;
  env.doc = document;
  env.fields = fields;
  env.exclusions = exclusions;
  env.table_style = cell != nullptr ? &cell->layers : nullptr;
  env.table_style_key = cell != nullptr ? cell->key : 0;
  env.styles = &cache->styles;
  env.formats = &cache->formats;
  env.width = width;
  env.show_hidden = options->show_hidden;
  env.show_codes = options->show_codes;
  env.hide_deleted = deleted_hidden;
  if (options->proofing)
    env.proof = para::ProofOptions{options->proof_options[0] ? uint8_t{1} : uint8_t{0},
                                   {options->proof_options[1], options->proof_options[2], options->proof_options[3]}};
  // The key holds the first number the paragraph shows; equation layout
  // takes the count of numbers given before it and adds one per numbered
  // row before showing it, so the first equation of a document shows (1).
  env.math_value = eq_start > 0 ? eq_start - 1 : 0;
  return env;
}

para::ParaLayout Ctx::lay_out(const doc::Paragraph& para, float width, const table::CellText* cell,
                              const std::vector<para::Exclusion>& exclusions,
                              std::optional<std::pair<std::string, doc::Level>> label, uint32_t eq_start) {
  ++cache->misses;
  ++laid_out;
  return para::layout_para(para, env_of(width, cell, exclusions, std::move(label), eq_start));
}

std::shared_ptr<const para::ParaLayout> Ctx::para_labelled(const doc::Paragraph& para, float width,
                                                           const table::CellText* cell,
                                                           const std::vector<para::Exclusion>& exclusions,
                                                           std::optional<std::pair<std::string, doc::Level>> label) {
  Key key = key_of(para, width, cell, exclusions, label);
  if (auto it = cache->paras.find(key); it != cache->paras.end()) {
    ++cache->hits;
    if (it->second.pass != cache->pass && cache->keep_bytes == 0) it->second.kept = false;
    cache->use(it->second);
    cache->looked_up.push_back(&it->second);
    return it->second.layout;
  }
  const uint32_t eq_start = key.eq_start;
  std::shared_ptr<const para::ParaLayout> laid;
  if (auto it = cache->broken.find(key); it != cache->broken.end()) {
    // Broken ahead (`break_ahead`) from the shaping kept for it.
    ++cache->misses;
    ++laid_out;
    laid = std::move(it->second);
    cache->broken.erase(it);
  } else if (!cache->shaped.empty()) {
    // Shaped when its table column was measured: only the lines are new.
    Key unbroken = key;
    unbroken.width = 0;
    unbroken.seal();
    if (auto it = cache->shaped.find(unbroken); it != cache->shaped.end()) {
      ++cache->misses;
      ++laid_out;
      laid = std::make_shared<const para::ParaLayout>(
          para::break_shaped(std::move(*it->second), env_of(width, cell, exclusions, std::move(label), eq_start)));
      cache->shaped.erase(it);
    }
  }
  if (!laid)
    laid = std::make_shared<const para::ParaLayout>(lay_out(para, width, cell, exclusions, std::move(label), eq_start));
  CachedPara& entry = cache->paras[std::move(key)];
  entry.layout = laid;
  if (cache->keep_bytes > 0) {
    entry.kept = true;
    cache->keep_bytes -= std::min(cache->keep_bytes, approx_bytes(*laid));
  }
  cache->use(entry);
  cache->looked_up.push_back(&entry);
  return laid;
}

const doc::ResolvedPara& Ctx::resolve_para(const doc::ParaPropsRef& props) {
  if (cache == nullptr) {
    // Kept for the caller until the next call on this thread.
    thread_local doc::ResolvedPara uncached;
    uncached = document->styles->resolve_para_in(*props, nullptr);
    return uncached;
  }
  return cache->styles.para_ref(*document->styles, props, {});
}

std::pair<float, float> Ctx::para_measured(const doc::Paragraph& para, float width, const table::CellText* cell,
                                           std::optional<std::pair<std::string, doc::Level>> label,
                                           MeasureOf measure) {
  Key key = key_of(para, width, cell, {}, label);
  if (auto it = cache->measures.find(key); it != cache->measures.end()) {
    ++cache->hits;
    if (it->second.pass != cache->pass && cache->keep_bytes == 0) it->second.kept = false;
    it->second.pass = cache->pass;
    return {it->second.min, it->second.max};
  }
  const uint32_t eq_start = key.eq_start;
  std::pair<float, float> widths;
  if (para::shapes_without_width(para)) {
    // The shaping is kept for the layout in the column, which usually
    // follows: only the line breaking depends on the width.
    ++cache->misses;
    ++laid_out;
    Key unbroken = key;
    unbroken.width = 0;
    unbroken.seal();
    // Shaped ahead (`shape_ahead`), or now.
    auto it = cache->shaped.find(unbroken);
    if (it == cache->shaped.end())
      it = cache->shaped
               .emplace(std::move(unbroken), std::make_unique<para::Shaped>(para::shape_para(
                                                 para, env_of(width, cell, {}, label, eq_start))))
               .first;
    const para::Shaped& shaped = *it->second;
    // Breaking lines sets the widths of tabs and changes no other cluster
    // nor the paragraph format, all that `measure` reads: without tabs the
    // shaping measures as its lines would.
    const bool tabs = std::any_of(shaped.layout.clusters.begin(), shaped.layout.clusters.end(),
                                  [](const para::Cluster& c) { return c.kind == para::ClusterKind::Tab; });
    widths = tabs ? measure(para::break_shaped(shaped, env_of(width, cell, {}, std::move(label), eq_start)))
                  : measure(shaped.layout);
  } else {
    widths = measure(lay_out(para, width, cell, {}, std::move(label), eq_start));
  }
  const bool kept = cache->keep_bytes > 0;
  if (kept) cache->keep_bytes -= std::min(cache->keep_bytes, sizeof(Key) + sizeof(CachedMeasure));
  cache->measures[std::move(key)] = CachedMeasure{widths.first, widths.second, cache->pass, kept};
  return widths;
}

void Ctx::shape_ahead(const doc::Paragraph& para, float width, const table::CellText* cell,
                      const std::optional<std::pair<std::string, doc::Level>>& label) {
  if (!para::shapes_without_width(para)) return;
  const uint32_t equations = equation_number;
  Key key = key_of(para, width, cell, {}, label);
  equation_number = equations;
  if (cache->measures.contains(key)) return;
  const uint32_t eq_start = key.eq_start;
  key.width = 0;
  key.seal();
  if (cache->shaped.contains(key)) return;
  const para::ParaEnv env = env_of(width, cell, {}, label, eq_start);
  cache->shaped.emplace(std::move(key), std::make_unique<para::Shaped>(para::shape_para(para, env)));
}

void Ctx::break_ahead(const doc::Paragraph& para, float width, const table::CellText* cell) {
  if (cache->shaped.empty()) return;
  const uint32_t equations = equation_number;
  Key key = key_of(para, width, cell, {}, std::nullopt);
  equation_number = equations;
  if (cache->paras.contains(key) || cache->broken.contains(key)) return;
  Key unbroken = key;
  unbroken.width = 0;
  unbroken.seal();
  const auto it = cache->shaped.find(unbroken);
  if (it == cache->shaped.end()) return;
  // The shaping serves this one layout: broken in place, not copied.
  auto laid = std::make_shared<const para::ParaLayout>(
      para::break_shaped(std::move(*it->second), env_of(width, cell, {}, std::nullopt, key.eq_start)));
  cache->shaped.erase(it);
  cache->broken.emplace(std::move(key), std::move(laid));
}

}  // namespace brivel::layout::page
