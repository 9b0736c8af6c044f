/*
 * Builds a PDF from pages, fonts, images, links, an outline and structure tags, kept as numbered
 * objects in one store until the bytes go out. Pages are drawn one at a time on a Surface; ending
 * a page stores its content and notes its resources and marked-content count in a page record.
 * finish_objects then writes what depends on the complete page list and returns the two objects
 * the trailer names. emit passes the objects on in number order, either into one buffer or, after
 * prepare, to a caller's sink. Numbers are often reserved before their bodies exist, so that
 * objects can refer to each other both ways.
 */
#include "pdf/writer.h"

#include "pdf/objects.h"

#include "image/image.h"

#include "base/ascii.h"
#include "base/siphash.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <cmath>

namespace brivel::pdf {

std::string PdfError::text() const {
  switch (kind) {
    case Kind::NoPages: return "the document has no pages to export";
    case Kind::NoSuchPage: return fmt::format("page {} does not exist", page);
    case Kind::Write: break;
  }
  return fmt::format("PDF writing failed: {}", message);
}

// Refuses the two schemes named at the end, however they are spelled: a leading space, mixed case
// or a tab inside " Java\tScript:" still reads as javascript. A refused target costs the link only
// its action; finish_objects keeps the annotation.
bool uri_allowed(std::string_view uri) {
  // Readers, like browsers, pass over leading white space and control
  // characters and ignore case when they read the scheme.
  size_t i = 0;
  while (i < uri.size() && static_cast<uint8_t>(uri[i]) <= 0x20) ++i;
  std::string scheme;
  for (; i < uri.size() && uri[i] != ':'; ++i) {
    const char c = uri[i];
    // Tabs and line breaks inside the scheme are dropped by the same readers.
    if (c == '\t' || c == '\n' || c == '\r') continue;
    scheme += ascii::to_lower(c);
  }
  // Without a colon there is no scheme, as in a relative reference or an empty string.
  if (i == uri.size()) return true;
  return scheme != "javascript" && scheme != "data";
}

namespace {

// Keeps an image to at most 900 million pixels, or 3.6 billion bytes of RGBA.
constexpr uint32_t MAX_IMAGE_SIDE = 30000;

std::string join(const std::vector<std::string>& parts, std::string_view sep) {
  std::string out;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i) out += sep;
    out += parts[i];
  }
  return out;
}

}  // namespace

Writer::Writer(WriterOptions options)
    : m_options(options), m_objects(std::make_unique<ObjectStore>()), m_fonts(std::make_unique<FontSet>()) {
  // Every page names this object as its parent, so its number is needed long before finish_objects
  // can write the list of pages.
  m_pages_root = m_objects->reserve();
}

Writer::~Writer() = default;

void Writer::set_metadata(Metadata metadata) { m_metadata = std::move(metadata); }
void Writer::set_outline(std::vector<OutlineNode> outline) { m_outline = std::move(outline); }
// Moves the nodes one by one into the queue that write_struct_tree empties from the front;
// set_tag_queue hands over a ready queue instead.
void Writer::set_tags(std::vector<TagNode> tags) {
  m_tags.clear();
  for (TagNode& node : tags) m_tags.push_back(std::move(node));
}
void Writer::set_tag_queue(std::deque<TagNode> tags) { m_tags = std::move(tags); }

// Ends a page still open and starts the next. The returned surface lives until end_page or the
// next begin_page, so no reference to it may be kept beyond that.
Surface& Writer::begin_page(float width, float height) {
  if (m_surface) end_page();
  PageRecord page;
  page.object = m_objects->reserve();
  page.width = width;
  page.height = height;
  m_pages.push_back(page);
  // The record is already in the list, so the index of the new page is the size less one.
  m_surface = std::make_unique<Surface>(*m_objects, static_cast<uint32_t>(m_pages.size() - 1), width, height);
  m_surface->set_fonts(m_fonts.get());
  return *m_surface;
}

// Needs an open page: between pages there is no surface to refer to.
Surface& Writer::surface() { return *m_surface; }

