#pragma once
// ResolveCache: style resolution that remembers, for one style sheet, the
// layers beneath a run's or a paragraph's own formatting.
//
// How it works
// ------------
// Resolving a run lays the defaults, the extra layer, the paragraph style
// chain and the run's character style chain over each other before the
// run's own formatting; a paragraph likewise the defaults, the extra layer
// and its style chain before its own. Those lower layers depend only on the
// style ids and the extra layer, and a document has few combinations of
// them, so the cache keeps each combination folded once and lays only the
// run's or paragraph's own formatting over a copy. The results equal
// `StyleSheet::resolve_char_in` and `resolve_para_in` exactly.
//
// The sheet's fields are public and may change at any time, so the cache
// cannot tell on its own that what it folded went stale. Its owner clears
// it at a point where the sheet cannot have changed since: layout clears
// it at the start of every pass (the document does not change during a
// pass). Using a different sheet clears it too.
//
// The extra layer is named by a key the caller gives (equal keys must mean
// equal layers); no extra layer is a layer of its own, apart from every key.

#include "doc/props/char_props.h"
#include "doc/props/para_props.h"
#include "doc/props/props_ref.h"
#include "doc/style/resolved.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace brivel::doc {

struct StyleSheet;

/// An extra layer (a table style's formatting of a cell) and its key.
template <typename Props>
struct ExtraLayer {
  const Props* props = nullptr;
  uint64_t key = 0;
};

class ResolveCache {
 public:
  /// As `sheet.resolve_char_in(para_style, extra.props, run)`.
  ResolvedChar chr(const StyleSheet& sheet, std::optional<std::string_view> para_style,
                   ExtraLayer<CharProps> extra, const CharProps& run);
  /// A shared copy of a resolved run format, made by the caller's `ShareChar`.
  using SharedChar = std::shared_ptr<const ResolvedChar>;
  /// Makes the shared copy of `format` for the caller's `context`.
  using ShareChar = SharedChar (*)(void* context, ResolvedChar format);
  /// As `share(context, chr(sheet, para_style, extra, run))`. For a run that
  /// formats nothing itself the copy made for `context` is kept with the
  /// layers and given again without resolving or sharing anew: most runs
  /// are such.
  SharedChar chr_shared(const StyleSheet& sheet, std::optional<std::string_view> para_style,
                        ExtraLayer<CharProps> extra, const CharProps& run, ShareChar share, void* context);
  /// As `sheet.resolve_para_in(para, extra.props)`.
  ResolvedPara para(const StyleSheet& sheet, const ParaProps& para, ExtraLayer<ParaProps> extra);
  /// The same for a paragraph's shared formatting record: the result for a
  /// record met lately is given again (the record is held, so it cannot
  /// change or give its address to another).
  ResolvedPara para(const StyleSheet& sheet, const ParaPropsRef& para, ExtraLayer<ParaProps> extra);
  /// The same by reference, valid until the cache is next asked or cleared.
  const ResolvedPara& para_ref(const StyleSheet& sheet, const ParaPropsRef& para, ExtraLayer<ParaProps> extra);
  /// Forgets everything folded.
  void clear();
  /// The folded combinations kept.
  size_t size() const { return m_chars.size() + m_paras.size(); }

 private:
  // Makes the cache serve `sheet`, forgetting another sheet's layers.
  void serve(const StyleSheet& sheet);

  // The folded lower layers, and the result for a run or paragraph that
  // formats nothing itself (most do), made when first asked for.
  struct Chars {
    CharProps lower;
    std::optional<ResolvedChar> bare;
    // The shared copy of `bare` made for the context `shared_for`.
    SharedChar bare_shared;
    const void* shared_for = nullptr;
  };
  // Also the last records resolved with the layers that format something
  // themselves, newest last: a document shares few records among many
  // paragraphs.
  struct OwnPara {
    ParaPropsRef props;
    ResolvedPara resolved;
  };
  static constexpr size_t OWN_PARAS_KEPT = 4;
  struct Paras {
    ParaProps lower;
    std::optional<ResolvedPara> bare;
    std::vector<OwnPara> own;
  };

  // What names the lower layers of the last run or paragraph resolved, and
  // its entry: a paragraph's runs and the paragraphs after it mostly ask
  // for the same layers again, found so without building and hashing a key.
  struct Last {
    std::string style;
    std::string run_style;
    bool has_style = false;
    bool has_run_style = false;
    bool has_extra = false;
    uint64_t extra_key = 0;
  };
  // `run_style`: none for a paragraph and a run without a style.
  static bool same_last(const Last& last, std::string_view style, bool has_style, const std::string* run_style,
                        const void* extra, uint64_t extra_key);
  static void set_last(Last& last, std::string_view style, bool has_style, const std::string* run_style,
                       const void* extra, uint64_t extra_key);

  Chars& char_layers(const StyleSheet& sheet, std::optional<std::string_view> para_style, ExtraLayer<CharProps> extra,
                     const CharProps& run);
  // Whether `run` formats nothing itself.
  static bool bare_run(const CharProps& run);
  Paras& para_layers(const StyleSheet& sheet, const ParaProps& para, ExtraLayer<ParaProps> extra);
  ResolvedPara para_over(const StyleSheet& sheet, Paras& entry, const ParaProps& para);

  const StyleSheet* m_sheet = nullptr;
  std::unordered_map<std::string, Chars> m_chars;
  std::unordered_map<std::string, Paras> m_paras;
  Last m_last_chr;
  Chars* m_last_chars = nullptr;
  // Two for paragraphs: layout asks for a cell paragraph's layers with
  // the table's extra layer and without it, in turn.
  std::array<Last, 2> m_last_para;
  std::array<Paras*, 2> m_last_paras{};
  size_t m_next_para = 0;
  // A paragraph's formatting with only its style set, to tell such a
  // paragraph by comparison.
  ParaProps m_probe;
  std::string m_key;
};

}  // namespace brivel::doc
