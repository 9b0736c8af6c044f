#pragma once
// Forward declarations of the PDF component.

namespace brivel::pdf {
class Writer;
class Surface;
class Exporter;
struct PdfError;
struct Path;
struct Paint;
}  // namespace brivel::pdf
