#pragma once
// Resolved run formats shared between the paragraphs of a layout.
//
// A document has few distinct run formats but many runs, and every laid-out
// paragraph keeps the formats of its styles as long as the layout cache
// keeps the paragraph. Paragraph layout hands each format it resolves to a
// `FormatTable`, which gives back the one shared copy of an equal format;
// the same for each paragraph's own resolved format.

#include "layout/para/para_layout.h"

#include "doc/style/resolved.h"

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace brivel::layout::para {

class FormatTable {
 public:
  /// The shared format equal to `format` (its floats equal bit for bit),
  /// made from it when there is none yet.
  SharedChar intern(doc::ResolvedChar format);
  /// The shared paragraph format equal to `format` (its floats equal bit
  /// for bit), made from it when there is none yet.
  SharedPara intern_para(doc::ResolvedPara format);
  /// The shared style list equal to `styles` (the same faces and formats,
  /// floats equal bit for bit), made from it when there is none yet.
  SharedStyles intern_styles(std::vector<StyleRun> styles);
  /// Forgets every format.
  void clear();
  /// Forgets the formats no layout holds any more, once there are more than
  /// `MAX_KEPT` run formats, or as many paragraph formats or style lists: a
  /// long session would otherwise keep every format it ever laid out.
  void prune();
  /// The number of distinct run formats kept.
  size_t size() const { return m_size; }
  /// The number of distinct paragraph formats kept.
  size_t para_size() const { return m_paras_size; }
  /// The number of distinct style lists kept.
  size_t styles_size() const { return m_styles_size; }

  static constexpr size_t MAX_KEPT = 4096;

 private:
  std::unordered_map<uint64_t, std::vector<SharedChar>> m_by_hash;
  size_t m_size = 0;
  std::unordered_map<uint64_t, std::vector<std::shared_ptr<const doc::ResolvedPara>>> m_paras;
  size_t m_paras_size = 0;
  std::unordered_map<uint64_t, std::vector<std::shared_ptr<const std::vector<StyleRun>>>> m_styles;
  size_t m_styles_size = 0;
};

}  // namespace brivel::layout::para