// Links belong to the open page; without one the link is dropped.
void Writer::add_link(Link link) {
  if (!m_surface) return;
  m_pages.back().links.push_back(std::move(link));
}

// Gives access to the links of finished pages too, as annotations are not written before
// finish_objects. The result is null for a page that was not begun.
std::vector<Link>* Writer::page_links(uint32_t page) {
  return page < m_pages.size() ? &m_pages[page].links : nullptr;
}

void Writer::end_page() {
  if (!m_surface) return;
  // Unbalanced pushes do not stop the page here. The first such fault is kept and makes
  // finish_objects fail, so later pages cannot hide it.
  if (m_surface->open_pushes() > 0 && m_fault.empty())
    m_fault = fmt::format("page {} was finished with {} transforms, clips or groups still open", m_pages.size(),
                          m_surface->open_pushes());
  PageRecord& page = m_pages.back();
  // content_view points into the surface, so the stream has to be stored before the reset below;
  // the resources and the identifier count are taken over for the same reason.
  page.contents = m_objects->add_stream("", m_surface->content_view(),
                                        m_options.compress ? Compression::Flate : Compression::None);
  page.resources = m_surface->resources();
  page.mcids = m_surface->mcid_count();
  m_surface.reset();
}

std::optional<FontRef> Writer::add_font(std::span<const uint8_t> data, uint32_t index, std::span<const AxisValue> axes,
                                       GlyphWidth width) {
  return m_fonts->add(*m_objects, data, index, axes, std::move(width));
}

// Splits RGBA samples into an RGB image and, when some pixel is not fully opaque, a grey image
// used as its soft mask. An opaque picture gets no mask object.
std::expected<ImageRef, PdfError> Writer::add_rgba(uint32_t width, uint32_t height, std::span<const uint8_t> pixels) {
  if (width < 1 || height < 1 || width > MAX_IMAGE_SIDE || height > MAX_IMAGE_SIDE)
    return std::unexpected(PdfError::write(fmt::format("an image of {} × {} pixels is out of range", width, height)));
  const uint64_t count = uint64_t{width} * height;
  // The count is computed in 64 bits, so the product cannot wrap before it is compared. Packing
  // relies on exactly four bytes per pixel.
  if (pixels.size() != count * 4)
    return std::unexpected(PdfError::write("image pixels do not match the image size"));
  bool opaque = true;
  for (uint64_t i = 3; i < pixels.size() && opaque; i += 4) opaque = pixels[i] == 255;
  // The samples go to the compressor a slice at a time, so that no
  // separate copy of the picture's colour or alpha is ever made whole.
  constexpr uint64_t SLICE = 1u << 14;  // pixels
  std::string buffer;
  // Compresses `channels` bytes of each pixel, starting at byte `first`: (1, 3) picks alpha and
  // (3, 0) picks colour. A picture of 20000 pixels goes through in slices of 16384 and 3616,
  // reusing one buffer.
  const auto pack = [&](size_t channels, size_t first) {
    Deflater z;
    buffer.resize(SLICE * channels);
    for (uint64_t at = 0; at < count; at += SLICE) {
      const uint64_t n = std::min(SLICE, count - at);
      const uint8_t* p = pixels.data() + at * 4;
      char* o = buffer.data();
      for (uint64_t i = 0; i < n; ++i, p += 4)
        for (size_t k = 0; k < channels; ++k) *o++ = static_cast<char>(p[first + k]);
      z.add(std::string_view(buffer.data(), n * channels));
    }
    return z.finish();
  };
  std::string mask;
  // The mask is stored first because the image's dictionary has to name its object number.
  if (!opaque) {
    const uint32_t smask = m_objects->add_stream(
        fmt::format("/Type /XObject /Subtype /Image /Width {} /Height {} /ColorSpace /DeviceGray /BitsPerComponent 8",
                    width, height),
        pack(1, 3), Compression::Deflated);
    mask = fmt::format(" /SMask {}", ref(smask));
  }
  const uint32_t id = m_objects->add_stream(
      fmt::format("/Type /XObject /Subtype /Image /Width {} /Height {} /ColorSpace /DeviceRGB /BitsPerComponent 8{}",
                  width, height, mask),
      pack(3, 0), Compression::Deflated);
  return ImageRef{id, width, height};
}

