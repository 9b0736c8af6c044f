#pragma once
// Forward declarations of the DOCX layer, for headers that name its types
// without needing their definitions.

namespace brivel::docx {

class DocxError;
class Flavor;
class El;
class Node;
struct Attr;
class W;
class Package;
struct Rel;
struct Rels;
struct ContentTypes;
struct EmbeddedManifest;
struct EmbeddedPart;

}  // namespace brivel::docx
