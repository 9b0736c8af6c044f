// Package assembly: which parts exist, their names and order, the main
// part's and the package's relationships, the content types, the picture
// file names and the VBA project of a macro flavor.

#include "docx/write/write.h"

#include "base/ascii.h"
#include "base/log.h"
#include "base/try.h"
#include "doc/block/block.h"
#include "doc/document/control.h"
#include "doc/document/document.h"
#include "doc/document/lookup.h"
#include "doc/section/section_props.h"
#include "doc/text/paragraph.h"
#include "docx/package/content_type.h"
#include "docx/uris.h"
#include "docx/vml/watermark.h"
#include "docx/write/custom_props.h"
#include "docx/write/embed.h"
#include "docx/write/parts.h"
#include "docx/write/rels.h"
#include "docx/write/sdt.h"
#include "docx/write/story.h"
#include "docx/xml/well_formed.h"
#include "docx/xml/writer.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <map>
#include <optional>
#include <set>

namespace brivel::docx::write {

namespace {

constexpr std::string_view LOG_TARGET = "brivel_docx::write";
// Lines of the VBA project's related-parts record that are read.
constexpr size_t MAX_VBA_RELATED = 64;
// Characters of a media name kept in its file name.
constexpr size_t MAX_MEDIA_NAME = 80;

constexpr std::string_view MAIN_PART = "word/document.xml";
constexpr std::string_view VBA_PART = "word/vbaProject.bin";
constexpr std::string_view VBA_RELATED_KEY = "brivel:vbaProject.related";
constexpr std::string_view STYLE_DEFAULTS_KEY = "brivel:styles.defaults";
constexpr std::string_view THEME_READ_KEY = "brivel:theme.read";
constexpr std::string_view THEME_MADE_KEY = "brivel:theme.made";

bool starts_with_bytes(std::span<const uint8_t> b, std::initializer_list<uint8_t> head) {
  if (b.size() < head.size()) return false;
  return std::equal(head.begin(), head.end(), b.begin());
}

bool starts_with_text(std::span<const uint8_t> b, std::string_view head) {
  return b.size() >= head.size() && std::equal(head.begin(), head.end(), b.begin(),
                                               [](char c, uint8_t x) { return static_cast<uint8_t>(c) == x; });
}

// The list being built, with the content types it needs.
class Assembly {
 public:
  PartList parts;
  /// (part name with "/", content type), in storing order.
  std::vector<std::pair<std::string, std::string>> overrides;
  /// Extension to content type, filled by the media parts.
  std::map<std::string, std::string, std::less<>> defaults;
  WriteReport* report = nullptr;

  void push_part(std::string name, package::PartBytes bytes, std::string_view content_type, const PartRels& rels) {
    if (!rels.empty()) parts.emplace_back(package::rels_part_name(name), as_bytes(rels.xml()));
    overrides.emplace_back("/" + name, std::string(content_type));
    parts.emplace_back(std::move(name), std::move(bytes));
  }
  void push_part(std::string name, const std::string& text, std::string_view content_type, const PartRels& rels) {
    push_part(std::move(name), as_bytes(text), content_type, rels);
  }
  /// A part whose name the writer fixes, named from `source` (the main
  /// document; "" for the package) by a relationship in `source_rels`.
  void push_fixed(package::Kind kind, const std::string& text, PartRels& source_rels, const PartRels& rels,
                  std::string_view source = MAIN_PART) {
    const package::PartKind& row = package::part_kind(kind);
    source_rels.add(row.rel_type, package::fixed_target(kind, source), false);
    push_part(std::string(row.fixed_name), text, row.content_type, rels);
  }

  bool holds(std::string_view name) const {
    return std::any_of(parts.begin(), parts.end(), [&](const package::Entry& e) { return ascii::iequals(e.first, name); });
  }

  void warn(std::string message) {
    log::warn(LOG_TARGET, message);
    if (report) report->warnings.push_back(std::move(message));
  }

