/*
 * Defines Block's copies, moves and equality memberwise; a paragraph never equals a table, as the
 * variants' alternatives differ.
 */
#include "doc/block/block.h"

namespace brivel::doc {

Block::Block(const Block&) = default;
Block::Block(Block&&) noexcept = default;
Block& Block::operator=(const Block&) = default;
Block& Block::operator=(Block&&) noexcept = default;
Block::~Block() = default;
bool operator==(const Block&, const Block&) = default;

}  // namespace brivel::doc
