#pragma once
// The names that chart and SmartArt parts written from their data carry
// beside the namespaces of uris.h (which their roots declare): the prefix
// of the built-in layout, colour and quick-style definitions, and the
// content types of the parts. Readers and writers of those parts take them
// from here, so that what is written and what is recognised on reading
// never drift apart.

#include "docx/uris.h"

#include <string_view>

namespace brivel::docx::uri {

/// The built-in definitions are this prefix followed by a kind and a name,
/// such as "layout/process1".
inline constexpr std::string_view BUILTIN_URN_PREFIX = "urn:microsoft.com/office/officeart/2005/8/";

inline constexpr std::string_view CT_CHART = "application/vnd.openxmlformats-officedocument.drawingml.chart+xml";
inline constexpr std::string_view CT_DIAGRAM_DATA =
    "application/vnd.openxmlformats-officedocument.drawingml.diagramData+xml";
inline constexpr std::string_view CT_DIAGRAM_LAYOUT =
    "application/vnd.openxmlformats-officedocument.drawingml.diagramLayout+xml";
inline constexpr std::string_view CT_DIAGRAM_STYLE =
    "application/vnd.openxmlformats-officedocument.drawingml.diagramStyle+xml";
inline constexpr std::string_view CT_DIAGRAM_COLORS =
    "application/vnd.openxmlformats-officedocument.drawingml.diagramColors+xml";
inline constexpr std::string_view CT_DIAGRAM_DRAWING = "application/vnd.ms-office.drawingml.diagramDrawing+xml";

}  // namespace brivel::docx::uri
