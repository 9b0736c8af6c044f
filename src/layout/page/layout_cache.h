#pragma once
// Laid-out paragraphs kept across layouts, and the layout context through
// which page layout obtains every paragraph layout.
//
// How this works. A paragraph's layout depends on its content (represented
// by its edit stamp, renewed by every edit) and on a handful of environment
// values: the list label, the document grid, the width, the table-cell text,
// the exclusions it avoids, the note numbers it shows, the page values of
// page fields and the first equation number it shows. `Ctx::para_labelled`
// folds exactly those into a `Key`; an unchanged paragraph in an unchanged
// environment costs one hash lookup. Everything that changes every
// paragraph's layout at once (styles, numbering, display switches,
// hyphenation settings, the user dictionary) is folded into the cache's
// fingerprint instead, which drops all paragraphs when it changes.

#include "layout/fields/field_ctx.h"
#include "layout/fields/fields.h"
#include "layout/outline/outline.h"
#include "layout/page/textbox.h"
#include "layout/para/format_table.h"
#include "layout/para/layout_para.h"
#include "layout/para/para_layout.h"

#include "base/arc.h"

#include "doc/document/box_budget.h"
#include "doc/fwd.h"
#include "doc/object/wrap.h"
#include "doc/style/list_labels.h"
#include "doc/style/resolve_cache.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace brivel::layout::table {
struct CellText;
}  // namespace brivel::layout::table

namespace brivel::layout::page {

/// How the document is viewed: pages, or one endless page.
enum class ViewMode : uint8_t { Print = 0, Web = 1, Draft = 2, Outline = 3 };

/// The options of one layout.
struct LayoutOptions {
  std::optional<outline::OutlineView> outline;
  /// The page width of the web, draft and outline views (the window width).
  float width = 0;
  ViewMode mode = ViewMode::Print;
  /// markGrammar, ignoreUppercase, ignoreNumbers, ignoreInternet.
  std::array<bool, 4> proof_options{};
  bool show_hidden = false;
  bool hide_deleted = false;
  bool hide_deleted_body = false;
  bool proofing = false;
  bool balloons = false;
  bool show_codes = false;
  friend bool operator==(const LayoutOptions&, const LayoutOptions&) = default;
};

/// SipHash-1-3 (zero keys) of the text followed by one 0xFF byte.
uint64_t hash_of(std::string_view text);

/// The inputs that decide a paragraph's layout; floats by their bits. The
/// list label is kept by its number in the cache (`LayoutCache::label_of`),
/// so that the key stays small: many are kept.
struct Key {
  uint64_t stamp = 0;
  uint64_t cell = 0;
  uint64_t note_state = 0;
  uint64_t wrap = 0;
  para::Grid::Key grid;
  std::optional<std::array<uint32_t, 4>> page_values;
  uint32_t width = 0;
  uint32_t eq_start = 0;
  /// The label's number; 0: none.
  uint32_t label = 0;
  uint8_t flag = 0;
  /// The hash of the fields above once `seal` has run, so that the several
  /// lookups made with one key hash it once; 0: not worked out (KeyHash
  /// works it out then). Not part of the key's value; it fills padding.
  uint32_t sealed = 0;

