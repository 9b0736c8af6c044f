#pragma once
// From a flow to a new document: the last step of every reader but plain
// text. Paragraph kinds become the built-in styles (Heading1-6, Title,
// Quote, a "Code" style made when needed), formats become character
// properties, every list the flow names one list of the document (its
// items restarting a level where their numbers say so) and every run of
// other list paragraphs a list of its own, tables document tables on a
// grid, pictures entries of the picture store.

#include "formats/model/flow.h"

#include "doc/fwd.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brivel::formats::model {

/// The flow as a new document; never fails (content it can't use is
/// dropped). The document ends every story with a paragraph.
doc::Document to_doc(const Flow& flow);

/// Whether a paragraph of `kind` (for headings also of `level`) occurs in
/// the blocks or the cells of their tables; false past depth 8.
bool uses_kind(const std::vector<FBlock>& blocks, ParaKind kind, uint8_t level, uint32_t depth);

/// The text with control characters other than tab, line feed, page break
/// and column break dropped, and U+007F-U+009F and U+FFFC.
std::string clean_text(std::string_view text);

/// The character properties of a text inline. A link target is kept only
/// when it is safe to follow (http, https, mailto or relative): a hostile
/// file's "javascript:" stays text without a link.
doc::CharProps char_props(const Fmt& fmt);

}  // namespace brivel::formats::model