// Embeds the PNG's compressed data as it is, without decoding it, so only the size and the palette
// are checked here.
std::expected<ImageRef, PdfError> Writer::add_png(const image::PngData& png) {
  if (png.width < 1 || png.height < 1 || png.width > MAX_IMAGE_SIDE || png.height > MAX_IMAGE_SIDE)
    return std::unexpected(
        PdfError::write(fmt::format("an image of {} × {} pixels is out of range", png.width, png.height)));
  std::string space;
  switch (png.colour) {
    case image::PngData::Colour::Grey: space = "/DeviceGray"; break;
    case image::PngData::Colour::Rgb: space = "/DeviceRGB"; break;
    case image::PngData::Colour::Palette: {
      const size_t entries = png.palette.size() / 3;
      // A palette has three bytes per colour, and eight-bit samples can address at most 256 of
      // them.
      if (entries < 1 || entries > 256) return std::unexpected(PdfError::write("a PNG palette is out of range"));
      // /Indexed takes the highest index rather than the count: 4 colours are written as 3.
      space = fmt::format("[/Indexed /DeviceRGB {} <", entries - 1);
      for (size_t i = 0; i < entries * 3; ++i) space += fmt::format("{:02X}", png.palette[i]);
      space += ">]";
      break;
    }
  }
  // PNG's filtered rows are unfiltered by the reader: predictor 15 lets each
  // row name its own filter.
  const uint32_t id = m_objects->add_stream(
      fmt::format("/Type /XObject /Subtype /Image /Width {} /Height {} /ColorSpace {} /BitsPerComponent {} "
                  "/DecodeParms << /Predictor 15 /Colors {} /BitsPerComponent {} /Columns {} >>",
                  png.width, png.height, space, png.bit_depth, png.channels(), png.bit_depth, png.width),
      std::string_view(reinterpret_cast<const char*>(png.zlib.data()), png.zlib.size()), Compression::Deflated);
  return ImageRef{id, png.width, png.height};
}

// PDF measures y from the page's bottom: y = 100 on a page 842 high becomes 742. The null leaves
// the reader's zoom unchanged. A page index out of range throws, so both callers test it
// beforehand.
std::string Writer::destination(const Destination& d) const {
  const PageRecord& p = m_pages.at(d.page);
  return fmt::format("[{} /XYZ {} {} null]", ref(p.object), number(d.x), number(p.height - d.y));
}

// Writes the outline under the already reserved object `outlines`. The outline must not be empty,
// as the walk takes the first and last entry of every list it is given.
void Writer::write_outline(uint32_t outlines) {
  // Items are written depth first; each knows its parent and siblings.
  struct Walk {
    Writer& w;
    // Returns the number of visible descendants (all are open).
    size_t items(const std::vector<OutlineNode>& nodes, uint32_t parent, uint32_t& first, uint32_t& last) {
      std::vector<uint32_t> ids;
      // All siblings get their numbers before any of them is written, since /Next points to an
      // entry whose body does not exist yet.
      for (size_t i = 0; i < nodes.size(); ++i) ids.push_back(w.m_objects->reserve());
      // Counts the entries of this level and, below, those of all deeper ones. Two chapters, the
      // first with three sections, give /Count 3 on that chapter and 5 on the root.
      size_t total = nodes.size();
      for (size_t i = 0; i < nodes.size(); ++i) {
        const OutlineNode& n = nodes[i];
        std::string body = fmt::format("<< /Title {} /Parent {}", text_string(n.title), ref(parent));
        if (i > 0) body += fmt::format(" /Prev {}", ref(ids[i - 1]));
        if (i + 1 < nodes.size()) body += fmt::format(" /Next {}", ref(ids[i + 1]));
        // An entry whose page does not exist keeps its title and place but leads nowhere.
        if (n.dest.page < w.m_pages.size()) body += fmt::format(" /Dest {}", w.destination(n.dest));
        if (!n.children.empty()) {
          uint32_t f = 0, l = 0;
          const size_t below = items(n.children, ids[i], f, l);
          total += below;
          body += fmt::format(" /First {} /Last {} /Count {}", ref(f), ref(l), below);
        }
        body += " >>";
        w.m_objects->put(ids[i], std::move(body));
      }
      first = ids.front();
      last = ids.back();
      return total;
    }
  };
  uint32_t first = 0, last = 0;
  const size_t count = Walk{*this}.items(m_outline, outlines, first, last);
  m_objects->put(outlines,
                 fmt::format("<< /Type /Outlines /First {} /Last {} /Count {} >>", ref(first), ref(last), count));
}