  /// Works out `sealed`; again after any field changes.
  void seal();
  /// Every field but `sealed`, which follows from them.
  friend bool operator==(const Key& a, const Key& b) {
    return a.stamp == b.stamp && a.cell == b.cell && a.note_state == b.note_state && a.wrap == b.wrap &&
           a.grid == b.grid && a.page_values == b.page_values && a.width == b.width && a.eq_start == b.eq_start &&
           a.label == b.label && a.flag == b.flag;
  }
};

struct KeyHash {
  size_t operator()(const Key& key) const { return key.sealed != 0 ? key.sealed : of_fields(key); }
  /// The hash of a key's fields, never 0.
  static uint32_t of_fields(const Key& key);
};

/// A picture's traced wrap outline, by media name and the crop fractions'
/// bit patterns.
using OutlineKey = std::tuple<std::string, std::array<uint32_t, 4>>;
/// The outline traced from `source` (held, so that its identity cannot be
/// taken over by other bytes while the entry lives); absent: none.
struct OutlineEntry {
  std::shared_ptr<const std::vector<uint8_t>> source;
  std::optional<std::shared_ptr<const std::vector<doc::wrap::UnitPoint>>> outline;
};
/// Traced outlines kept, at most.
inline constexpr size_t MAX_OUTLINES = 256;
struct OutlineKeyHash {
  size_t operator()(const OutlineKey& key) const;
};

/// A cached paragraph layout and the pass that last used it.
struct CachedPara {
  std::shared_ptr<const para::ParaLayout> layout;
  /// The number of the last pass that looked the key up (0: none).
  uint64_t pass = 0;
  /// Kept by `shed` for a later pass, until a pass after the one that made
  /// it looks it up.
  bool kept = false;
};

/// The content widths of a paragraph measured for a table column: the
/// widths alone are kept, not the layout they came from.
struct CachedMeasure {
  float min = 0;
  float max = 0;
  /// The number of the last pass that looked the key up.
  uint64_t pass = 0;
  /// Kept by `shed` as a paragraph layout is (see CachedPara).
  bool kept = false;
};

struct PassMemo;
struct ObjectBlocks;

class LayoutCache {
 public:
  std::unordered_map<Key, CachedPara, KeyHash> paras;
  /// Paragraphs measured for table columns, by the same keys.
  std::unordered_map<Key, CachedMeasure, KeyHash> measures;
  /// Paragraphs shaped to be measured for a table column, by their keys
  /// with the width 0: laying such a paragraph out in its column breaks
  /// this shaping into lines instead of shaping the text again. Each is
  /// taken (broken in place) when used, the rest dropped when the table is
  /// laid out.
  std::unordered_map<Key, std::unique_ptr<para::Shaped>, KeyHash> shaped;
  /// Such shapings broken into lines ahead of the layout that asks for them
  /// (`Ctx::break_ahead`), by the keys it will ask with; dropped as `shaped`.
  std::unordered_map<Key, std::shared_ptr<const para::ParaLayout>, KeyHash> broken;
  std::unordered_map<OutlineKey, OutlineEntry, OutlineKeyHash> outlines;
  /// Pictures traced (outline misses), for the tests of the outline cache.
  uint64_t traced = 0;
  /// The number of the current pass; an entry whose `pass` equals it was
  /// used by the pass. Counting passes instead of keeping a set of the
  /// used keys saves hashing and copying every key a second time.
  uint64_t pass = 0;
  /// The number of distinct keys the current pass used.
  size_t used = 0;
  /// Every lookup of the current pass in order (entries stay put in the map
  /// until they are removed), so that a later pass taking over pages can
  /// count their paragraphs as used.
  std::vector<CachedPara*> looked_up;
  /// What recent passes remember of themselves (see pass_memo.h), most
  /// recent first, each with the number of the pass that made it.
  std::vector<std::pair<uint64_t, std::shared_ptr<PassMemo>>> memos;
  /// The body blocks that may hold objects, found by the last pass (see
  /// notes.h `object_blocks`).
  std::shared_ptr<const ObjectBlocks> object_blocks;
  uint64_t hits = 0;
  uint64_t misses = 0;
  /// The fingerprint of the inputs every cached paragraph was laid out
  /// with; 0 in a new cache.
  uint64_t fingerprint = 0;
  /// Style layers folded during the current pass; emptied when a pass
  /// begins, since the style sheet may have changed between passes.
  doc::ResolveCache styles;
  /// The list labels of the keys (text and level, see `label_of`), by
  /// text; emptied with the paragraphs and measures, whose keys they number.
  std::unordered_map<std::string, uint32_t> labels;
  /// Table cells' text layers by their exact text (see `cell_key`);
  /// emptied with the paragraphs and measures, whose keys they number.
  std::unordered_map<std::string, uint32_t> cell_keys;
  /// Run formats shared by the paragraphs laid out through this cache; kept
  /// across passes, so a paragraph laid out again shares them too.
  para::FormatTable formats;
  /// Bytes of new paragraph layouts and measures, about, still to be kept
  /// for a later pass (see `shed`): one made while this is above 0 is, and
  /// its size counts down.
  size_t keep_bytes = 0;

