// Font files as the catalog reads them (collection header, table directory,
// name, OS/2 and fvar tables), as faces are made from them (character map,
// shaping), as a MATH table, as an added user font and as the fallback
// search reads its character ranges.
#include "fonts/font_db.h"
#include "fonts/math.h"
#include "fonts/shape.h"

#include <algorithm>

using namespace brivel::fonts;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const Bytes bytes(data, size);
  const ReadAt read_at = [&](uint64_t offset, std::span<uint8_t> out) {
    if (offset > size || size - offset < out.size()) return false;
    std::copy_n(data + offset, out.size(), out.begin());
    return true;
  };
  if (const auto offsets = fontdb::catalog_face_offsets(read_at)) fontdb::file_face_names(read_at, *offsets);
  const FontData font = FontData::compiled_in(bytes);  // used in place; outlives the faces made here
  for (const Found& f : fontdb::enumerate_faces(bytes, std::min(sfnt::face_count(bytes), 4u))) {
    const auto face = make_face(font, f.index, f.family, f.style, f.legacy_family, f.variations);
    if (!face) continue;
    face->covers(U'A');
    face->chars();
    shape(*face, "office AV שָׁלוֹם مرحبا 漢字", {});
    if (const auto opened = face->reader_font())
      if (const auto table = opened->table(make_tag("MATH"))) math::parse(*table);
  }
  math::parse(bytes);
  // The decoders have no guard around them: adding the bytes as a user font
  // (WOFF and WOFF2 unpacking included) and reading their character ranges
  // for the fallback search must hold by themselves.
  fontdb::file_char_ranges(bytes);
  static const auto db = FontDb::with_font_dirs({});
  if (const auto added = db->install_font("fuzz.ttf", bytes))
    for (const std::string& family : added->first.families()) (void)db->remove_user_font(family);
  return 0;
}