// Writes the structure elements, then the parent tree that leads from a page's marked content back
// to its element. It must run before the page dictionaries are written, because it sets each
// page's struct_parents, and it uses up m_tags. Untagged output returns nothing and leaves the
// tags alone.
std::optional<uint32_t> Writer::write_struct_tree() {
  using namespace std::string_view_literals;
  if (!m_options.tagged) return std::nullopt;
  const uint32_t root = m_objects->reserve();
  // Page → marked-content id → the element that owns it (0: none; object
  // numbers start at 1). A row is made for a page once one of its ids is
  // owned.
  std::vector<std::vector<uint32_t>> owners(m_pages.size());
  // The tree is taken apart as it is written: a long document has an
  // element for every paragraph, and its serialised form is made while the
  // nodes already written are given back.
  struct Walk {
    Writer& w;
    std::vector<std::vector<uint32_t>>& owners;
    // Writes one element with everything below it and returns its number. The number is reserved
    // first, so that children can name their parent before its body is complete. The recursion is
    // as deep as the tags are nested.
    uint32_t element(TagNode& node, uint32_t parent) {
      const uint32_t id = w.m_objects->reserve();
      // /Pg comes from the first marked content directly under the element on an existing page;
      // content of nested elements does not count.
      std::optional<uint32_t> first_page;
      for (const TagChild& child : node.children) {
        if (const auto* mc = std::get_if<McRef>(&child.value); mc && mc->page < w.m_pages.size()) {
          first_page = mc->page;
          break;
        }
      }
      // Room for the element's head and its kids at their usual lengths
      // (a reference to marked content is about 40 bytes), so the body is
      // not grown again and again while it is written.
      std::string body;
      body.reserve(80 + node.type.size() + 44 * node.children.size());
      body += "<< /Type /StructElem /S "sv;
      append_name(body, node.type);
      body += " /P "sv;
      append_uint(body, parent);
      body += " 0 R"sv;
      if (first_page) {
        body += " /Pg "sv;
        append_uint(body, w.m_pages[*first_page].object);
        body += " 0 R"sv;
      }
      if (node.title) body += fmt::format(" /T {}", text_string(*node.title));
      if (node.alt) body += fmt::format(" /Alt {}", text_string(*node.alt));
      body += " /K ["sv;
      // Each kid written whole into a buffer of its own and appended once:
      // a long document has a kid for every line of text.
      char kid[80];
      for (TagChild& child : node.children) {
        if (const auto* mc = std::get_if<McRef>(&child.value)) {
          // Content on a page that does not exist is left out of the kids.
          if (mc->page >= w.m_pages.size()) continue;
          // Ids beyond the page's count are never looked up.
          if (const uint32_t count = w.m_pages[mc->page].mcids; mc->mcid < count) {
            std::vector<uint32_t>& row = owners[mc->page];
            if (row.empty()) row.assign(count, 0);
            // Should two elements claim the same identifier, the one handled last owns it in the
            // parent tree.
            row[mc->mcid] = id;
          }
          // With two ten-digit numbers this kid is 53 bytes long, within the 80 of the buffer.
          // Recheck that sum when the text grows, as put does not test for room.
          char* at = put(kid, "<< /Type /MCR /Pg "sv);
          at = std::to_chars(at, kid + sizeof kid, w.m_pages[mc->page].object).ptr;
          at = put(at, " 0 R /MCID "sv);
          at = std::to_chars(at, kid + sizeof kid, mc->mcid).ptr;
          at = put(at, " >> "sv);
          body.append(kid, static_cast<size_t>(at - kid));
        } else {
          const uint32_t sub = element(*std::get<Box<TagNode>>(child.value), id);
          char* at = std::to_chars(kid, kid + sizeof kid, sub).ptr;
          at = put(at, " 0 R "sv);
          body.append(kid, static_cast<size_t>(at - kid));
        }
      }
      // Swapping with an empty vector gives the memory back at once, whereas clear would keep the
      // capacity.
      std::vector<TagChild>().swap(node.children);
      body += "] >>"sv;
      w.m_objects->put(id, std::move(body));
      return id;
    }
    // Copies without a terminator and returns the place where the next piece goes.
    static char* put(char* at, std::string_view text) {
      std::memcpy(at, text.data(), text.size());
      return at + text.size();
    }
  };
  Walk walk{*this, owners};
  // Readers expect one Document element under the root, holding the
  // document's elements.
  const uint32_t document = m_objects->reserve();
  std::string top;
  // A node is removed only after its element is written, because element works on it by reference.
  // Memory thus shrinks as the output grows.
  while (!m_tags.empty()) {
    // Written in place: a long document has an entry for every paragraph.
    append_uint(top, walk.element(m_tags.front(), document));
    top += " 0 R "sv;
    m_tags.pop_front();
  }
  m_objects->put(document,
                 fmt::format("<< /Type /StructElem /S /Document /P {} /K [{}] >>", ref(root), top));
  std::string nums;
  uint32_t next_key = 0;
  for (size_t p = 0; p < m_pages.size(); ++p) {
    // Keys count only pages with marked content: pages with 2, 0 and 1 identifiers get key 0, none
    // and key 1, and the next free key is 2.
    if (m_pages[p].mcids == 0) continue;
    m_pages[p].struct_parents = next_key;
    std::string row;
    const std::vector<uint32_t>& owned = owners[p];
    for (uint32_t mcid = 0; mcid < m_pages[p].mcids; ++mcid) {
      // The position in a row is the identifier, so unowned ones need a null to keep the rest in
      // place: owners 12, none and 15 give "12 0 R null 15 0 R".
      const uint32_t owner = owned.empty() ? 0 : owned[mcid];
      if (owner != 0) {
        append_uint(row, owner);
        row += " 0 R "sv;
      } else {
        row += "null "sv;
      }
    }
    std::vector<uint32_t>().swap(owners[p]);
    nums += fmt::format("{} [{}] ", next_key, row);
    ++next_key;
  }
  m_objects->put(root, fmt::format("<< /Type /StructTreeRoot /K {} /ParentTree << /Nums [{}] >> "
                                   "/ParentTreeNextKey {} >>",
                                   ref(document), nums, next_key));
  return root;
}