  /// Empties the paragraphs, outlines, pass memos and folded styles; the
  /// counters stay.
  void clear();
  /// The number of a list label's text in keys (from 1), given when first
  /// asked for.
  uint32_t label_of(std::string text);
  /// The number of a table cell's text layers in keys (from 1), given when
  /// first asked for: equal numbers are equal layers, read exactly (floats
  /// by their bits, not as equal values).
  uint32_t cell_key(const doc::TableStyleProps& layers);
  /// The text layers of the region combination `bits` (table/regions.h) of
  /// the table style `id` of `sheet`, kept for the current pass; none yet.
  const table::CellText* cell_text(const Arc<doc::StyleSheet>& sheet, std::string_view id, uint8_t bits) const;
  /// Keeps `made`, the layers of the combination `bits` of the style `id`
  /// of `sheet`, numbered (`cell_key`), for the rest of the pass.
  const table::CellText& keep_cell_text(const Arc<doc::StyleSheet>& sheet, std::string_view id, uint8_t bits,
                                        table::CellText made);
  /// At the start of a pass: drops every paragraph when the fingerprint
  /// changed or more than `MAX_LABELS` labels have been numbered, then
  /// forgets which keys were used and the folded styles.
  void begin_pass(uint64_t new_fingerprint);
  /// Counts `entry` as used by the current pass.
  void use(CachedPara& entry) {
    if (entry.pass == pass) return;
    entry.pass = pass;
    ++used;
  }
  /// At the end of a pass: above 4 × max(used, 1024) paragraphs, drops
  /// those the pass did not use (and the memos of earlier passes, which may
  /// name them).
  void trim();
  /// For a layout that hands its pages out as it goes: once the paragraphs
  /// kept have doubled since the last time (and are at least 1024), drops
  /// those that no page still being built shows and every measure, but
  /// for those kept for a later pass. Nothing that a pass remembers for the
  /// next may be in use.
  void shed();

  /// Labels numbered before a pass starts afresh (a long session would
  /// otherwise keep every label it ever laid out).
  static constexpr size_t MAX_LABELS = size_t{1} << 16;

 private:
  size_t m_shed_at = 1024;
  /// The cell text layers of the current pass by style id and region
  /// combination (see `cell_text`), for the sheet held here: while it is
  /// held, a change to the document's sheet copies it, so the same sheet is
  /// the same content.
  std::optional<Arc<doc::StyleSheet>> m_cell_sheet;
  std::unordered_map<std::string, std::shared_ptr<const table::CellText>> m_cell_texts;
};

/// The fingerprint of everything that changes all paragraphs' layout.
uint64_t fingerprint_of(const doc::Document& document, const LayoutOptions& options);

/// The number of numbered equation rows of a paragraph (display equations
/// made of one equation array, one per row that carries a number).
/// FIXME: equation numbering is not wired in yet; no row counts.
uint32_t numbered_equation_rows(const doc::Paragraph& para);

/// Field names are the fields module's ("PAGE" of " page \* Arabic ").
using fields::field_name;

/// The layout context of one pass: the document, the options, the cache and
/// the per-page values fields read.
struct Ctx {
  const doc::Document* document = nullptr;
  const LayoutOptions* options = nullptr;
  LayoutCache* cache = nullptr;
  fields::FieldCtx fields;
  para::Grid grid;
  uint64_t note_digest = 0;
  bool deleted_hidden = false;
  /// On while body content is laid out.
  bool watch_page_counts = true;
  /// A total-pages field was laid out while watched.
  bool uses_page_counts = false;
  /// The next equation number.
  uint32_t equation_number = 1;
  /// Paragraph layouts made (cache misses) during the pass.
  uint64_t laid_out = 0;
  /// Rounds of the loops that fill pages (paragraph pieces, table rows,
  /// endnotes): each places something or moves on to an empty column.
  uint64_t steps = 0;
  /// The running list counters of the pass.
  doc::Counters counters;
  /// The document's nums by id, made when the first list label is asked
  /// for (shared by copies of the context).
  std::shared_ptr<const doc::NumIndex> num_index;
  /// Laid-out line numbers by number, for the whole pass.
  std::map<uint32_t, std::shared_ptr<const para::ParaLayout>> line_numbers;
  /// The chains of linked text boxes and the shares of those placed.
  textbox::Chains chains;
  /// The text boxes being laid out, against boxes showing themselves.
  doc::BoxBudget box_budget;

