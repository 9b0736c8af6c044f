#pragma once
// Storing many pictures at once (a reader, a paste): the names that image
// objects use are collected once for the whole batch instead of on every
// picture, so adding n pictures to a large document walks it once.

#include "doc/fwd.h"

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace brivel::doc {

class MediaBatch {
 public:
  /// The names that the document's image objects use are looked up once,
  /// when the batch first forms a new name.
  explicit MediaBatch(Document& doc);

  /// Stores the bytes as Document::add_media does and returns the same
  /// name, provided that the objects added to the document meanwhile name
  /// only pictures of its store.
  std::string add(std::vector<uint8_t> bytes, std::string_view ext);

 private:
  const std::set<std::string, std::less<>>& used();

  Document& m_doc;
  bool m_collected = false;
  std::set<std::string, std::less<>> m_used;
};

}  // namespace brivel::doc