// Empty fields are left out entirely. Several authors become one string, as this dictionary has a
// single /Author entry, while write_xmp lists them separately.
uint32_t Writer::write_info() const {
  const Metadata& m = m_metadata;
  std::string body = "<< /Creator " + text_string("Brivel") + " /Producer " + text_string("Brivel");
  if (!m.title.empty()) body += " /Title " + text_string(m.title);
  if (!m.authors.empty()) body += " /Author " + text_string(join(m.authors, "; "));
  if (!m.subject.empty()) body += " /Subject " + text_string(m.subject);
  if (!m.keywords.empty()) body += " /Keywords " + text_string(join(m.keywords, ", "));
  if (m.created) {
    const std::string date = pdf_date(*m.created);
    // The date can stand in a literal string because it holds no parentheses or backslashes.
    // Creation and modification get the same time.
    body += fmt::format(" /CreationDate ({}) /ModDate ({})", date, date);
  }
  body += " >>";
  return m_objects->add(std::move(body));
}

// Repeats the metadata of write_info as an XML packet, from the same fields so that the two agree,
// and adds the language. Document text passes through xml_escape; the tag names are fixed.
uint32_t Writer::write_xmp() const {
  const Metadata& m = m_metadata;
  std::string x =
      "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
      "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n"
      "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
      "<rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
      "xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\" xmlns:pdf=\"http://ns.adobe.com/pdf/1.3/\">\n"
      "<xmp:CreatorTool>Brivel</xmp:CreatorTool>\n<pdf:Producer>Brivel</pdf:Producer>\n";
  // A Seq keeps its items in order, which matters for authors; a Bag has no order.
  const auto list = [&](std::string_view tag, std::string_view kind, const std::vector<std::string>& items) {
    x += fmt::format("<{}><rdf:{}>", tag, kind);
    for (const std::string& item : items) x += fmt::format("<rdf:li>{}</rdf:li>", xml_escape(item));
    x += fmt::format("</rdf:{}></{}>\n", kind, tag);
  };
  // Title and description are language alternatives in XMP, so even a single text needs the
  // x-default item around it.
  const auto alt = [&](std::string_view tag, const std::string& text) {
    x += fmt::format("<{}><rdf:Alt><rdf:li xml:lang=\"x-default\">{}</rdf:li></rdf:Alt></{}>\n", tag,
                     xml_escape(text), tag);
  };
  if (!m.title.empty()) alt("dc:title", m.title);
  if (!m.authors.empty()) list("dc:creator", "Seq", m.authors);
  if (!m.subject.empty()) alt("dc:description", m.subject);
  if (!m.keywords.empty()) {
    list("dc:subject", "Bag", m.keywords);
    x += fmt::format("<pdf:Keywords>{}</pdf:Keywords>\n", xml_escape(join(m.keywords, ", ")));
  }
  if (!m.language.empty()) list("dc:language", "Bag", {m.language});
  if (m.created) {
    const std::string date = xmp_date(*m.created);
    x += fmt::format("<xmp:CreateDate>{}</xmp:CreateDate>\n<xmp:ModifyDate>{}</xmp:ModifyDate>\n", date, date);
  }
  x += "</rdf:Description>\n</rdf:RDF>\n</x:xmpmeta>\n<?xpacket end=\"w\"?>";
  // Left uncompressed so that tools reading only the packet find it.
  return m_objects->add_stream("/Type /Metadata /Subtype /XML", x, Compression::None);
}

