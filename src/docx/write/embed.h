#pragma once
// EmbedWriter: the parts a package carries that the writer does not make
// from the model: copies of parts kept from a file that was read (charts,
// diagrams, OLE data, previews, custom XML), and new chart and diagram
// parts. It owns the naming of all of them for one package write, so no
// two collide (names compare ignoring ASCII case) and none takes a name
// the writer fixes itself or a reserved one.
//
// A kept object (its markup and relationships, doc::Embedded) is written
// back by `Writer::embedded_xml` (docx/write/story.h): its part tree is
// copied under fresh names, its relationships are added to the story part
// and the ids inside its markup rewritten. A part tree that an earlier
// object already emitted is copied again for the next object while the copy
// budget lasts, so every object keeps its own data; past the budget objects
// share one copy. Pictures have no data to keep apart: a picture used by
// several objects is one part, and one that the picture store holds too is
// written as the store's picture, under its name (so names stay the same
// from save to save). Total markup is bounded by a second budget.
//
// Kept part names come from the file that was read and become ZIP entries
// here: a name that breaks the part-name rules is never used; its copy is
// named "word/embeddings/part.xml" (with a counter) instead, and the save
// says so.

#include "docx/package/manifest.h"
#include "docx/write/rels.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace brivel::doc {
class Document;
struct Float;
}  // namespace brivel::doc

namespace brivel::docx {
class El;
}

namespace brivel::docx::write {

/// One part to emit beside the ones the writer makes itself.
struct ExtraPart {
  std::string name;
  std::vector<uint8_t> bytes;
  std::string content_type;
  PartRels rels;
};

class EmbedWriter {
 public:
  /// Bytes of part trees that may be copied a second time, per package.
  static constexpr uint64_t COPY_BUDGET = 256ull << 20;
  /// Bytes of kept markup that may be written, per package.
  static constexpr uint64_t MARKUP_BUDGET = 128ull << 20;
  /// Parts one tree cost counts at most.
  static constexpr size_t MAX_TREE_PARTS = 4'096;
  /// Lines of the custom XML record read.
  static constexpr size_t MAX_CUSTOM_XML_LINES = 2'048;
  /// The name a copy takes instead of a reserved or unusable one.
  static constexpr std::string_view FALLBACK_NAME = "word/embeddings/part.xml";

  using Renames = std::unordered_map<std::string, std::string>;

  explicit EmbedWriter(const doc::Document& doc);

  /// Extra parts in the order added.
  std::vector<ExtraPart> parts;
  uint64_t copy_budget = COPY_BUDGET;
  uint64_t markup_budget = MARKUP_BUDGET;
  /// Kept part name to its emitted name, shared by all objects.
  Renames renames;
  /// What naming had to mend, for the save's report.
  std::vector<std::string> warnings;

  /// Takes "word/media/" + each file name.
  void reserve_media(std::span<const std::string> file_names);
  /// The picture store and its file names, for kept pictures that hold the
  /// same bytes as a picture of the store.
  void share_media(const std::map<std::string, std::shared_ptr<const std::vector<uint8_t>>, std::less<>>& media,
                   const std::map<std::string, std::string, std::less<>>& files);
  /// Media names of the store whose part a kept object's relationship
  /// points at: the package must hold them.
  std::vector<std::string> media_shared;
  /// Whether a kept part is a picture: no relationships of its own, and an
  /// image type or a place in a media folder.
  bool picture_leaf(std::string_view name) const;
  /// prefix + n + suffix for the first free n from 1.
  std::string fresh(std::string_view prefix, std::string_view suffix);
  /// One name per prefix, all with the first n free for every prefix.
  std::vector<std::string> fresh_set(std::span<const std::string_view> prefixes, std::string_view suffix);
  /// Whether a lower-cased name may never be taken by a copy.
  static bool reserved(std::string_view lower);
  /// The name a copy of the kept part `name` is emitted under.
  std::string alloc(std::string_view name);
  /// Whether a kept part is described, its bytes are there and, for an XML
  /// part, are well-formed (one that is not is said once in `warnings`).
  bool available(std::string_view name);
  /// 4096 plus the size of each distinct part reachable from the roots.
  uint64_t tree_cost(std::span<const std::string> roots) const;
  /// Copies the tree of a kept part into `parts` under fresh names (those
  /// in `renames` are reused); the indices of appended entries go to
  /// `indices`. The root's new name; none when it is not available.
  std::optional<std::string> copy_tree(std::string_view name, Renames& renames, std::vector<size_t>& indices);
  /// The kept custom XML parts of a scope ("D": the main part, "P": the
  /// package), copied, with their relationships added to `rels`.
  void custom_xml_rels(std::string_view scope, PartRels& rels);
  /// The kept document-level parts (font table, web settings, glossary,
  /// comment authors), copied, with their relationships added to the main
  /// part's `rels`; the parts the read could not keep become warnings.
  void document_parts(PartRels& rels);