  static std::vector<uint8_t> as_bytes(std::string_view text) { return {text.begin(), text.end()}; }
};

std::string content_types_xml(const Assembly& a) {
  W w;
  w.open("Types", {{"xmlns", uri::NS_CT}});
  w.empty("Default", {{"Extension", "rels"}, {"ContentType", uri::CT_RELATIONSHIPS}});
  w.empty("Default", {{"Extension", "xml"}, {"ContentType", uri::CT_XML}});
  for (const auto& [ext, type] : a.defaults) {
    if (ext == "xml" || ext == "rels") continue;
    w.empty("Default", {{"Extension", ext}, {"ContentType", type}});
  }
  for (const auto& [name, type] : a.overrides) w.empty("Override", {{"PartName", name}, {"ContentType", type}});
  w.close("Types");
  return std::move(w.buf);
}

std::vector<std::string_view> split(std::string_view s, char sep) {
  std::vector<std::string_view> out;
  size_t start = 0;
  for (;;) {
    const size_t at = s.find(sep, start);
    out.push_back(s.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
    if (at == std::string_view::npos) return out;
    start = at + 1;
  }
}

std::string record_text(const doc::Bytes& bytes) { return embed::record_text(bytes); }

void write_vba_project(const doc::Document& doc, Flavor flavor, PartRels& main_rels, Assembly& a) {
  const auto vba = doc.kept_parts.find(VBA_PART);
  if (vba == doc.kept_parts.end() || !vba->second || vba->second->empty()) return;
  if (!flavor.has_macros()) {
    a.warn("docx: " + std::string(flavor.name()) + " can't hold macros; the VBA project is left out");
    return;
  }
  PartRels vba_rels;
  std::vector<std::string> added;
  const auto related = doc.kept_parts.find(VBA_RELATED_KEY);
  const std::string text = related == doc.kept_parts.end() ? std::string() : record_text(related->second);
  std::vector<std::string_view> lines = split(text, '\n');
  if (!lines.empty() && lines.back().empty()) lines.pop_back();
  if (lines.size() > MAX_VBA_RELATED) {
    a.warn("docx: only the first " + std::to_string(MAX_VBA_RELATED) +
           " parts that belong with the VBA project are written; " + std::to_string(lines.size() - MAX_VBA_RELATED) +
           " are left out");
    lines.resize(MAX_VBA_RELATED);
  }
  for (std::string_view line : lines) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const std::vector<std::string_view> fields = split(line, '\t');
    if (fields.size() != 3) continue;  // not a record line
    const std::string_view rel_type = fields[0];
    const std::string name(fields[1]);
    const std::string_view content_type = fields[2];
    if (!name.starts_with("word/") || name.size() <= 5) {
      a.warn("docx: the part \"" + name + "\" that belongs with the VBA project is outside word/; left out");
      continue;
    }
    // A carried name becomes a ZIP entry and a relationship target: it must
    // keep to the part-name rules (no "\", "..", control characters).
    if (!package::part_name_ok(name)) {
      a.warn("docx: the part \"" + xml::esc(name) + "\" that belongs with the VBA project has an unsafe name; left out");
      continue;
    }
    const auto kept = doc.kept_parts.find(name);
    if (kept == doc.kept_parts.end() || !kept->second) {
      a.warn("docx: the part \"" + name + "\" that belongs with the VBA project isn't kept; left out");
      continue;
    }
    const bool dup = std::any_of(added.begin(), added.end(), [&](const std::string& n) { return ascii::iequals(n, name); });
    if (!dup) {
      const std::string lower = ascii::to_lower(name);
      if (ascii::iequals(name, VBA_PART) || ascii::iequals(name, "word/document.xml") || lower.ends_with(".rels") ||
          a.holds(name)) {
        a.warn("docx: the part \"" + name + "\" that belongs with the VBA project would replace another part; left out");
        continue;
      }
    }
    std::string target = name.substr(5);
    if (target.substr(0, target.find('/')).find(':') != std::string::npos) target = "./" + target;
    vba_rels.add(rel_type, target, false);
    if (!dup) {
      a.push_part(name, kept->second, content_type, PartRels());
      added.push_back(name);
    }
  }
  const package::PartKind& row = package::part_kind(package::Kind::VbaProject);
  main_rels.add(row.rel_type, package::fixed_target(package::Kind::VbaProject), false);
  a.push_part(std::string(row.fixed_name), vba->second, row.content_type, vba_rels);
}

// The blocks of a story part; an empty list when the part is missing.
const doc::BlockList& story_blocks(const doc::Document& doc, uint32_t part) {
  static const doc::BlockList EMPTY;
  const auto found = doc.parts.find(part);
  return found == doc.parts.end() ? EMPTY : found->second.blocks;
}

// Whether a paragraph of the note's blocks holds the note's own reference:
// the note's mark is then written there, wherever it stands, and nowhere
// else. A mark moved to the note's start would change the note at its
// first save.
bool holds_own_ref(const doc::BlockList& blocks, doc::NoteKind kind, uint32_t part) {
  bool found = false;
  for (const Arc<doc::Block>& block : blocks) {
    doc::edit::each_para(*block, 0, [&](const doc::Paragraph& p) {
      if (found) return;
      for (const doc::InlineObject& o : p.objects) {
        const auto* ref = o.as<doc::InlineObject::NoteRef>();
        if (ref && ref->kind == kind && ref->id == part) found = true;
      }
    });
    if (found) return true;
  }
  return false;
}

// The record of the kept document-level parts names a glossary document:
// the file's own building blocks, placeholders among them, go back as they
// were read.
bool keeps_glossary(const doc::Document& doc) {
  const auto it = doc.kept_parts.find("brivel:document.parts");
  if (it == doc.kept_parts.end()) return false;
  const std::string text = record_text(it->second);
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string_view line = std::string_view(text).substr(start, end - start);
    const size_t tab = line.find('\t');
    if (tab != std::string_view::npos && line.substr(0, tab).ends_with("/glossaryDocument")) return true;
    start = end + 1;
  }
  return false;
}

// A GUID made from a building block's name, the same in every save.
std::string guid_of(std::string_view name) {
  uint64_t a = 0xcbf29ce484222325ULL, b = 0x84222325cbf29ce4ULL;
  for (const char c : name) {
    a = (a ^ static_cast<uint8_t>(c)) * 0x100000001b3ULL;
    b = (b ^ static_cast<uint8_t>(c)) * 0x100000001b3ULL + 1;
  }
  char out[40];
  std::snprintf(out, sizeof out, "{%08X-%04X-%04X-%04X-%012llX}", static_cast<unsigned>(a >> 32),
                static_cast<unsigned>((a >> 16) & 0xFFFF), static_cast<unsigned>(a & 0xFFFF),
                static_cast<unsigned>(b >> 48), static_cast<unsigned long long>(b & 0xFFFFFFFFFFFFULL));
  return out;
}

// The placeholder texts of the document's controls live in building blocks
// of a glossary document, which the controls name: a control that shows
// its value keeps its prompt there for the time it is emptied. Without a
// glossary of the file's own, one is written with a block for each name;
// with one, it goes back as read, and the texts it lacks are said. A made
// glossary joins the kept parts where a glossary read back from it would
// be copied, so the file saved again lists its parts in the same order.
void write_placeholders(const doc::Document& doc, PartRels& main_rels, Assembly& a, EmbedWriter& embed) {
  std::map<std::string, std::string> texts;
  size_t not_kept = 0;
  const bool kept = keeps_glossary(doc);
  const auto collect = [&](const doc::ContentControl& c) {
    const std::string name = write::sdt::placeholder_part(c);
    if (name.empty()) return;
    const std::string text =
        c.placeholder_text.empty() ? std::string(doc::default_placeholder_text(c.kind)) : c.placeholder_text;
    if (kept) {
      if (c.placeholder.empty()) ++not_kept;
      return;
    }
    if (!text.empty()) texts.emplace(name, text);
  };
  doc::control::walk_controls(doc.body, collect);
  for (const auto& [id, part] : doc.parts) doc::control::walk_controls(part.blocks, collect);
  if (not_kept > 0) {
    a.warn("docx: left out the placeholder text of " + std::to_string(not_kept) +
           (not_kept == 1 ? " content control" : " content controls") +
           ": the file's own building blocks are written back as they were read");
  }
  if (texts.empty()) return;
  W w;
  w.open("w:glossaryDocument", {{"xmlns:w", uri::NS_W}});
  w.open("w:docParts");
  for (const auto& [name, text] : texts) {
    w.open("w:docPart");
    w.open("w:docPartPr");
    w.val("w:name", name);
    w.open("w:category");
    w.val("w:name", "General");
    w.val("w:gallery", "placeholder");
    w.close("w:category");
    w.open("w:types");
    w.val("w:type", "bbPlcHdr");
    w.close("w:types");
    w.open("w:behaviors");
    w.val("w:behavior", "content");
    w.close("w:behaviors");
    w.val("w:guid", guid_of(name));
    w.close("w:docPartPr");
    w.open("w:docPartBody");
    w.open("w:p");
    w.open("w:r");
    w.leaf("w:t", {{"xml:space", "preserve"}}, text);
    w.close("w:r");
    w.close("w:p");
    w.close("w:docPartBody");
    w.close("w:docPart");
  }
  w.close("w:docParts");
  w.close("w:glossaryDocument");
  const package::PartKind* row = package::kind_of(uri::REL_GLOSSARY);
  if (!row) return;
  main_rels.add(uri::REL_GLOSSARY, "glossary/document.xml", false);
  embed.parts.push_back({"word/glossary/document.xml", Assembly::as_bytes(w.buf), std::string(row->content_type), PartRels()});
}

// A Word file keeps the document's watermark as a shape in the headers,
// and a page shows only the header its section names for it: the first
// page of a section with a title page its first-page header, even pages
// of a document with odd and even headers the even-page header, every
// other page the default header. So every header of those kinds that a
// section uses carries the watermark. Where a header the reader found it
// in still holds its place, the story writer puts the document's
// watermark there; every other such header gets a place at the start of
// its first paragraph (its content stays as it was). Where a section has
// no header of a kind it uses, a new one is made that holds only the
// watermark: an even page without an even header shows none (the default
// header's text copied there would appear where the pages showed none).
enum class HeaderKind : uint8_t { Default, First, Even };
constexpr std::array<HeaderKind, 3> HEADER_KINDS = {HeaderKind::Default, HeaderKind::First, HeaderKind::Even};

std::optional<uint32_t>& header_slot(doc::HeaderSet& set, HeaderKind kind) {
  switch (kind) {
    case HeaderKind::First:
      return set.first;
    case HeaderKind::Even:
      return set.even;
    case HeaderKind::Default:
      break;
  }
  return set.default_;
}

const std::optional<uint32_t>& header_slot(const doc::HeaderSet& set, HeaderKind kind) {
  switch (kind) {
    case HeaderKind::First:
      return set.first;
    case HeaderKind::Even:
      return set.even;
    case HeaderKind::Default:
      break;
  }
  return set.default_;
}

struct NewHeader {
  // The body index that names the section (as `Document::sections` gives).
  size_t section_end;
  HeaderKind kind;
};

struct WatermarkPlaces {
  // Existing headers without a watermark place, each once.
  std::vector<uint32_t> headers;
  // Headers to make; an unset reference carries the previous section's
  // on, so one new header serves the sections after it too.
  std::vector<NewHeader> new_headers;
  bool empty() const { return new_headers.empty() && headers.empty(); }
};

// What the section writer names as a header: a part that exists and is a
// header or footer story.
bool names_header(const doc::Document& doc, const std::optional<uint32_t>& id) {
  if (!id) return false;
  const auto part = doc.parts.find(*id);
  return part != doc.parts.end() &&
         (part->second.kind == doc::PartKind::Header || part->second.kind == doc::PartKind::Footer);
}

bool holds_watermark_place(const doc::Document& doc, uint32_t part) {
  const doc::StoryRef story = doc::StoryRef::part(part);
  for (const doc::Path& path : doc.para_paths(story)) {
    const doc::Paragraph* para = doc.para(story, path);
    if (!para) continue;
    for (const doc::InlineObject& object : para->objects) {
      const auto* opaque = std::get_if<doc::obj::Opaque>(&object.value);
      if (opaque && opaque->format == vml::WATERMARK_FORMAT) return true;
    }
  }
  return false;
}

WatermarkPlaces watermark_places(const doc::Document& doc) {
  WatermarkPlaces places;
  if (!doc.settings.watermark) return places;
  // The header of each kind in force, as the sections so far left it: an
  // existing part, or a new one already planned (which holds its place).
  struct InForce {
    std::optional<uint32_t> part;
    bool planned = false;
  };
  std::array<InForce, HEADER_KINDS.size()> in_force;
  std::set<uint32_t> seen;
  for (const auto& [end, props] : doc.sections()) {
    for (const HeaderKind kind : HEADER_KINDS) {
      const std::optional<uint32_t>& own = header_slot(props->headers, kind);
      if (names_header(doc, own)) in_force[static_cast<size_t>(kind)] = InForce{own, false};
    }
    for (const HeaderKind kind : HEADER_KINDS) {
      if (kind == HeaderKind::First && !props->title_page) continue;
      if (kind == HeaderKind::Even && !doc.settings.even_odd_headers) continue;
      InForce& shown = in_force[static_cast<size_t>(kind)];
      if (shown.planned) continue;
      if (shown.part) {
        if (seen.insert(*shown.part).second && !holds_watermark_place(doc, *shown.part))
          places.headers.push_back(*shown.part);
        continue;
      }
      places.new_headers.push_back(NewHeader{end, kind});
      shown.planned = true;
    }
  }
  return places;
}

doc::InlineObject watermark_place() {
  return doc::InlineObject(doc::obj::Opaque{std::string(vml::WATERMARK_FORMAT), "", ""});
}

doc::Paragraph watermark_paragraph() {
  doc::Paragraph para;
  MUST(para.insert_object(0, watermark_place(), doc::CharPropsRef()));
  return para;
}

// A place at the start of the first paragraph; a header of tables only
// gets a paragraph after them.
void put_watermark_place(doc::BlockList& blocks) {
  for (size_t i = 0; i < blocks.size(); ++i) {
    if (!blocks[i]->para()) continue;
    doc::Paragraph* para = blocks[i].make_mut().para();
    if (para->insert_object(0, watermark_place(), doc::CharPropsRef()).has_value()) return;
  }
  blocks.emplace_back(doc::Block(watermark_paragraph()));
}

void put_watermark_places(doc::Document& doc, const WatermarkPlaces& places) {
  for (const uint32_t id : places.headers) {
    if (doc::BlockList* blocks = doc.story_mut(doc::StoryRef::part(id))) put_watermark_place(*blocks);
  }
  for (const NewHeader& made : places.new_headers) {
    doc::BlockList blocks;
    blocks.emplace_back(doc::Block(watermark_paragraph()));
    // Only when every 32-bit part id is taken does this fail; the save
    // then says the watermark was not written.
    if (const auto id = doc.add_part(doc::PartKind::Header, std::move(blocks)))
      header_slot(doc.section_mut(made.section_end).headers, made.kind) = *id;
  }
}

// The w14:paraId of each comment's last top-level paragraph, 10000001 + n
// in hexadecimal for the n-th comment; a comment without such a paragraph
// leaves a gap in the sequence.
std::vector<std::pair<uint32_t, std::string>> assign_comment_para_ids(const doc::Document& doc, Writer& writer) {
  constexpr uint32_t FIRST_PARA_ID = 0x10000001;
  std::vector<std::pair<uint32_t, std::string>> ids;
  uint32_t n = 0;
  for (const auto& [id, comment] : doc.comments) {
    const uint32_t number = FIRST_PARA_ID + n++;
    const auto part = doc.parts.find(comment.part);
    if (part == doc.parts.end()) continue;
    const doc::Paragraph* last = nullptr;
    for (const auto& block : part->second.blocks)
      if (const doc::Paragraph* p = block->para()) last = p;
    if (!last) continue;
    char text[9];
    std::snprintf(text, sizeof text, "%08X", number);
    writer.para_ids[last] = text;
    ids.emplace_back(id, text);
  }
  return ids;
}

std::string comments_extended_xml(const doc::Document& doc,
                                  const std::vector<std::pair<uint32_t, std::string>>& para_ids) {
  const auto para_id_of = [&](uint32_t id) -> const std::string* {
    for (const auto& [comment, para_id] : para_ids)
      if (comment == id) return &para_id;
    return nullptr;
  };
  W w;
  w.open("w15:commentsEx", {{"xmlns:w15", uri::NS_W15}, {"xmlns:mc", uri::NS_MC}});
  for (const auto& [id, comment] : doc.comments) {
    const std::string* own = para_id_of(id);
    if (!own) continue;
    const std::string_view done = comment.resolved ? "1" : "0";
    const std::string* parent = comment.parent ? para_id_of(*comment.parent) : nullptr;
    if (parent)
      w.empty("w15:commentEx", {{"w15:paraId", *own}, {"w15:paraIdParent", *parent}, {"w15:done", done}});
    else
      w.empty("w15:commentEx", {{"w15:paraId", *own}, {"w15:done", done}});
  }
  w.close("w15:commentsEx");
  return std::move(w.buf);
}

// One notes part while it is written: the separator notes, then the notes in
// the order of their first reference, written as long as references to
// new notes turn up.
class NotesPart {
 public:
  NotesPart(doc::NoteKind kind, const doc::NoteSeparators& separators)
      : m_kind(kind), m_separators(separators), m_footnote(kind == doc::NoteKind::Footnote) {}

