#include "doc/document/document.h"

#include "base/ascii.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace brivel::doc {

namespace {

bool needs_trailing_paragraph(const BlockList& blocks) { return blocks.empty() || blocks.back()->is_table(); }

// One empty paragraph block, made when first asked for.
class SharedEmptyParagraph {
 public:
  const Arc<Block>& get() {
    if (!m_block) m_block = para_block(Paragraph());
    return *m_block;
  }

 private:
  std::optional<Arc<Block>> m_block;
};

// The note properties a section carries for footnotes or endnotes.
NoteProps section_notes(const SectionProps& section, bool endnotes) {
  return endnotes ? section.endnote_pr : section.footnote_pr;
}

constexpr uint32_t MAX_NOTE_START = 32767;

}  // namespace

Document::Document() { body.push_back(para_block(Paragraph())); }
Document::Document(const Document&) = default;
Document::Document(Document&&) noexcept = default;
Document& Document::operator=(const Document&) = default;
Document& Document::operator=(Document&&) noexcept = default;
Document::~Document() = default;
bool operator==(const Document&, const Document&) = default;

const BlockList* Document::story(StoryRef ref) const {
  if (ref.is_body()) return &body;
  auto it = parts.find(ref.id);
  return it == parts.end() ? nullptr : &it->second.blocks;
}

BlockList* Document::story_mut(StoryRef ref) {
  if (ref.is_body()) return &body;
  if (!parts.contains(ref.id)) return nullptr;
  return &parts.mut().at(ref.id).blocks;
}

std::vector<StoryRef> Document::story_refs() const {
  std::vector<StoryRef> out;
  out.reserve(parts.size() + 1);
  out.push_back(StoryRef::body());
  for (const auto& [id, part] : parts) out.push_back(StoryRef::part(id));
  return out;
}

std::expected<uint32_t, DocError> Document::add_part(PartKind kind, BlockList blocks) {
  uint32_t id = 1;
  if (!parts.empty()) {
    uint32_t highest = parts.rbegin()->first;
    // Wrapping to 0 would replace or collide with a stored part.
    if (highest == UINT32_MAX) return std::unexpected(DocError::other("no part id is left"));
    id = highest + 1;
  }
  if (blocks.empty()) blocks.push_back(para_block(Paragraph()));
  parts.emplace(id, Part{kind, std::move(blocks), TextBody{}});
  return id;
}

// The body's block list counts the section breaks of its checked chunks,
// so these step over whole chunks without a break instead of reading every
// block.
std::vector<std::pair<size_t, const SectionProps*>> Document::sections() const {
  std::vector<std::pair<size_t, const SectionProps*>> out;
  for (size_t k = body.next_section_break(0); k < body.size(); k = body.next_section_break(k + 1)) {
    out.emplace_back(k, &*body[k]->para()->section);
  }
  out.emplace_back(body.empty() ? 0 : body.size() - 1, &last_section);
  return out;
}

size_t Document::section_index_of(size_t block) const {
  // Past the last block the answer is the first section, as it always was.
  if (block >= std::max<size_t>(body.size(), 1)) return 0;
  return body.section_breaks_before(block);
}

const SectionProps& Document::section_at(size_t block) const {
  const size_t end = body.next_section_break(block);
  if (end < body.size()) return *body[end]->para()->section;
  return last_section;
}

SectionProps& Document::section_mut(size_t block) {
  const size_t end = body.next_section_break(block);
  if (end < body.size()) return *body[end].make_mut().para()->section;
  return last_section;
}