  const EmbeddedManifest& manifest() const { return m_manifest; }
  /// Whether the kept part `name` holds exactly `bytes`.
  bool holds_bytes(std::string_view name, const std::shared_ptr<const std::vector<uint8_t>>& bytes) const;

 private:
  bool take(const std::string& lower);

  const std::map<std::string, std::shared_ptr<const std::vector<uint8_t>>, std::less<>>& m_store;
  EmbeddedManifest m_manifest;
  std::unordered_set<std::string> m_used;
  std::unordered_map<std::string, uint32_t> m_counters;
  // Kept XML parts tested so far: whether each is well-formed.
  std::unordered_map<std::string, bool> m_well_formed;
  struct StorePicture {
    std::shared_ptr<const std::vector<uint8_t>> bytes;
    std::string media_name;
    std::string file;
  };
  // The store's pictures by size.
  std::unordered_multimap<size_t, StorePicture> m_store_pictures;
  // The store's file name for a kept picture of the same bytes, noting its
  // media name in `media_shared`.
  std::optional<std::string> store_twin(std::string_view name);
};

namespace embed {

/// A kept record's text: UTF-8 with ill-formed sequences replaced by U+FFFD.
std::string record_text(const std::shared_ptr<const std::vector<uint8_t>>& bytes);
/// Appends the relationship ids used in the element and below, each once.
void rel_attr_values(const El& el, std::vector<std::string>& ids, uint32_t depth);
/// Rewrites every relationship id that is a key of `ids`.
void set_rel_ids(El& el, const std::unordered_map<std::string, std::string>& ids, uint32_t depth);
/// A diagram data part with its `relId="..."` values mapped through `ids`.
std::vector<uint8_t> patch_rel_ids(std::span<const uint8_t> bytes,
                                   const std::unordered_map<std::string, std::string>& ids);

/// Sets "cx" and "cy" where the element has them (EMU, 0 to 14400 pt).
void set_size_attrs(El& el, float width, float height);
/// A VML style rebuilt for a new size, position, rotation and flips.
std::string vml_style_with(std::string_view style, float width, float height, const doc::Float& fl);
/// A number for a VML style: two decimals at most, no trailing zeros.
std::string pt(float value);
/// Writes the crop into every "pic:blipFill" below `el` (none: no source
/// rectangle).
void set_crop(El& el, const std::array<float, 4>& crop, uint32_t depth);
/// Kept markup (`text`, whose root name has `root_name_size` bytes) with
/// the extension namespaces it uses declared on its root.
std::string declare_kept_ns(std::string text, size_t root_name_size);
/// Replaces an attribute's value, or appends it when the value is not empty.
void set_attr(El& el, std::string_view name, std::string_view value);

/// What pointing a kept picture at other bytes took out of its markup.
struct Repointed {
  /// The picture's SVG form, which readers would show in place of the bytes.
  bool svg = false;
  /// Other extensions of the picture reference (the layers of artistic
  /// effects), made from the old bytes.
  bool layers = false;
  /// The link to the picture's source file, which readers may load again.
  bool link = false;
};
/// Points every picture reference (the "a:blip" of a blip fill) below `el`
/// at the relationship `rel_id`, taking out what belongs to the old bytes;
/// the rest of the markup (click links, outline, effects, recolouring)
/// stays.
Repointed repoint_picture(El& el, std::string_view rel_id, uint32_t depth);

}  // namespace embed

}  // namespace brivel::docx::write