  void separators(Writer& writer) {
    const std::string_view entry = m_footnote ? "w:footnote" : "w:endnote";
    const std::string_view default_head =
        m_footnote ? "<w:footnote w:type=\"" : "<w:endnote w:type=\"";
    struct Row {
      std::string_view type;
      std::string_view id;
      const std::optional<doc::BlockList>* member;
    };
    const Row rows[] = {{"separator", "-1", &m_separators.separator},
                        {"continuationSeparator", "0", &m_separators.continuation_separator},
                        {"continuationNotice", "1", &m_separators.continuation_notice}};
    for (const Row& row : rows) {
      if (*row.member) {
        m_body.open(entry, {{"w:type", row.type}, {"w:id", row.id}});
        if ((*row.member)->empty()) {
          m_body.open("w:p");
          m_body.close("w:p");
        } else {
          writer.blocks(m_body, **row.member, m_rels, false, 0);
        }
        m_body.close(entry);
      } else if (row.type != "continuationNotice") {
        m_body.raw(default_head);
        m_body.raw(row.type);
        m_body.raw("\" w:id=\"");
        m_body.raw(row.id);
        m_body.raw("\"><w:p><w:pPr><w:spacing w:after=\"0\" w:line=\"240\" w:lineRule=\"auto\"/></w:pPr><w:r><w:");
        m_body.raw(row.type);
        m_body.raw("/></w:r></w:p></");
        m_body.raw(entry);
        m_body.raw(">");
      }
    }
  }

