#pragma once
// zotero::rich: the citation text Zotero sends (plain text, RTF or HTML)
// as paragraphs of the model. The formatting at the field decides the look;
// of Zotero's rich text only the emphasis a citation style needs is taken
// over, and only links that are safe to follow.

#include "doc/edit/fragment.h"
#include "doc/props/char_props.h"

#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace brivel::doc {
class Document;
class Paragraph;
}  // namespace brivel::doc

namespace brivel::zotero::rich {

/// The most paragraphs (lines or blocks) a citation text may have; a longer
/// one is refused with a message naming the limit.
inline constexpr size_t MAX_PARAGRAPHS = 100'000;

/// The paragraphs of the text in `base`: with `rich`, RTF when it starts
/// (after white space) with "{\rtf", else HTML when it holds "<", else
/// plain; trailing blank paragraphs dropped, one always kept.
[[nodiscard]] std::expected<doc::Fragment, std::string> fragment(std::string_view text, bool rich,
                                                                 const doc::CharProps& base);
/// The paragraphs of a document read from rich text, tables skipped; each
/// run keeps bold, italic, underline, strike, small caps, caps, vertical
/// alignment and a safe link, everything else from `base`.
[[nodiscard]] std::expected<std::vector<doc::Paragraph>, std::string> from_doc(const doc::Document& document,
                                                                             const doc::CharProps& base);
/// One paragraph per line, carriage returns at line ends dropped.
[[nodiscard]] std::expected<std::vector<doc::Paragraph>, std::string> plain(std::string_view text,
                                                                          const doc::CharProps& base);

}  // namespace brivel::zotero::rich
