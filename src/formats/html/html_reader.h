#pragma once
// The HTML reader: any text into a flow and a document, never failing. One
// forward pass of the tokenizer (lexer.h) hands tags to the tree builder
// (builder.h); this driver turns text into paragraph content itself:
// white space collapsed or kept, preformatted lines, the document title.
// Missing, stray and misnested tags are coped with; unterminated comments,
// tags and raw-text elements run to the end; at most 50,000,000 tokens are
// read.
//
// Pictures given inline as "data:" URIs are always read; others are asked
// of the caller's loader, which may give nothing (the picture then leaves
// its alternative text). Choosing the character set is `decode`'s job
// (entities.h), before the text gets here.

#include "formats/html/builder.h"
#include "formats/model/flow.h"

#include "doc/fwd.h"

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>

namespace brivel::formats::html {

/// The flow of a page, with pictures only from "data:" URIs.
model::Flow parse(std::string_view text);
/// The flow of a page, other pictures asked of `loader`; `report` (when
/// given) says what was passed over.
model::Flow parse_with(std::string_view text, const ImageLoader& loader, const ReadLimits& limits = {},
                       ReadReport* report = nullptr);
/// The document of a page (pictures from "data:" URIs only).
doc::Document import(std::string_view text);
/// The document of a page, other pictures asked of `loader`.
doc::Document import_with(std::string_view text, const ImageLoader& loader);

/// The document of a page within the limits: the message "documents of
/// more than {n} paragraphs are not opened" when the page holds more
/// paragraphs and cells than `limits.max_blocks`.
[[nodiscard]] std::expected<doc::Document, std::string> read_text(std::string_view text, const ImageLoader& loader,
                                                                  const ReadLimits& limits = {},
                                                                  ReadReport* report = nullptr);
/// read_text of the bytes of an HTML file, decoded by `decode`.
[[nodiscard]] std::expected<doc::Document, std::string> read(std::span<const uint8_t> bytes, const ImageLoader& loader,
                                                             const ReadLimits& limits = {},
                                                             ReadReport* report = nullptr);

}  // namespace brivel::formats::html