  /// Writes the notes referred to since the last call; whether it wrote any.
  bool write_pending(Writer& writer) {
    const std::vector<uint32_t>& order = m_footnote ? writer.footnote_order : writer.endnote_order;
    const uint32_t first = m_separators.continuation_notice ? 2 : 1;
    const std::string_view entry = m_footnote ? "w:footnote" : "w:endnote";
    bool wrote = false;
    // The order list may grow while a note is written.
    for (; m_written < order.size(); ++m_written) {
      const uint32_t part = order[m_written];
      m_body.open(entry, {{"w:id", std::to_string(static_cast<uint64_t>(first) + m_written)}});
      writer.note = std::pair{m_kind, part};
      writer.note_mark = m_footnote ? "w:footnoteRef" : "w:endnoteRef";
      const doc::BlockList& blocks = story_blocks(writer.doc, part);
      writer.note_ref_placed = holds_own_ref(blocks, m_kind, part);
      writer.blocks(m_body, blocks, m_rels, false, 0);
      writer.note_ref_placed = false;
      writer.note.reset();
      writer.note_mark.reset();
      m_body.close(entry);
      wrote = true;
    }
    return wrote;
  }

  /// Adds the part and its relationship when it has notes or separators of
  /// the document's own; whether it did.
  bool push(PartRels& main_rels, Assembly& a) {
    if (m_written == 0 && !m_separators.any()) return false;
    const std::string_view root = m_footnote ? "w:footnotes" : "w:endnotes";
    W w;
    w.open(root, xml::body_ns());
    w.raw(m_body.buf.substr(m_body_start));
    w.close(root);
    a.push_fixed(m_footnote ? package::Kind::Footnotes : package::Kind::Endnotes, w.buf, main_rels, m_rels);
    return true;
  }

