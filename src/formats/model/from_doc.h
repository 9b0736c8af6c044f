#pragma once
// From a document to a flow: the first step of every writer. Decides what
// survives the trip to a simpler format: the character formats a Fmt
// holds, the styles that mark headings, titles, quotations, code and
// rules, list membership, merged cells, pictures (their bytes shared, not
// copied), equations and bookmarks. Hidden and deleted text, headers,
// footers, notes, comments, section breaks, shapes and graphics without a
// description are left out. The document is only read.

#include "formats/model/flow.h"

#include "doc/fwd.h"

#include <optional>
#include <string_view>
#include <vector>

namespace brivel::formats::model {

/// The flow of the document's body and core properties.
Flow from_doc(const doc::Document& document);
/// The flow blocks of a block list; tables inside eight enclosing tables
/// are dissolved into their cells' blocks.
std::vector<FBlock> flow_blocks(const doc::Document& document, const doc::BlockList& blocks, uint32_t depth);
/// The paragraphs one document paragraph becomes (at least one; a page
/// break starts a new one).
std::vector<Para> flow_paras(const doc::Document& document, const doc::Paragraph& paragraph);

struct ParaKindOf {
  ParaKind kind = ParaKind::Normal;
  /// 1-6 for a heading, else 0.
  uint8_t level = 0;
  std::optional<ListInfo> list;
  /// The name of a paragraph style that no kind stands for (Para::style).
  std::string style;
};
/// The kind, heading level and list membership of a paragraph. The heading
/// level comes from the resolved outline level (0-8; body text has none).
ParaKindOf para_kind(const doc::Document& document, const doc::Paragraph& paragraph);

/// Whether a style id or name marks code ("Source Code", "HTML
/// Preformatted", "Plain Text", "Code Block", …).
bool is_code_style(std::string_view name);
/// Whether a font is monospaced by its name.
bool is_mono(std::string_view font);

/// The inlines with every equation turned into unformatted text joined to
/// its neighbours; without an equation the given list itself is returned,
/// else `storage` is filled and returned.
const std::vector<Inline>& equations_as_text(const std::vector<Inline>& inlines, std::vector<Inline>& storage);

}  // namespace brivel::formats::model