// Writes everything that needs the complete page list and returns the catalog and info numbers. It
// is meant to run once per writer, since it uses up the tags and fills the reserved objects.
std::expected<Writer::Ends, PdfError> Writer::finish_objects() {
  // Ending the open page comes first, so that its pushes are checked before the fault is tested.
  if (m_surface) end_page();
  if (!m_fault.empty()) return std::unexpected(PdfError::write(m_fault));
  if (m_pages.empty()) return std::unexpected(PdfError{PdfError::Kind::NoPages, 0, {}, std::nullopt});
  // By now no page can draw any more glyphs, so the fonts can be written with all that was used.
  if (auto failed = m_fonts->write(*m_objects)) return std::unexpected(std::move(*failed));

  const std::optional<uint32_t> struct_root = write_struct_tree();
  for (size_t i = 0; i < m_pages.size(); ++i) {
    const PageRecord& p = m_pages[i];
    std::string annots;
    for (const Link& link : p.links) {
      // A rectangle goes from the lower left to the upper right corner, so the layout's bottom
      // edge y1 comes first: edges 83 and 105 on a page 842 high become 737 and 759.
      std::string annot = fmt::format("<< /Type /Annot /Subtype /Link /Rect [{} {} {} {}] /Border [0 0 0]",
                                      number(link.x0), number(p.height - link.y1), number(link.x1),
                                      number(p.height - link.y0));
      if (const auto* dest = std::get_if<Destination>(&link.target)) {
        // A link to a page that does not exist is dropped whole, with its description.
        if (dest->page >= m_pages.size()) continue;
        annot += " /Dest " + destination(*dest);
      } else if (const auto& uri = std::get<std::string>(link.target); uri_allowed(uri)) {
        annot += " /A << /Type /Action /S /URI /URI " + hex_string(uri) + " >>";
      }
      if (!link.contents.empty()) annot += " /Contents " + text_string(link.contents);
      annot += " >>";
      annots += ref(m_objects->add(std::move(annot)));
      annots += ' ';
    }
    std::string body = fmt::format("<< /Type /Page /Parent {} /MediaBox [0 0 {} {}] /Resources << {}>> /Contents {}",
                                   ref(m_pages_root), number(p.width), number(p.height), p.resources,
                                   ref(p.contents));
    if (!annots.empty()) body += fmt::format(" /Annots [{}]", annots);
    // The key of this page's row in the parent tree; pages without marked content have none.
    if (p.struct_parents) body += fmt::format(" /StructParents {}", *p.struct_parents);
    body += " >>";
    m_objects->put(p.object, std::move(body));
  }
  std::string kids;
  for (const PageRecord& p : m_pages) kids += ref(p.object) + ' ';
  m_objects->put(m_pages_root, fmt::format("<< /Type /Pages /Kids [{}] /Count {} >>", kids, m_pages.size()));

  std::string catalog = fmt::format("<< /Type /Catalog /Pages {}", ref(m_pages_root));
  // An empty outline must not reach write_outline, and the catalog then asks for no outline panel
  // either.
  if (!m_outline.empty()) {
    const uint32_t outlines = m_objects->reserve();
    write_outline(outlines);
    catalog += fmt::format(" /Outlines {} /PageMode /UseOutlines", ref(outlines));
  }
  catalog += fmt::format(" /Metadata {}", ref(write_xmp()));
  if (!m_metadata.language.empty()) catalog += " /Lang " + text_string(m_metadata.language);
  if (struct_root) catalog += fmt::format(" /MarkInfo << /Marked true >> /StructTreeRoot {}", ref(*struct_root));
  catalog += " >>";
  const uint32_t root = m_objects->add(std::move(catalog));
  return Ends{root, write_info()};
}