  /// The layout of `para` in `width`, from the cache or laid out afresh.
  /// `cell` is the text layers of the table cell holding the paragraph
  /// (none outside tables and in tables without a style), `exclusions`
  /// what it must avoid, `label` its list label.
  std::shared_ptr<const para::ParaLayout> para_labelled(const doc::Paragraph& para, float width,
                                                        const table::CellText* cell = nullptr,
                                                        const std::vector<para::Exclusion>& exclusions = {},
                                                        std::optional<std::pair<std::string, doc::Level>> label = {});

  /// A paragraph's formatting resolved through its styles, without an
  /// extra layer; the folded styles are kept in the cache, when there is one.
  /// Valid until the next call: most callers read one field of it.
  const doc::ResolvedPara& resolve_para(const doc::ParaPropsRef& props);

  /// What `measure` makes of the layout of `para` in `width` (as
  /// `para_labelled` lays it out, without exclusions): from the cache, or
  /// measured afresh, and then only the two widths are kept. `measure`
  /// reads the clusters and the paragraph format alone, not the lines: it
  /// may be given the paragraph shaped but not broken into lines, where
  /// breaking would change none of its clusters.
  using MeasureOf = std::pair<float, float> (*)(const para::ParaLayout&);
  /// Shapes `para` for a later `para_measured` with the same arguments,
  /// when that will shape it (it is not measured yet and its shaping takes
  /// nothing from the width); the running values stay as they were. Shaping
  /// a table's cells one after another, and then measuring them, keeps each
  /// kind of work's code in the processor's cache.
  void shape_ahead(const doc::Paragraph& para, float width, const table::CellText* cell,
                   const std::optional<std::pair<std::string, doc::Level>>& label);
  /// Breaks the shaping kept for `para` (see `LayoutCache::shaped`, which
  /// gives it up) into lines of `width`, for a later
  /// `para_labelled(para, width, cell)`
  /// without exclusions or label, when that will break it; the running
  /// values stay as they were. For the same reason as `shape_ahead`.
  void break_ahead(const doc::Paragraph& para, float width, const table::CellText* cell);
  std::pair<float, float> para_measured(const doc::Paragraph& para, float width, const table::CellText* cell,
                                        std::optional<std::pair<std::string, doc::Level>> label, MeasureOf measure);

 private:
  /// The cache key of a paragraph in this context; moves the equation
  /// counter on by the paragraph's numbered rows and notes a watched
  /// total-pages field.
  Key key_of(const doc::Paragraph& para, float width, const table::CellText* cell,
             const std::vector<para::Exclusion>& exclusions,
             const std::optional<std::pair<std::string, doc::Level>>& label);
  /// The environment of a paragraph laid out in this context.
  para::ParaEnv env_of(float width, const table::CellText* cell, const std::vector<para::Exclusion>& exclusions,
                       std::optional<std::pair<std::string, doc::Level>> label, uint32_t eq_start) const;
  /// Lays the paragraph out afresh, counting a miss.
  para::ParaLayout lay_out(const doc::Paragraph& para, float width, const table::CellText* cell,
                           const std::vector<para::Exclusion>& exclusions,
                           std::optional<std::pair<std::string, doc::Level>> label, uint32_t eq_start);
};

}  // namespace brivel::layout::page
