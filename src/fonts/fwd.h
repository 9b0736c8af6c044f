#pragma once
// Forward declarations of the fonts component's main types.

#include <memory>

namespace brivel::fonts {

class FontFace;
class FaceRef;
class FontData;
struct Found;
struct LocalName;
struct Outline;
struct ShapedGlyph;
struct FontFeature;
struct CatalogEntry;
struct UserFont;
namespace fontdb {
class FontDb;
}
using fontdb::FontDb;
namespace word {
struct Resolved;
}
namespace math {
struct MathTable;
}

/// A loaded face, shared by the database, its caches and its users.
using SharedFace = std::shared_ptr<const FontFace>;

}  // namespace brivel::fonts
