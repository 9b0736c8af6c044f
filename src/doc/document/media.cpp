// The picture store: pictures by name, each stored once.
#include "doc/document/media.h"

#include "doc/document/document.h"
#include "doc/document/lookup.h"

#include <fmt/core.h>

#include <set>
#include <string>

namespace brivel::doc {
namespace {

// The picture names that image objects use, members of groups at any depth
// included. A document read from its JSON file names pictures that its store
// does not hold, so these names count as taken too.
void used_names(const BlockList& blocks, std::set<std::string, std::less<>>& out) {
  std::vector<const InlineObject*> pending;
  for (const Arc<Block>& block : blocks) {
    edit::each_para(*block, 0, [&](const Paragraph& p) {
      for (const InlineObject& o : p.objects) pending.push_back(&o);
    });
  }
  while (!pending.empty()) {
    const InlineObject* o = pending.back();
    pending.pop_back();
    if (const auto* image = o->as<InlineObject::Image>()) {
      out.insert(image->media);
    } else if (const auto* group = o->as<InlineObject::Group>()) {
      for (const GroupChild& child : group->children) pending.push_back(child.obj.get());
    }
  }
}

}  // namespace

MediaBatch::MediaBatch(Document& doc) : m_doc(doc) {}

// Looked up when the first new name is formed: a batch whose pictures are
// all stored already never walks the document.
const std::set<std::string, std::less<>>& MediaBatch::used() {
  if (m_collected) return m_used;
  m_collected = true;
  used_names(m_doc.body, m_used);
  for (const auto& [id, part] : m_doc.parts) used_names(part.blocks, m_used);
  for (const NoteSeparators* seps : {&m_doc.footnote_separators, &m_doc.endnote_separators}) {
    for (const auto* list : {&seps->separator, &seps->continuation_separator, &seps->continuation_notice}) {
      if (*list) used_names(**list, m_used);
    }
  }
  return m_used;
}

std::string MediaBatch::add(std::vector<uint8_t> bytes, std::string_view ext) {
  auto& media = m_doc.media;
  for (const auto& [name, stored] : media) {
    if (stored->size() == bytes.size() && *stored == bytes) return name;
  }
  const auto& taken = used();
  uint64_t n = media.size() + 1;
  std::string name = fmt::format("image{}.{}", n, ext);
  while (media.contains(name) || taken.contains(name)) name = fmt::format("image{}.{}", ++n, ext);
  media.emplace(name, std::make_shared<const std::vector<uint8_t>>(std::move(bytes)));
  return name;
}

std::string Document::add_media(std::vector<uint8_t> bytes, std::string_view ext) {
  return MediaBatch(*this).add(std::move(bytes), ext);
}

}  // namespace brivel::doc