namespace {

// Both outputs, a string and a byte vector, have units of one byte, so the text can be copied in
// under the output's own type.
template <typename Out>
void append(Out& out, std::string_view text) {
  using Unit = typename Out::value_type;
  const auto* p = reinterpret_cast<const Unit*>(text.data());
  out.insert(out.end(), p, p + text.size());
}

}  // namespace

// Sends header, objects, cross-reference table and trailer to `put`, stopping with false as soon
// as it refuses a piece. Bodies are taken out of the store on the way, so the same objects cannot
// be sent twice.
template <typename Put>
bool Writer::emit(const Ends& ends, Put&& put) {
  // The file's identifier is a hash of its content, so equal input gives
  // equal bytes; the hashes are fed as the pieces go out.
  SipHasher13 hashes[2];
  // Different first bytes make the two hashes differ for the same content; together they give the
  // 32 hex digits of the identifier.
  hashes[0].write_u8(1);
  hashes[1].write_u8(2);
  // The hashes do not depend on how their input is split, and a file is
  // mostly small pieces (object heads and ends, short bodies): those are
  // hashed in batches, each large piece as it is.
  constexpr size_t BATCH = 16 * 1024;
  std::string batch;
  batch.reserve(BATCH);
  const auto hash_batch = [&] {
    for (SipHasher13& h : hashes) h.write(batch);
    batch.clear();
  };
  size_t offset = 0;
  // The path for all bytes that count towards the identifier and the offsets: it hashes, counts
  // and passes on. Writing an object past it would shift every later offset.
  const auto content = [&](std::string_view piece) {
    // What is pending is hashed before a piece that no longer fits, which keeps the bytes in
    // order: 16000 pending and 500 new exceed 16384, so the batch is emptied and the 500 start the
    // next one.
    if (batch.size() + piece.size() > BATCH) hash_batch();
    if (piece.size() >= BATCH) {
      for (SipHasher13& h : hashes) h.write(piece);
    } else {
      batch += piece;
    }
    offset += piece.size();
    return put(piece);
  };
  // The four bytes above 127 in the second line tell other programs that the file is binary.
  if (!content("%PDF-1.7\n%\xE2\xE3\xCF\xD3\n")) return false;
  std::vector<size_t> offsets;
  offsets.reserve(m_objects->size());
  for (uint32_t id = 1; id <= m_objects->size(); ++id) {
    // Taken before the object's head, as the table must point at its number.
    offsets.push_back(offset);
    std::string head;
    append_uint(head, id);
    head += " 0 obj\n";
    if (!content(head)) return false;
    // Each body is freed once it is passed on.
    if (m_objects->written(id)) {
      if (!content(m_objects->take(id))) return false;
    } else if (!content("null")) {
      return false;
    }
    if (!content("\nendobj\n")) return false;
  }
  // The last batch must be hashed before the hashes are read. Table and trailer go straight to
  // `put`, since the trailer contains the identifier itself.
  hash_batch();
  std::string id;
  for (const SipHasher13& h : hashes) id += fmt::format("{:016X}", h.finish());
  const size_t xref = offset;
  // The table goes out as one piece: an entry per object, each offset
  // zero-padded to ten digits.
  std::string table = fmt::format("xref\n0 {}\n0000000000 65535 f \n", m_objects->size() + 1);
  table.reserve(table.size() + 20 * offsets.size());
  // Each entry has to be exactly 20 bytes, because readers find entries by multiplication: offset
  // 1234 becomes "0000001234 00000 n" with a space and a line feed.
  for (const size_t off : offsets) {
    char digits[24];
    const auto n = static_cast<size_t>(std::to_chars(digits, digits + sizeof digits, off).ptr - digits);
    if (n < 10) table.append(10 - n, '0');
    table.append(digits, n);
    table += " 00000 n \n";
  }
  if (!put(std::string_view(table))) return false;
  // /Size is one more than the highest number because entry 0 counts. A new file has the same
  // identifier in both places.
  return put(fmt::format("trailer\n<< /Size {} /Root {} /Info {} /ID [<{}> <{}>] >>\nstartxref\n{}\n%%EOF\n",
                         m_objects->size() + 1, ref(ends.root), ref(ends.info), id, id, xref));
}