 private:
  doc::NoteKind m_kind;
  const doc::NoteSeparators& m_separators;
  bool m_footnote;
  W m_body;
  // The declaration the XML writer starts with is not part of the entries.
  size_t m_body_start = m_body.buf.size();
  PartRels m_rels;
  size_t m_written = 0;
};

void write_pending_notes(Writer& writer, NotesPart& footnotes, NotesPart& endnotes) {
  // Each kind's notes may refer to notes of the other kind: endnotes
  // written can call for more footnotes.
  for (;;) {
    (void)footnotes.write_pending(writer);
    if (!endnotes.write_pending(writer)) return;
  }
}

}  // namespace

std::string_view content_type_for(std::string_view name) {
  const size_t dot = name.rfind('.');
  const std::string ext = ascii::to_lower(dot == std::string_view::npos ? name : name.substr(dot + 1));
  if (const std::string_view type = package::picture_content_type(ext); !ext.empty() && !type.empty()) return type;
  return uri::CT_OCTET_STREAM;
}

std::string_view sniff_ext(std::span<const uint8_t> b) {
  const size_t n = b.size();
  if (n < 2) return "bin";
  if (n < 4) {
    if (starts_with_bytes(b, {0xFF, 0xD8})) return "jpeg";
    if (starts_with_text(b, "BM")) return "bmp";
    return "bin";
  }
  if (starts_with_bytes(b, {0x89, 0x50, 0x4E, 0x47})) return "png";
  if (starts_with_bytes(b, {0xFF, 0xD8})) return "jpeg";
  if (starts_with_text(b, "GIF8")) return "gif";
  if (starts_with_text(b, "BM")) return "bmp";
  if (starts_with_text(b, "RIFF") && n >= 12 && starts_with_text(b.subspan(8), "WEBP")) return "webp";
  if (starts_with_bytes(b, {0x49, 0x49, 0x2A, 0x00}) || starts_with_bytes(b, {0x4D, 0x4D, 0x00, 0x2A})) return "tiff";
  if (starts_with_bytes(b, {0xD7, 0xCD, 0xC6, 0x9A})) return "wmf";
  if (n >= 44 && starts_with_text(b.subspan(40), " EMF")) return "emf";
  if (starts_with_text(b, "<svg") || (n >= 5 && starts_with_text(b, "<?xml"))) return "svg";
  return "bin";
}

