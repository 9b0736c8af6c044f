#pragma once
// Block: one element of a story's or a cell's block list, a paragraph or a
// table. Lists hold blocks through Arc, so copying a document copies
// references only and an edit unshares just the blocks on its way.
//
// JSON: {"kind": "para" | "table", ...the record's members}; the tag is
// written first and read wherever it stands. Inside a table cell the tag may
// also be the arm's number (0 paragraph, 1 table).

#include "doc/text/paragraph.h"
#include "doc/table/table.h"
#include "json/fwd.h"

#include <variant>

namespace brivel::doc {

struct Block {
  // A table is kept out of line: its record is several times a paragraph's,
  // and most blocks of a long document are paragraphs.
  std::variant<Paragraph, Box<Table>> value;

  Block() = default;
  // Out of line (defined in the .cpp): the record is large, and inline
  // special members would be generated again in every file that copies it.
  Block(const Block&);
  Block(Block&&) noexcept;
  Block& operator=(const Block&);
  Block& operator=(Block&&) noexcept;
  ~Block();
  Block(Paragraph p) : value(std::move(p)) {}  // NOLINT: a paragraph is a block
  Block(Table t) : value(Box<Table>(std::move(t))) {}  // NOLINT: a table is a block

  bool is_para() const { return value.index() == 0; }
  bool is_table() const { return value.index() == 1; }
  const Paragraph* para() const { return std::get_if<Paragraph>(&value); }
  Paragraph* para() { return std::get_if<Paragraph>(&value); }
  const Table* table() const {
    const Box<Table>* t = std::get_if<Box<Table>>(&value);
    return t ? &**t : nullptr;
  }
  Table* table() {
    Box<Table>* t = std::get_if<Box<Table>>(&value);
    return t ? &**t : nullptr;
  }

  friend bool operator==(const Block&, const Block&);
};

/// A new shared block.
inline Arc<Block> make_block(Block b) { return Arc<Block>(std::move(b)); }

}  // namespace brivel::doc

BRIVEL_JSON_DECLARE(brivel::doc::Table)
BRIVEL_JSON_DECLARE(brivel::doc::Row)
BRIVEL_JSON_DECLARE(brivel::doc::Cell)
/// A block as an element of a story's list (the tag must be a name).
BRIVEL_JSON_DECLARE(brivel::doc::Block)
/// A JSON array of blocks.
BRIVEL_JSON_DECLARE(brivel::doc::BlockList)