// Runs finish_objects and emit into one buffer; finish and finish_bytes differ only in the
// buffer's type.
template <typename Out>
std::expected<Out, PdfError> Writer::finish_as() {
  const auto ends = finish_objects();
  if (!ends) return std::unexpected(ends.error());
  Out out;
  // The file is made at its full size at once, and each body is freed as
  // it is copied in: a long document's streams are never held three times.
  size_t total = 256;
  // The 64 bytes cover an object's head, end and table entry, 46 at ten-digit numbers, and the 256
  // above are for header and trailer. An estimate too low would only make the buffer grow.
  for (uint32_t id = 1; id <= m_objects->size(); ++id) total += m_objects->body(id).size() + 64;
  out.reserve(total);
  emit(*ends, [&](std::string_view piece) {
    append(out, piece);
    return true;
  });
  return out;
}

// Does all the work that can fail with a message, so that a caller learns of errors before the
// first byte goes to its sink.
std::expected<void, PdfError> Writer::prepare() {
  auto ends = finish_objects();
  if (!ends) return std::unexpected(std::move(ends).error());
  m_prepared = *ends;
  return {};
}

// Streams the file that prepare made ready. False means that nothing was prepared or that the sink
// refused a piece.
bool Writer::write_prepared(const std::function<bool(std::string_view)>& sink) {
  if (!m_prepared) return false;
  const Ends ends = *m_prepared;
  // Cleared before sending, because the bodies leave the store while they are written: a second
  // call returns false, even after a sink that stopped halfway.
  m_prepared.reset();
  return emit(ends, sink);
}

std::expected<std::string, PdfError> Writer::finish() { return finish_as<std::string>(); }

std::expected<std::vector<uint8_t>, PdfError> Writer::finish_bytes() { return finish_as<std::vector<uint8_t>>(); }

}  // namespace brivel::pdf