std::map<std::string, std::string, std::less<>> media_file_names(
    const std::map<std::string, std::shared_ptr<const std::vector<uint8_t>>, std::less<>>& media) {
  std::map<std::string, std::string, std::less<>> files;
  std::set<std::string> taken;
  for (const auto& [media_name, bytes] : media) {
    std::string clean;
    for (const char c : media_name) {
      if (clean.size() == MAX_MEDIA_NAME) break;
      const bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                        c == '.' || c == '_';
      if (keep) clean.push_back(c);
    }
    std::string candidate;
    const size_t last_dot = clean.rfind('.');
    if (last_dot != std::string::npos && last_dot != 0 && content_type_for(clean) != uri::CT_OCTET_STREAM &&
        !clean.starts_with('.')) {
      candidate = clean;
    } else {
      const size_t a = clean.find_first_not_of('.');
      std::string stem = a == std::string::npos ? std::string() : clean.substr(a, clean.find_last_not_of('.') - a + 1);
      if (stem.empty()) stem = "image";
      const std::span<const uint8_t> data = bytes ? std::span<const uint8_t>(*bytes) : std::span<const uint8_t>();
      candidate = stem + "." + std::string(sniff_ext(data));
    }
    const size_t dot = candidate.rfind('.');
    const std::string stem = candidate.substr(0, dot);
    const std::string ext = candidate.substr(dot + 1);
    for (uint64_t counter = 1; taken.contains(ascii::to_lower(candidate));) {
      ++counter;
      candidate = stem + "_" + std::to_string(counter) + "." + ext;
    }
    taken.insert(ascii::to_lower(candidate));
    files.emplace(media_name, std::move(candidate));
  }
  return files;
}

