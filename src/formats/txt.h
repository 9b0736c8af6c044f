#pragma once
// Plain text files: reading bytes of unknown encoding into a document, one
// paragraph per line (without the flow), and writing the flow of a
// document as UTF-8 lines joined by "\r\n" (none after the last line; the
// line end of the format, kept on every system): tables as tab-separated
// rows, list items indented by tabs and labelled.
//
// The decoder is shared: whatever reads text of unknown encoding (the
// document input's content sniffing, data files) uses `decode`, and
// `is_text` is the test by which an unknown file is accepted as text.

#include "formats/model/flow.h"
#include "formats/model/list_counter.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace brivel::doc {
class Document;
}

namespace brivel::formats::txt {

/// Text from bytes: a UTF-8 byte-order mark (invalid sequences after it
/// become U+FFFD), a UTF-16 mark, UTF-16 without a mark guessed from the
/// zero bytes of the first 512 bytes, else valid UTF-8, else Windows-1252
/// byte by byte. Never fails.
std::string decode(std::span<const uint8_t> bytes);
/// The bytes as UTF-16 units in the given byte order (a final odd byte is
/// dropped, unpaired surrogates become U+FFFD); a mark is not removed.
std::string utf16(std::span<const uint8_t> bytes, bool little_endian);
/// Whether the bytes look like text: empty, a byte-order mark, UTF-16 with
/// at most 1 % control units, or no zero byte and at most 1 % control bytes
/// in the first 64 KiB; "%PDF-" is never text.
bool is_text(std::span<const uint8_t> bytes);
/// The decoded text with line ends normalised and control characters other
/// than tab, line feed and form feed dropped, one paragraph per line.
doc::Document import(std::span<const uint8_t> bytes);
/// The document as plain text bytes.
std::vector<uint8_t> export_doc(const doc::Document& document);
/// Appends the lines of the blocks: one per paragraph, one per table row
/// (cells tab-joined, a cell's own lines space-joined, empty past eight
/// nested tables); list items start with `level` tabs, the counter's label
/// and a tab. The counter restarts at every other paragraph and table.
void blocks_text(const std::vector<model::FBlock>& blocks, std::vector<std::string>& lines, model::ListCounter& counter,
                 uint32_t depth);

}  // namespace brivel::formats::txt
