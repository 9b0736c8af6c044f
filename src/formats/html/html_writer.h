#pragma once
// The HTML writer: a document as one self-contained page (a fixed head
// with the document's properties and a small style sheet; pictures inline
// as data URIs), printed from the document's flow.

#include "formats/model/flow.h"

#include "doc/fwd.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brivel::formats::html {

/// The page of a document; its language is the default character
/// language of the style sheet, else "en". Never fails.
std::string export_doc(const doc::Document& document);
/// The page of a flow.
std::string export_flow(const model::Flow& flow, std::string_view lang);
/// Appends the markup of the blocks; tables inside eight enclosing tables
/// write nothing.
void blocks_html(const std::vector<model::FBlock>& blocks, std::string& out, uint32_t depth);
/// One paragraph as a heading, title, rule or "p" element.
std::string para_html(const model::Para& para);
/// Empty, or ` style="…"` with the alignment and a page break before.
std::string para_attrs(bool page_break, std::optional<doc::Align> align);
/// The inline markup of a paragraph's content (equations as their text).
std::string inlines_html(const std::vector<model::Inline>& inlines);
/// The text escaped for element content and double-quoted attributes:
/// "&", "<", ">" and '"' as references, page and column breaks dropped.
std::string esc(std::string_view text);

}  // namespace brivel::formats::html