NoteOptions Document::note_options(const SectionProps& section, bool endnotes) const {
  const NoteProps own = section_notes(section, endnotes);
  const NoteProps& doc = endnotes ? settings.endnote_pr : settings.footnote_pr;
  NoteOptions out;
  std::optional<NotePos> pos = own.pos ? own.pos : doc.pos;
  if (endnotes) {
    out.pos = pos && (*pos == NotePos::SectEnd || *pos == NotePos::DocEnd) ? *pos : NotePos::DocEnd;
  } else {
    out.pos = pos && (*pos == NotePos::PageBottom || *pos == NotePos::BeneathText) ? *pos : NotePos::PageBottom;
  }
  out.num_fmt = own.num_fmt ? *own.num_fmt : (endnotes ? settings.endnote_format : settings.footnote_format);
  uint32_t start = own.num_start ? *own.num_start : doc.num_start ? *doc.num_start : 1;
  out.num_start = start == 0 ? 1 : std::min(start, MAX_NOTE_START);
  out.num_restart = own.num_restart ? *own.num_restart : doc.num_restart ? *doc.num_restart : NoteRestart::Continuous;
  return out;
}

void Document::ensure_nonempty() {
  // Every list that needs one gets the same empty paragraph: a block is
  // copied before it is changed, so sharing it is safe, and a file of many
  // empty cells or parts would otherwise hold a whole paragraph for each.
  SharedEmptyParagraph empty;
  if (needs_trailing_paragraph(body)) body.push_back(empty.get());
  // This runs after every command: only the blocks changed since it last
  // ran are looked at, and read without unsharing anything, so the rest
  // of the story (and the chunks an undo snapshot shares) is not touched.
  // The changed chunks are checked first: checking notes where their
  // tables are, so that only the tables are looked at again here instead
  // of every block a second time (a Replace All changes most of a long
  // story).
  std::vector<size_t> changed;
  for (size_t k = 0; k < body.chunk_count(); ++k)
    if (body.chunk(k).stamp == 0) changed.push_back(k);
  if (!changed.empty()) body.mark_checked();
  const BlockList& blocks = body;
  bool fixed = false;
  for (size_t k : changed) {
    const BlockList::ChunkView view = body.chunk(k);
    const size_t end = view.start + view.size;
    for (size_t i = blocks.next_table(view.start); i < end; i = blocks.next_table(i + 1)) {
      const Table* t = blocks[i]->table();
      bool needs = false;
      for (const Row& row : t->rows) {
        for (const Cell& cell : row.cells) needs = needs || needs_trailing_paragraph(cell.blocks);
      }
      if (!needs) continue;
      // Unshares the chunk and clears its mark: it is checked again below.
      Table* mut = body[i].make_mut().table();
      for (Row& row : mut->rows) {
        for (Cell& cell : row.cells) {
          if (needs_trailing_paragraph(cell.blocks)) cell.blocks.push_back(empty.get());
        }
      }
      fixed = true;
    }
  }
  if (fixed) body.mark_checked();
  // Read first: the parts stay shared with the undo step unless one of
  // them is empty.
  std::vector<uint32_t> empty_parts;
  for (const auto& [id, part] : parts) {
    if (part.blocks.empty()) empty_parts.push_back(id);
  }
  for (uint32_t id : empty_parts) parts.mut().at(id).blocks.push_back(empty.get());
}

bool custom_names_match(std::string_view a, std::string_view b) { return ascii::iequals(a, b); }

std::optional<std::string> Document::custom_prop(std::string_view name) const {
  for (const CustomProp& p : custom_props) {
    if (custom_names_match(p.name, name)) return p.value;
  }
  return std::nullopt;
}

void Document::set_custom_prop(std::string_view name, std::string_view value) {
  for (CustomProp& p : custom_props) {
    if (custom_names_match(p.name, name)) {
      p.kind = "lpwstr";
      p.value = std::string(value);
      return;
    }
  }
  custom_props.push_back(CustomProp{std::string(name), "lpwstr", std::string(value)});
}

bool Document::remove_custom_prop(std::string_view name) {
  size_t before = custom_props.size();
  std::erase_if(custom_props, [&](const CustomProp& p) { return custom_names_match(p.name, name); });
  return custom_props.size() != before;
}

}  // namespace brivel::doc