std::expected<PartList, DocxError> write_parts(const doc::Document& input, Flavor flavor, WriteReport* report) {
  // Unmatched field markers would leave a field open across the rest of the
  // story; they are dropped from a private copy, never from the caller's.
  std::optional<doc::Document> prepared;
  size_t lone_field_markers = 0;
  if (input.has_unbalanced_field_ranges()) {
    prepared.emplace(input);
    lone_field_markers = prepared->balance_field_ranges();
  }
  // The watermark's places in the headers are added to such a copy too.
  if (const WatermarkPlaces places = watermark_places(prepared ? *prepared : input); !places.empty()) {
    if (!prepared) prepared.emplace(input);
    put_watermark_places(*prepared, places);
  }
  const doc::Document& doc = prepared ? *prepared : input;

  Assembly a;
  a.report = report;
  if (lone_field_markers > 0) {
    a.warn("docx: left out " + std::to_string(lone_field_markers) + " field mark" +
           (lone_field_markers == 1 ? "" : "s") + " without a partner (a field's start or end alone)");
  }
  PartRels main_rels;
  PartRels package_rels;

  const auto media_files = media_file_names(doc.media);

  Writer writer(doc);
  writer.media_files = media_files;
  {
    std::vector<std::string> files;
    for (const auto& [media_name, file] : media_files) files.push_back(file);
    writer.embed->reserve_media(files);
    writer.embed->share_media(doc.media, media_files);
  }
  const std::vector<std::pair<uint32_t, std::string>> comment_para_ids = assign_comment_para_ids(doc, writer);
  const std::string main = main_part(writer, main_rels);

  // The header and footer parts the sections named, in the order met.
  for (size_t i = 0; i < writer.hf_parts.size(); ++i) {
    const Writer::HfPart entry = writer.hf_parts[i];
    W w;
    const std::string_view root = entry.footer ? "w:ftr" : "w:hdr";
    w.open(root, xml::body_ns());
    PartRels rels;
    writer.blocks(w, story_blocks(doc, entry.part), rels, false, 0);
    w.close(root);
    a.push_part("word/" + entry.name, w.buf,
                package::part_kind(entry.footer ? package::Kind::Footer : package::Kind::Header).content_type, rels);
  }

  NotesPart footnotes(doc::NoteKind::Footnote, doc.footnote_separators);
  NotesPart endnotes(doc::NoteKind::Endnote, doc.endnote_separators);
  footnotes.separators(writer);
  endnotes.separators(writer);
  write_pending_notes(writer, footnotes, endnotes);

  W comments;
  PartRels comments_rels;
  if (!doc.comments.empty()) {
    comments.open("w:comments", xml::body_ns());
    for (const auto& [id, comment] : doc.comments) {
      const std::string id_text = std::to_string(id);
      // Named, not a temporary: the attribute pairs only view their values.
      const std::string author = comment.author.empty() ? "Unknown" : comment.author;
      std::vector<xml::AttrPair> attrs = {{"w:id", id_text}, {"w:author", author}};
      if (!comment.date.empty()) attrs.emplace_back("w:date", comment.date);
      if (!comment.initials.empty()) attrs.emplace_back("w:initials", comment.initials);
      comments.open("w:comment", attrs);
      writer.blocks(comments, story_blocks(doc, comment.part), comments_rels, false, 0);
      comments.close("w:comment");
    }
    comments.close("w:comments");
  }
  // A note referred to only from a comment (or from a note written after its
  // own kind's notes) would otherwise leave a reference without its note.
  write_pending_notes(writer, footnotes, endnotes);
  // A Word file numbers its notes by their references: a note that no
  // reference names (as a file read may hold) has no place in it.
  size_t unnamed_notes = 0;
  for (const auto& [id, part] : doc.parts) {
    if (part.kind != doc::PartKind::Footnote && part.kind != doc::PartKind::Endnote) continue;
    const bool named = std::find(writer.footnote_order.begin(), writer.footnote_order.end(), id) !=
                           writer.footnote_order.end() ||
                       std::find(writer.endnote_order.begin(), writer.endnote_order.end(), id) !=
                           writer.endnote_order.end();
    if (!named) ++unnamed_notes;
  }
  if (unnamed_notes)
    a.warn("docx: left out " + std::to_string(unnamed_notes) +
           (unnamed_notes == 1 ? " note that no reference names" : " notes that no reference names"));

  if (doc.settings.watermark && writer.watermarks_written == 0)
    a.warn("docx: the watermark is not written: no header held one to put it in");
  if (writer.left_out_drawings)
    a.warn("docx: left out " + std::to_string(writer.left_out_drawings) +
           (writer.left_out_drawings == 1 ? " picture or drawing" : " pictures and drawings") +
           " that can't be written (a picture without its bytes, a chart or diagram, a nested group)");
  if (writer.drop_caps_left_out)
    a.warn("docx: left out the drop cap of " + std::to_string(writer.drop_caps_left_out) +
           (writer.drop_caps_left_out == 1 ? " paragraph that does" : " paragraphs that do") +
           " not begin with a letter followed by more text");
  if (writer.stale_fallbacks)
    a.warn("docx: " + std::to_string(writer.stale_fallbacks) +
           (writer.stale_fallbacks == 1 ? " changed drawing is" : " changed drawings are") +
           " written without the VML copy older programs show in its place (it showed the drawing as it was)");
  // Each message once, in the order first met.
  std::vector<std::string> said;
  for (std::string& message : writer.warnings) {
    if (std::find(said.begin(), said.end(), message) != said.end()) continue;
    said.push_back(message);
    a.warn(std::move(message));
  }

  NotesWritten notes;
  notes.footnotes = footnotes.push(main_rels, a);
  notes.endnotes = endnotes.push(main_rels, a);
  if (!doc.comments.empty()) {
    a.push_fixed(package::Kind::Comments, comments.buf, main_rels, comments_rels);
    a.push_fixed(package::Kind::CommentsExtended, comments_extended_xml(doc, comment_para_ids), main_rels, PartRels());
  }

  {
    const auto defaults = doc.kept_parts.find(STYLE_DEFAULTS_KEY);
    const std::string text = defaults == doc.kept_parts.end() ? std::string() : record_text(defaults->second);
    a.push_fixed(package::Kind::Styles, styles_xml(*doc.styles, text), main_rels, PartRels());
    // A Word style has no drop-cap form: the styles part goes without it.
    const auto drops = [](const doc::ParaProps& p) { return p.drop_cap && *p.drop_cap >= 1; };
    size_t style_drop_caps = drops(doc.styles->default_para) ? 1 : 0;
    for (const doc::Style& style : doc.styles->styles)
      if (style.kind != doc::StyleKind::Character && drops(style.para)) ++style_drop_caps;
    if (style_drop_caps)
      a.warn("docx: left out the drop cap of " + std::to_string(style_drop_caps) +
             (style_drop_caps == 1 ? " style" : " styles") + ": a Word style cannot hold one");
  }

  if (!doc.numbering.abstracts.empty() || !doc.numbering.nums.empty())
    a.push_fixed(package::Kind::Numbering, numbering_part(doc.numbering), main_rels, PartRels());

  PartRels settings_rels;
  const std::string settings = settings_part(doc, notes, settings_rels);
  a.push_fixed(package::Kind::Settings, settings, main_rels, settings_rels);
  {
    // The theme as read, while the settings it is made from are unchanged:
    // the model holds only its name, colours and Latin fonts.
    std::string theme = theme_part(doc.settings);
    const auto read = doc.kept_parts.find(THEME_READ_KEY);
    const auto made = doc.kept_parts.find(THEME_MADE_KEY);
    if (read != doc.kept_parts.end() && read->second && made != doc.kept_parts.end()) {
      if (record_text(made->second) != theme) {
        a.warn("docx: the theme is written from its changed colours and fonts; its fonts for other scripts and its "
               "effect and background styles are left out");
      } else if (const auto fault = xml::well_formed_error(*read->second)) {
        // Never copied when it would make the file unreadable.
        a.warn("docx: the theme is written from its colours and fonts: the theme read is not well-formed XML (" +
               *fault + ")");
      } else {
        theme.assign(read->second->begin(), read->second->end());
      }
    }
    a.push_fixed(package::Kind::Theme, theme, main_rels, PartRels());
  }

  // Kept parts are copied before the pictures are stored: a kept picture
  // that is one of the store's is written as that picture.
  writer.embed->custom_xml_rels("D", main_rels);
  writer.embed->custom_xml_rels("P", package_rels);
  writer.embed->document_parts(main_rels);
  write_placeholders(doc, main_rels, a, *writer.embed);
  for (const std::string& media_name : writer.embed->media_shared) writer.media_used.insert(media_name);
  for (const auto& [media_name, file_name] : media_files) {
    if (!writer.media_used.contains(media_name)) continue;
    const auto bytes = doc.media.find(media_name);
    if (bytes == doc.media.end() || !bytes->second) continue;
    const size_t dot = file_name.rfind('.');
    a.defaults[ascii::to_lower(file_name.substr(dot + 1))] = std::string(content_type_for(file_name));
    // The part shares the picture's bytes with the document.
    a.parts.emplace_back("word/media/" + file_name, bytes->second);
  }

  for (std::string& message : writer.embed->warnings) a.warn(std::move(message));
  for (ExtraPart& part : writer.embed->parts)
    a.push_part(std::move(part.name), std::move(part.bytes), part.content_type, part.rels);
  write_vba_project(doc, flavor, main_rels, a);

  a.parts.insert(a.parts.begin(), {std::string(MAIN_PART), Assembly::as_bytes(main)});
  a.overrides.insert(a.overrides.begin(), {"/" + std::string(MAIN_PART), std::string(flavor.main_content_type())});
  a.parts.insert(a.parts.begin() + 1, {package::rels_part_name(MAIN_PART), Assembly::as_bytes(main_rels.xml())});

  const package::PartKind& main_kind = package::part_kind(package::Kind::MainDocument);
  package_rels.add(main_kind.rel_type, package::fixed_target(package::Kind::MainDocument, ""), false);
  // The properties come after the main document's relationship, which
  // takes the first id.
  {
    const package::PartKind& core = package::part_kind(package::Kind::CoreProperties);
    const package::PartKind& app = package::part_kind(package::Kind::ExtendedProperties);
    package_rels.add(core.rel_type, package::fixed_target(package::Kind::CoreProperties, ""), false);
    package_rels.add(app.rel_type, package::fixed_target(package::Kind::ExtendedProperties, ""), false);
    a.push_part(std::string(core.fixed_name), core_part(doc.core), core.content_type, PartRels());
    a.push_part(std::string(app.fixed_name), app_part(doc), app.content_type, PartRels());
  }
  if (!doc.custom_props.empty())
    a.push_fixed(package::Kind::CustomProperties, custom::write(doc.custom_props), package_rels, PartRels(), "");
  if (has_sources_part(doc)) {
    // The bibliography's own item; kept custom XML takes other names.
    constexpr std::string_view ITEM = "customXml/item1.xml", ITEM_PROPS = "customXml/itemProps1.xml";
    const package::PartKind& item = package::part_kind(package::Kind::CustomXml);
    const package::PartKind& props = package::part_kind(package::Kind::CustomXmlProps);
    package_rels.add(item.rel_type, std::string(ITEM), false);
    PartRels item_rels;
    item_rels.add(props.rel_type, package::relative(ITEM, ITEM_PROPS), false);
    a.push_part(std::string(ITEM), sources_part(doc.sources, doc.settings.bib_style), item.content_type, item_rels);
    a.push_part(std::string(ITEM_PROPS), item_props_part(), props.content_type, PartRels());
  }

  a.parts.insert(a.parts.begin(), {"_rels/.rels", Assembly::as_bytes(package_rels.xml())});
  a.parts.insert(a.parts.begin(), {"[Content_Types].xml", Assembly::as_bytes(content_types_xml(a))});
  return std::move(a.parts);
}

std::expected<std::vector<uint8_t>, DocxError> write_as(const doc::Document& doc, Flavor flavor,
                                                        WriteReport* report) {
  auto parts = write_parts(doc, flavor, report);
  if (!parts) return std::unexpected(std::move(parts).error());
  return package::zip_entries(*parts);
}

}  // namespace brivel::docx::write
