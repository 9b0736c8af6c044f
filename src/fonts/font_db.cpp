/*
 * Turns font bytes into faces and answers name and outline queries over them. Bytes pass through
 * enumerate_faces and faces_of into one shared face list, whether they are compiled in or handed
 * to add_fonts. Name queries read that list first, release its lock, have the catalog built, then
 * read the catalog under its own lock. Glyph outlines are drawn through HarfBuzz callbacks into a
 * pen and cached by face and glyph. Parsing and drawing happen outside the locks, which guard only
 * the state kept in Impl.
 */
#include "fonts/font_db.h"

#include "base/ascii.h"
#include "fonts/db_impl.h"
#include "fonts/embedded.h"
#include "fonts/hb_util.h"
#include "unicode/properties.h"

#include <algorithm>
#include <cstdlib>

namespace brivel::fonts::fontdb {

namespace {

// Makes the faces of font data (all faces its header lists) in order.
std::vector<SharedFace> faces_of(const FontData& data) {
  std::vector<SharedFace> out;
  const uint32_t count = sfnt::face_count(data.bytes());
  for (Found& found : enumerate_faces(data.bytes(), count)) {
    auto face = make_face(data, found.index, std::move(found.family), std::move(found.style),
                          std::move(found.legacy_family), std::move(found.variations));
    // A record that yields no face is skipped, so one bad face does not cost the others in its
    // file.
    if (!face) continue;
    // Set while the face is still mutable; a SharedFace points to a const face.
    face->names = std::move(found.names);
    out.push_back(std::move(face));
  }
  return out;
}

}  // namespace

std::vector<std::filesystem::path> system_font_dirs() {
  std::vector<std::filesystem::path> dirs;
  // Tells unset from set but empty. The view points into the process environment, so what is kept
  // gets copied into a path.
  const auto env = [](const char* name) -> std::optional<std::string_view> {
    const char* v = std::getenv(name);
    if (v == nullptr) return std::nullopt;
    return std::string_view(v);
  };
  // Empty parts are dropped: "a::b:" yields a, then b, and the trailing colon leaves an empty list
  // that ends the loop.
  const auto split = [](std::string_view list, const auto& each) {
    while (!list.empty()) {
      const size_t colon = list.find(':');
      const std::string_view part = list.substr(0, colon);
      if (!part.empty()) each(std::filesystem::path(part));
      if (colon == std::string_view::npos) break;
      list.remove_prefix(colon + 1);
    }
  };
  // One setting replaces the whole list, so tests see only their fixtures.
  if (const auto only = env("BRIVEL_FONT_DIRS")) {
    split(*only, [&](std::filesystem::path p) { dirs.push_back(std::move(p)); });
    return dirs;
  }
  dirs.push_back(std::filesystem::path(env("WINDIR").value_or("C:\\Windows")) / "Fonts");
  if (const auto local = env("LOCALAPPDATA"))
    dirs.push_back(std::filesystem::path(*local) / "Microsoft" / "Windows" / "Fonts");
  const auto home = env("HOME");
  const auto data_home = env("XDG_DATA_HOME");
  // An empty XDG_DATA_HOME counts as unset and falls to HOME; with neither, no per-user data
  // folder is added.
  if (data_home && !data_home->empty())
    dirs.push_back(std::filesystem::path(*data_home) / "fonts");
  else if (home && !home->empty())
    dirs.push_back(std::filesystem::path(*home) / ".local" / "share" / "fonts");
  const auto data_dirs = env("XDG_DATA_DIRS");
  split(data_dirs && !data_dirs->empty() ? *data_dirs : std::string_view("/usr/local/share:/usr/share"),
        [&](std::filesystem::path p) { dirs.push_back(p / "fonts"); });
  if (home && !home->empty()) dirs.push_back(std::filesystem::path(*home) / ".fonts");
  return dirs;
}

FontDb::FontDb(std::vector<std::filesystem::path> dirs) : m_impl(std::make_unique<Impl>()) {
  m_impl->dirs = std::move(dirs);
  // No lock is taken, since no other thread can see the object before the constructor returns.
  for (std::span<const uint8_t> block : compiled_in_blocks())
    for (SharedFace& face : faces_of(FontData::compiled_in(block))) m_impl->faces.push_back(std::move(face));
}

// Defined here because unique_ptr needs the complete Impl to delete it, and the header only
// declares it.
FontDb::~FontDb() = default;

FontDb& FontDb::global() {
  // Never destroyed: raster worker threads may still hold faces at exit.
  static FontDb* db = new FontDb(system_font_dirs());
  return *db;
}

std::unique_ptr<FontDb> FontDb::with_font_dirs(std::vector<std::filesystem::path> dirs) {
  // make_unique cannot reach the private constructor.
  return std::unique_ptr<FontDb>(new FontDb(std::move(dirs)));
}

const std::vector<std::filesystem::path>& FontDb::dirs() const { return m_impl->dirs; }

std::vector<Found> enumerate_faces(Bytes data, uint32_t count) {
  std::vector<Found> out;
  for (uint32_t i = 0; i < count; ++i) {
    const auto font = sfnt::Font::open(data, i);
    // Skipping does not renumber: later records still carry their true index i. One font may give
    // several records.
    if (!font) continue;
    for (Found& f : font_faces(*font, i)) out.push_back(std::move(f));
  }
  return out;
}

size_t FontDb::add_fonts(std::vector<std::vector<uint8_t>> files) {
  std::vector<SharedFace> made;
  // Parsing comes before the lock, so readers are not held up by it.
  for (std::vector<uint8_t>& file : files)
    for (SharedFace& face : faces_of(FontData::shared(std::move(file)))) made.push_back(std::move(face));
  // Held over both the check and the append, so two concurrent calls cannot add the same family
  // and style twice.
  std::unique_lock write(m_impl->faces_lock);
  size_t appended = 0;
  for (SharedFace& face : made) {
    // Also sees faces appended earlier in this loop, so of two equal faces in one batch the first
    // is kept and counted.
    const bool repeat = std::any_of(m_impl->faces.begin(), m_impl->faces.end(), [&](const SharedFace& f) {
      return ascii::iequals(f->family, face->family) && ascii::iequals(f->style, face->style);
    });
    if (repeat) continue;
    m_impl->faces.push_back(std::move(face));
    ++appended;
  }
  return appended;
}

bool FontDb::has_family(std::string_view name) {
  {
    std::shared_lock read(m_impl->faces_lock);
    for (const SharedFace& f : m_impl->faces)
      if (f->named(name)) return true;
  }
  // A loaded face has answered by now if it could, which spares the folder walk.
  ensure_catalog();
  {
    std::shared_lock read(m_impl->catalog_lock);
    for (const CatalogEntry& e : m_impl->catalog)
      if (ascii::iequals(e.family, name) || ascii::iequals(e.legacy_family, name)) return true;
  }
  // This call takes both locks again, so neither may still be held here.
  return english_family(name).has_value();
}

// Loaded faces win over catalog entries, and within each the first match in list order decides.
std::optional<std::string> FontDb::english_family(std::string_view name) {
  {
    std::shared_lock read(m_impl->faces_lock);
    for (const SharedFace& f : m_impl->faces)
      for (const LocalName& n : f->names)
        if (ascii::iequals(n.name, name)) return n.english;
  }
  ensure_catalog();
  std::shared_lock read(m_impl->catalog_lock);
  for (const CatalogEntry& e : m_impl->catalog)
    for (const LocalName& n : e.names)
      if (ascii::iequals(n.name, name)) return n.english;
  return std::nullopt;
}

std::vector<std::string> FontDb::families() {
  std::vector<std::string> names;
  {
    std::shared_lock read(m_impl->faces_lock);
    for (const SharedFace& f : m_impl->faces) {
      names.push_back(f->family);
      names.push_back(f->legacy_family);
    }
  }
  ensure_catalog();
  {
    std::shared_lock read(m_impl->catalog_lock);
    for (const CatalogEntry& e : m_impl->catalog) {
      names.push_back(e.family);
      names.push_back(e.legacy_family);
    }
  }
  std::vector<std::pair<std::string, std::string>> keyed;
  keyed.reserve(names.size());
  // std::move is only a cast here, so the lowercase key is made from n before the pair takes its
  // contents.
  for (std::string& n : names) keyed.emplace_back(unicode::to_lower(n), std::move(n));
  // Stable, so names with equal keys keep their gathering order and a loaded spelling wins over a
  // catalogued one.
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::string> out;
  for (auto& [key, n] : keyed) {
    // Equal names are now neighbours, so comparing with the last kept one is enough: "Arial",
    // "ARIAL", "Calibri" gives "Arial", "Calibri".
    if (!out.empty() && ascii::iequals(out.back(), n)) continue;
    out.push_back(std::move(n));
  }
  return out;
}

void FontDb::fonts_changed() {
  {
    // Cleared before the counter moves, so a thread that reads the new generation no longer sees
    // the old entries.
    std::unique_lock write(m_impl->styled_fallbacks_lock);
    m_impl->styled_fallbacks.map.clear();
  }
  m_impl->generation.fetch_add(1, std::memory_order_acq_rel);
}

uint64_t FontDb::generation() const { return m_impl->generation.load(std::memory_order_acquire); }

std::vector<UserFont> FontDb::user_fonts() const {
  std::shared_lock read(m_impl->user_lock);
  return m_impl->user.fonts;
}

// The copy shares ownership, so a caller can walk it without the lock and its faces outlive their
// removal from the list.
std::vector<SharedFace> FontDb::loaded_faces() const {
  std::shared_lock read(m_impl->faces_lock);
  return m_impl->faces;
}

std::vector<CatalogEntry> FontDb::catalog() const {
  std::shared_lock read(m_impl->catalog_lock);
  return m_impl->catalog;
}

uint32_t FontDb::catalog_version() const { return m_impl->catalog_version.load(std::memory_order_acquire); }

// ---------------------------------------------------------------- outlines

namespace {

// HarfBuzz passes the pen given to hb_font_get_glyph_shape as the second argument; the trailing
// pointer is the null user data from registration. Coordinates go through unchanged, so any
// conversion is left to the pen.
struct PenCalls {
  static void move_to(hb_draw_funcs_t*, void* pen, hb_draw_state_t*, float x, float y, void*) {
    static_cast<FlipPen*>(pen)->move_to(x, y);
  }
  static void line_to(hb_draw_funcs_t*, void* pen, hb_draw_state_t*, float x, float y, void*) {
    static_cast<FlipPen*>(pen)->line_to(x, y);
  }
  static void quad_to(hb_draw_funcs_t*, void* pen, hb_draw_state_t*, float cx, float cy, float x, float y, void*) {
    static_cast<FlipPen*>(pen)->quad_to(cx, cy, x, y);
  }
  static void cubic_to(hb_draw_funcs_t*, void* pen, hb_draw_state_t*, float c1x, float c1y, float c2x, float c2y,
                       float x, float y, void*) {
    static_cast<FlipPen*>(pen)->curve_to(c1x, c1y, c2x, c2y, x, y);
  }
  static void close(hb_draw_funcs_t*, void* pen, hb_draw_state_t*, void*) { static_cast<FlipPen*>(pen)->close(); }
};

// Built once under thread-safe static initialisation and shared by all drawing threads, which
// works because the pen arrives per call.
hb_draw_funcs_t* pen_funcs() {
  static hb_draw_funcs_t* funcs = [] {
    hb_draw_funcs_t* f = hb_draw_funcs_create();
    hb_draw_funcs_set_move_to_func(f, PenCalls::move_to, nullptr, nullptr);
    hb_draw_funcs_set_line_to_func(f, PenCalls::line_to, nullptr, nullptr);
    hb_draw_funcs_set_quadratic_to_func(f, PenCalls::quad_to, nullptr, nullptr);
    hb_draw_funcs_set_cubic_to_func(f, PenCalls::cubic_to, nullptr, nullptr);
    hb_draw_funcs_set_close_path_func(f, PenCalls::close, nullptr, nullptr);
    hb_draw_funcs_make_immutable(f);
    return f;
  }();
  return funcs;
}

Outline draw_outline(const FontFace& face, uint32_t glyph) {
  FlipPen pen;
  const auto font = face.reader_font();
  hb_font_t* hb_font = hb::font_for(face);
  // A face that does not open, a missing HarfBuzz font or a glyph past the last one leaves the pen
  // untouched, giving an empty outline.
  if (font && hb_font != nullptr && glyph < sfnt::glyph_count(*font))
    hb_font_get_glyph_shape(hb_font, glyph, pen_funcs(), &pen);
  return pen.take();
}

}  // namespace

std::shared_ptr<const Outline> FontDb::outline(const FontFace& face, uint32_t glyph) {
  // Face id in the high half, glyph in the low: id 3 and glyph 5 give 0x300000005.
  const uint64_t key = uint64_t{face.id} << 32 | glyph;
  {
    std::lock_guard guard(m_impl->outlines_lock);
    const auto it = m_impl->outlines.find(key);
    if (it != m_impl->outlines.end()) return it->second;
  }
  // Drawn without the lock, so two threads may draw the same glyph at once; the later insert just
  // replaces an equal outline.
  auto made = std::make_shared<const Outline>(draw_outline(face, glyph));
  std::lock_guard guard(m_impl->outlines_lock);
  // Emptying drops only the cache's references; outlines already handed out stay alive through
  // their shared_ptr.
  if (m_impl->outlines.size() >= MAX_OUTLINES) m_impl->outlines.clear();
  m_impl->outlines.insert_or_assign(key, made);
  return made;
}

}  // namespace brivel::fonts::fontdb

namespace brivel::fonts {

SharedFace last_resort_face() {
  static const SharedFace face = [] {
    // The names are supplied here, not read from the data, so the first compiled-in block must be
    // this font.
    auto made = make_face(FontData::compiled_in(compiled_in_blocks()[0]), 0, "Source Sans 3", "Regular",
                          "Source Sans 3", {});
    if (!made) {
      std::fputs("assertion failed: the compiled-in Source Sans 3 Regular parses\n", stderr);
      std::abort();
    }
    return SharedFace(std::move(made));
  }();
  return face;
}

}  // namespace brivel::fonts
