// Parts of a package that cannot be read (a damaged ZIP entry, malformed
// XML) are passed over, and every road from a file to the user says which
// part, what is wrong with it and what the document goes without: the
// warnings of `convert`, `info`, `run` and `text`, `file.info`, and the MCP
// server's answers. The packages are made here from a small intact Word
// file and a small ODT file, each part damaged in turn.

#include "cli.h"

#include "docx/package/package.h"
#include "json/reader.h"
#include "json/value.h"
#include "support/files.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace brivel::cli {
namespace {

namespace fs = std::filesystem;
using brivel::test::TempDir;

// ------------------------------------------------------------ the packages

constexpr std::string_view DECL = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
                                  "\n";
// The leading space lets xml_part() append this straight after the root element's name. The w and
// r prefixes are enough for every part of the Word file except the main document, which adds its
// drawing prefixes.
constexpr std::string_view W_NS = R"( xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main")"
                                  R"( xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships")";
// Ends in a slash because rel() appends the short type to it, so "styles" becomes the full
// relationship type URI.
constexpr std::string_view REL = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";

// A 1 × 1 green PNG.
constexpr unsigned char DOT_PNG[] = {
    0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00,
    0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x02, 0x00, 0x00, 0x00, 0x90, 0x77, 0x53, 0xde, 0x00, 0x00, 0x00,
    0x0c, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9c, 0x63, 0xf8, 0xcf, 0xc0, 0x00, 0x00, 0x03, 0x01, 0x01, 0x00, 0xc9,
    0xfe, 0x92, 0xef, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};

std::string xml_part(std::string_view root, std::string_view ns, std::string_view inner) {
  return std::string(DECL) + "<" + std::string(root) + std::string(ns) + ">\n" + std::string(inner) + "\n</" +
         std::string(root) + ">";
}

// The target is resolved against the folder of the part that owns the relationships, so
// "styles.xml" in word/_rels/document.xml.rels means word/styles.xml. Nothing is escaped, so the
// arguments must already be fit for an XML attribute.
std::string rel(std::string_view id, std::string_view type, std::string_view target) {
  return "<Relationship Id=\"" + std::string(id) + "\" Type=\"" + std::string(REL) + std::string(type) +
         "\" Target=\"" + std::string(target) + "\"/>";
}

std::string rels_part(std::string_view inner) {
  return xml_part("Relationships", R"( xmlns="http://schemas.openxmlformats.org/package/2006/relationships")", inner);
}

using Parts = std::vector<std::pair<std::string, std::string>>;

// A Word file with a styled heading, a numbered item, a comment, a footnote,
// an endnote, a picture and a header: every part it names is read, and the
// intact file opens without a warning.
Parts word_parts() {
  // The ids used here must match the other parts: numId 1 in numbering.xml, comment 0, footnote 1
  // and endnote 1 in their own parts, and rIdImage and rIdHeader in the document's relationships.
  // An id without its counterpart would make the intact file incomplete.
  const std::string body =
      R"(<w:body><w:p><w:pPr><w:pStyle w:val="Heading1"/></w:pPr><w:r><w:t>Damage report</w:t></w:r></w:p>)"
      R"(<w:p><w:pPr><w:numPr><w:ilvl w:val="0"/><w:numId w:val="1"/></w:numPr></w:pPr><w:r><w:t>A numbered item</w:t></w:r></w:p>)"
      R"(<w:p><w:commentRangeStart w:id="0"/><w:r><w:t>Noted text</w:t></w:r><w:commentRangeEnd w:id="0"/>)"
      R"(<w:r><w:commentReference w:id="0"/></w:r><w:r><w:footnoteReference w:id="1"/></w:r>)"
      R"(<w:r><w:endnoteReference w:id="1"/></w:r></w:p>)"
      R"(<w:p><w:r><w:drawing><wp:inline><wp:extent cx="914400" cy="914400"/><wp:docPr id="1" name="Picture 1"/>)"
      R"(<a:graphic><a:graphicData uri="http://schemas.openxmlformats.org/drawingml/2006/picture"><pic:pic>)"
      R"(<pic:nvPicPr><pic:cNvPr id="1" name="dot.png"/><pic:cNvPicPr/></pic:nvPicPr>)"
      R"(<pic:blipFill><a:blip r:embed="rIdImage"/></pic:blipFill><pic:spPr/></pic:pic></a:graphicData></a:graphic>)"
      R"(</wp:inline></w:drawing></w:r></w:p>)"
      R"(<w:sectPr><w:headerReference w:type="default" r:id="rIdHeader"/></w:sectPr></w:body>)";
  // Only the main document holds a drawing, so only its root declares the wp, a and pic prefixes.
  // Without them the part would not be namespace-well-formed, even before it is damaged.
  const std::string document_ns =
      std::string(W_NS) + R"( xmlns:wp="http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing")"
                          R"( xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main")"
                          R"( xmlns:pic="http://schemas.openxmlformats.org/drawingml/2006/picture")";
  // Only the main document has an Override. The styles, notes and other XML parts fall under the
  // generic xml Default, so what tells them apart is the type of their relationship.
  return {
      {"[Content_Types].xml",
       xml_part("Types", R"( xmlns="http://schemas.openxmlformats.org/package/2006/content-types")",
                R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
                R"(<Default Extension="xml" ContentType="application/xml"/><Default Extension="png" ContentType="image/png"/>)"
                R"(<Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/>)")},
      {"_rels/.rels", rels_part(rel("rId1", "officeDocument", "word/document.xml"))},
      {"word/document.xml", xml_part("w:document", document_ns, body)},
      {"word/_rels/document.xml.rels",
       rels_part(rel("rIdStyles", "styles", "styles.xml") + rel("rIdNumbering", "numbering", "numbering.xml") +
                 rel("rIdSettings", "settings", "settings.xml") + rel("rIdFootnotes", "footnotes", "footnotes.xml") +
                 rel("rIdEndnotes", "endnotes", "endnotes.xml") + rel("rIdComments", "comments", "comments.xml") +
                 rel("rIdHeader", "header", "header1.xml") + rel("rIdImage", "image", "media/image1.png"))},
      {"word/styles.xml",
       xml_part("w:styles", W_NS,
                R"(<w:style w:type="paragraph" w:default="1" w:styleId="Normal"><w:name w:val="Normal"/></w:style>)"
                R"(<w:style w:type="paragraph" w:styleId="Heading1"><w:name w:val="heading 1"/><w:basedOn w:val="Normal"/>)"
                R"(<w:rPr><w:b/><w:sz w:val="36"/></w:rPr></w:style>)")},
      {"word/numbering.xml",
       xml_part("w:numbering", W_NS,
                R"(<w:abstractNum w:abstractNumId="0"><w:lvl w:ilvl="0"><w:start w:val="1"/><w:numFmt w:val="decimal"/>)"
                R"(<w:lvlText w:val="%1."/></w:lvl></w:abstractNum><w:num w:numId="1"><w:abstractNumId w:val="0"/></w:num>)")},
      {"word/settings.xml", xml_part("w:settings", W_NS, R"(<w:defaultTabStop w:val="360"/>)")},
      {"word/footnotes.xml",
       xml_part("w:footnotes", W_NS, R"(<w:footnote w:id="1"><w:p><w:r><w:t>A footnote.</w:t></w:r></w:p></w:footnote>)")},
      {"word/endnotes.xml",
       xml_part("w:endnotes", W_NS, R"(<w:endnote w:id="1"><w:p><w:r><w:t>An endnote.</w:t></w:r></w:p></w:endnote>)")},
      {"word/comments.xml",
       xml_part("w:comments", W_NS,
                R"(<w:comment w:id="0" w:author="Ann"><w:p><w:r><w:t>A comment.</w:t></w:r></w:p></w:comment>)")},
      {"word/header1.xml", xml_part("w:hdr", W_NS, R"(<w:p><w:r><w:t>Header text</w:t></w:r></w:p>)")},
      {"word/media/image1.png", std::string(reinterpret_cast<const char*>(DOT_PNG), sizeof DOT_PNG)},
  };
}

// An ODT file whose code paragraph takes its monospaced font from a style
// of styles.xml.
Parts odt_parts() {
  constexpr std::string_view ODF_NS = R"( xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0")"
                                      R"( xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0")"
                                      R"( xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0")"
                                      R"( xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0")";
  // The style name "Code" ties the two XML parts together: the first paragraph names it in
  // content.xml and only styles.xml defines it, so losing styles.xml takes away formatting but no
  // text.
  return {
      {"mimetype", "application/vnd.oasis.opendocument.text"},
      {"content.xml",
       xml_part("office:document-content", ODF_NS,
                R"(<office:body><office:text><text:p text:style-name="Code">int main();</text:p>)"
                R"(<text:p>Plain text.</text:p></office:text></office:body>)")},
      {"styles.xml",
       xml_part("office:document-styles", ODF_NS,
                R"(<office:styles><style:style style:name="Code" style:family="paragraph">)"
                R"(<style:text-properties style:font-name="Liberation Mono" fo:font-family="Liberation Mono"/>)"
                R"(</style:style></office:styles>)")},
  };
}

// A failure to build the archive is recorded without ending the test, because the function returns
// a value and gtest's ASSERT macros need a void one. The caller then goes on with an empty
// archive.
std::vector<uint8_t> zipped(const Parts& parts) {
  std::vector<docx::package::Entry> entries;
  for (const auto& [name, text] : parts) entries.emplace_back(name, std::vector<uint8_t>(text.begin(), text.end()));
  auto bytes = docx::package::zip_entries(entries);
  EXPECT_TRUE(bytes) << bytes.error().to_string();
  return bytes ? std::move(*bytes) : std::vector<uint8_t>{};
}

// ZIP stores its numbers with the low byte first: the bytes 11 00 (hex) give 17, the length of
// "word/document.xml". The caller must make sure that at + 1 is within the vector.
uint16_t u16(const std::vector<uint8_t>& b, size_t at) { return static_cast<uint16_t>(b[at] | b[at + 1] << 8); }

// The archive with the checksum of one entry changed, in its local header
// and in the central directory: its data no longer matches it.
std::vector<uint8_t> with_bad_crc(std::vector<uint8_t> zip, std::string_view name) {
  int changed = 0;
  // 46 bytes is the fixed part of a central directory header, the longer of the two kinds, so
  // every fixed field read in the loop lies inside the archive. The bound is written as a sum
  // because size() - 46 would wrap around for an archive shorter than that.
  for (size_t at = 0; at + 46 < zip.size(); ++at) {
    if (zip[at] != 'P' || zip[at + 1] != 'K') continue;
    size_t crc = 0, name_at = 0;
    // The bytes after "PK" tell the records apart: 3, 4 opens a local file header and 1, 2 a
    // central directory header. Both hold the same facts at different offsets.
    if (zip[at + 2] == 3 && zip[at + 3] == 4) {
      // In a local header the CRC-32 is at offset 14 and the name follows the 30 fixed bytes.
      crc = at + 14;
      name_at = at + 30;
    } else if (zip[at + 2] == 1 && zip[at + 3] == 2) {
      // In a central directory header the CRC-32 is at offset 16 and the name follows the 46 fixed
      // bytes.
      crc = at + 16;
      name_at = at + 46;
    } else {
      continue;
    }
    // The name's length is at offset 26 in a local header and 28 in a central one. The third byte
    // alone decides here, since the full signature has already been matched.
    const size_t length = u16(zip, zip[at + 2] == 3 ? at + 26 : at + 28);
    // The scan goes byte by byte and may meet a signature by chance inside compressed data, so the
    // name has to match as well. The bounds are checked before memcmp, which therefore does not
    // read past the end.
    if (length != name.size() || name_at + length > zip.size() ||
        std::memcmp(zip.data() + name_at, name.data(), length) != 0)
      continue;
    // XOR with a value other than zero changes the byte whatever it held, so the stored checksum
    // is sure to differ from the right one. Writing a constant could happen to leave it as it was.
    zip[crc] ^= 0x5A;
    ++changed;
  }
  // One local and one central header are expected. A misspelt part name changes nothing and fails
  // here, rather than passing on an intact archive as a damaged one.
  EXPECT_EQ(changed, 2) << name;
  return zip;
}

// The archive with one entry declaring `size` uncompressed bytes, in its
// local header and in the central directory: a part too large to read,
// without the bytes.
std::vector<uint8_t> with_declared_size(std::vector<uint8_t> zip, std::string_view name, uint32_t size) {
  // The search is the one in with_bad_crc(), with the same bound and the same name check; only the
  // patched field differs.
  int changed = 0;
  for (size_t at = 0; at + 46 < zip.size(); ++at) {
    if (zip[at] != 'P' || zip[at + 1] != 'K') continue;
    const bool local = zip[at + 2] == 3 && zip[at + 3] == 4;
    if (!local && !(zip[at + 2] == 1 && zip[at + 3] == 2)) continue;
    const size_t name_at = local ? at + 30 : at + 46;
    const size_t length = u16(zip, local ? at + 26 : at + 28);
    if (length != name.size() || name_at + length > zip.size() ||
        std::memcmp(zip.data() + name_at, name.data(), length) != 0)
      continue;
    // This is the uncompressed size, at offset 22 in a local header and 24 in a central one. The
    // compressed size just before it stays true, so the entry's data can still be located.
    const size_t size_at = local ? at + 22 : at + 24;
    // Written low byte first: 314572800 is 0x12C00000, stored as 00 00 C0 12.
    for (int i = 0; i < 4; ++i) zip[size_at + i] = static_cast<uint8_t>(size >> (8 * i));
    ++changed;
  }
  EXPECT_EQ(changed, 2) << name;
  return zip;
}

// 300 × 1048576 = 314572800 bytes. The expected texts spell it out both ways, "300 MiB" in the
// warnings and the byte count in the refusal, so a new value must be changed there too.
constexpr uint32_t DECLARED = 300u << 20;

// The part's text with a stray "&" at the start of line 3, just inside its
// root element: "unterminated reference at line 3, column 1".
Parts with_malformed(Parts parts, std::string_view name) {
  // Works on its own copy of the parts, so the caller's stay intact. A name that matches no part
  // gives them back unchanged and reports nothing.
  for (auto& [part, text] : parts) {
    if (part != name) continue;
    // Starting after the declaration skips its own "?>" and newline, so the first match is the end
    // of the root's start tag. The part must have been built by xml_part(); the picture or the
    // mimetype entry has no such tag.
    const size_t root_end = text.find(">\n", DECL.size());
    text.insert(root_end + 2, "&oops\n");
  }
  return parts;
}

// Returns void because ASSERT_NE needs it; a failed assertion leaves this function but not the
// test that called it. The "wb" mode empties an existing file, which lets successive cases reuse
// one name.
void write(const fs::path& path, const std::vector<uint8_t>& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

// ------------------------------------------------------------- the program

struct Ran {
  int code;
  std::string out;
  std::string err;
};

// The program has just written to the stream, so its position is at the end. Rewinding brings it
// back to the start and is also what C requires between writing and reading on the same stream.
std::string slurp(std::FILE* f) {
  std::string s;
  std::rewind(f);
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
  return s;
}

// Runs the program's arguments with `input` as standard input.
Ran run(const std::vector<std::string>& args, std::string input = {}) {
  // Empty input goes through /dev/null because fmemopen may refuse a buffer of size zero.
  // Otherwise the stream reads directly from `input`, which is taken by value and so outlives the
  // stream closed below.
  std::FILE* in = input.empty() ? std::fopen("/dev/null", "r") : fmemopen(input.data(), input.size(), "r");
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  // Standard output and error go to separate temporary files, so a test can compare either one
  // exactly. They are read back only after the program has returned.
  const int code = run_main(args, Streams{out, err, in});
  Ran r{code, slurp(out), slurp(err)};
  std::fclose(in);
  std::fclose(out);
  std::fclose(err);
  return r;
}

// The "warning: " lines of a run's standard error, without that prefix.
std::vector<std::string> warnings_of(const std::string& err) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < err.size()) {
    size_t end = err.find('\n', start);
    // A last line without a newline still counts; a newline at the very end adds no empty line.
    if (end == std::string::npos) end = err.size();
    const std::string line = err.substr(start, end - start);
    // 9 is the length of "warning: ", so "warning: x.docx: comments not read" yields "x.docx:
    // comments not read". Other lines, such as "wrote out.pdf", are dropped.
    if (line.starts_with("warning: ")) lines.push_back(line.substr(9));
    start = end + 1;
  }
  return lines;
}

// A null pointer or a value that is not an array gives an empty list, so an answer without a
// "warnings" key counts as one with no warnings.
std::vector<std::string> strings_of(const json::Value* list) {
  std::vector<std::string> out;
  if (const json::Array* items = list ? list->as_array() : nullptr)
    for (const json::Value& item : *items) out.push_back(item.string_value());
  return out;
}

// Runs the folder's MCP server over one session that opens `file` and asks
// for its information; gives the warnings of both answers.
std::pair<std::vector<std::string>, std::vector<std::string>> mcp_warnings(const fs::path& folder,
                                                                           const std::string& file) {
  // Each message is one line of JSON. `file` is pasted in without escaping, so it must not contain
  // quotes or backslashes. The file.info command names no file and is sent after open_document in
  // the same session.
  const std::string session =
      R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"2025-03-26","capabilities":{}}})"
      "\n"
      R"({"jsonrpc":"2.0","method":"notifications/initialized"})"
      "\n"
      R"({"jsonrpc":"2.0","id":2,"method":"tools/call","params":{"name":"open_document","arguments":{"path":")" +
      file +
      R"("}}})"
      "\n"
      R"({"jsonrpc":"2.0","id":3,"method":"tools/call","params":{"name":"execute","arguments":{"command":"file.info"}}})"
      "\n";
  // The working directory belongs to the whole process, so it is put back as soon as the server
  // returns. Running inside the folder is what lets the client give a bare file name.
  const fs::path before = fs::current_path();
  fs::current_path(folder);
  const Ran r = run({"mcp"}, session);
  fs::current_path(before);
  EXPECT_EQ(r.code, 0) << r.err;
  std::vector<json::Value> answers;
  for (size_t start = 0; start < r.out.size();) {
    const size_t end = r.out.find('\n', start);
    answers.push_back(json::parse(r.out.substr(start, end - start)).value());
    start = end + 1;
  }
  // Four messages bring three answers, because the "initialized" notification has no id and gets
  // none. With any other count the indexing below would be wrong, so the function records a
  // failure and returns two empty lists.
  if (answers.size() != 3) {
    ADD_FAILURE() << r.out;
    return {};
  }
  // A tool's result is itself JSON carried as text in the first content item, hence a second parse
  // after that of the answer around it.
  const auto tool_json = [](const json::Value& answer) {
    EXPECT_FALSE(answer.get("result")->get("isError")->bool_value()) << answer.to_compact();
    return json::parse(answer.get("result")->get("content")->at(0)->get("text")->string_value()).value();
  };
  // Index 0 is the answer to initialize; the answers are taken to come in the order of the
  // requests.
  const json::Value opened = tool_json(answers[1]);
  const json::Value info = tool_json(answers[2]);
  return {strings_of(opened.get("warnings")), strings_of(info.get("warnings"))};
}

// --------------------------------------------------------------- the cases

enum class Damage { Crc, MalformedXml, TooLarge, Missing, CutShort };

struct Case {
  std::string file;  // "x.docx" or "x.odt"
  // The entry's name exactly as in the archive, since the damaging functions find the part by
  // comparing the whole name.
  std::string part;
  Damage damage;
  // The warning, after "{file}: ".
  std::string warning;
  // Warnings of the counts that follow from the loss, said before it.
  std::vector<std::string> also = {};
};

// Starts with a space and ends with a colon and a space, so it fits between a part's name and its
// loss: "word/comments.xml is damaged (CRC mismatch): comments not read".
const std::string CRC = " is damaged (CRC mismatch): ";
// The position is where with_malformed() puts its stray "&"; the two must change together.
const std::string MALFORMED = " is malformed XML (unterminated reference at line 3, column 1): ";
const std::string RELS_LOST =
    "the document's styles, list numbering, settings, notes, comments, headers, footers, pictures and links are left out";

std::vector<Case> cases() {
  std::vector<Case> list;
  // The loss is worded the same whichever way the part is damaged. The main document is not in
  // this table, because damage to it refuses the file; RefusalsNameTheFile covers that.
  const std::pair<std::string, std::string> word[] = {
      {"word/footnotes.xml", "footnotes not read: their marks and text are left out"},
      {"word/endnotes.xml", "endnotes not read: their marks and text are left out"},
      {"word/numbering.xml", "list numbering not read: lists lose their labels"},
      {"word/styles.xml", "styles not read: text keeps its direct formatting"},
      {"word/comments.xml", "comments not read"},
      {"word/header1.xml", "header not read"},
      {"word/settings.xml", "settings not read: the document's options take their defaults"},
      {"word/_rels/document.xml.rels", RELS_LOST},
  };
  for (const auto& [part, lost] : word) {
    for (const Damage damage : {Damage::Crc, Damage::MalformedXml}) {
      Case c{"x.docx", part, damage, part + (damage == Damage::Crc ? CRC : MALFORMED) + lost};
      // Without the relationships the picture's bytes are not found either.
      if (part.ends_with(".rels"))
        c.also = {"1 picture left out: their bytes are missing from the package or only linked"};
      list.push_back(std::move(c));
    }
  }
  // Too large to read: passed over and said as the damaged ones are.
  const std::string LARGE = " is too large (300 MiB): ";
  for (const auto& [part, lost] : word) {
    Case c{"x.docx", part, Damage::TooLarge, part + LARGE + lost};
    if (part.ends_with(".rels"))
      c.also = {"1 picture left out: their bytes are missing from the package or only linked"};
    list.push_back(std::move(c));
  }
  // The warning also counts and lists, in name order, the parts that only these relationships lead
  // to. A part added to word_parts() with a relationship of its own would change both the number
  // and the list.
  list.push_back({"x.docx", "word/_rels/document.xml.rels", Damage::Missing,
                  "word/_rels/document.xml.rels is missing: " + RELS_LOST +
                      " (8 parts not read: word/comments.xml, word/endnotes.xml, word/footnotes.xml, "
                      "word/header1.xml, word/media/image1.png, word/numbering.xml, word/settings.xml, word/styles.xml)",
                  {"1 picture left out: their bytes are missing from the package or only linked"}});
  {
    // The content types cut before their root's end tag.
    std::string types;
    // The column in the expected warning is worked out from the intact text, so editing the
    // content types does not call for counting characters again.
    for (const auto& [part, text] : word_parts())
      if (part == "[Content_Types].xml") types = text;
    const size_t start = types.find(">\n", DECL.size()) + 2;
    const std::string line3 = types.substr(start, types.rfind("\n</Types>") - start);
    list.push_back({"x.docx", "[Content_Types].xml", Damage::CutShort,
                    "[Content_Types].xml is malformed XML (the part ends with the element Types open at line 3, "
                    "column " + std::to_string(line3.size() + 1) +
                        "): content types not read: the parts kept for the save take the types their relationships and names imply"});
  }
  // A picture has no XML to break: its bytes are damaged, not missing.
  list.push_back({"x.docx", "word/media/image1.png", Damage::Crc, "word/media/image1.png" + CRC + "picture left out"});
  // Unlike the Word parts, the ODT styles have two wordings: a bad checksum loses the whole part,
  // while malformed XML loses only what comes after the fault.
  list.push_back({"x.odt", "styles.xml", Damage::Crc, "styles.xml" + CRC + "styles not read: text keeps its direct formatting"});
  list.push_back({"x.odt", "styles.xml", Damage::MalformedXml,
                  "styles.xml" + MALFORMED + "the styles after the fault not read: their text keeps its direct formatting"});
  return list;
}

// Nearly all cases share the file name x.docx, so this label is what identifies the failing one in
// the test's output.
std::string label(const Case& c) {
  switch (c.damage) {
    case Damage::Crc: return c.file + " " + c.part + " (CRC)";
    case Damage::MalformedXml: return c.file + " " + c.part + " (malformed XML)";
    case Damage::TooLarge: return c.file + " " + c.part + " (too large)";
    case Damage::Missing: return c.file + " " + c.part + " (missing)";
    case Damage::CutShort: break;
  }
  return c.file + " " + c.part + " (cut short)";
}

// Malformed, missing and cut-short parts are made before zipping, so their archives are sound and
// their checksums match. The checksum and the declared size can only be falsified afterwards, in
// the finished archive.
std::vector<uint8_t> damaged(const Case& c) {
  Parts parts = c.file.ends_with(".odt") ? odt_parts() : word_parts();
  switch (c.damage) {
    case Damage::Crc: return with_bad_crc(zipped(parts), c.part);
    case Damage::MalformedXml: return zipped(with_malformed(parts, c.part));
    case Damage::TooLarge: return with_declared_size(zipped(parts), c.part, DECLARED);
    case Damage::Missing: std::erase_if(parts, [&](const auto& p) { return p.first == c.part; }); break;
    case Damage::CutShort:
      // The last newline followed by "</" is the root's end tag, which xml_part() puts on its own
      // line; everything from there on is removed.
      for (auto& [part, text] : parts)
        if (part == c.part) text.erase(text.rfind("\n</"));
      break;
  }
  return zipped(parts);
}

TEST(CliDamagedParts, IntactFilesOpenWithoutAWord) {
  TempDir dir("damaged-parts");
  for (const auto& [name, parts] : {std::pair{"x.docx", word_parts()}, std::pair{"x.odt", odt_parts()}}) {
    SCOPED_TRACE(name);
    const fs::path file = dir / name;
    write(file, zipped(parts));
    const Ran converted = run({"convert", file.string(), (dir / "out.pdf").string()});
    EXPECT_EQ(converted.code, 0) << converted.err;
    // The whole of standard error is compared, so any warning at all would fail the test, not just
    // an expected one.
    EXPECT_EQ(converted.err, "wrote " + (dir / "out.pdf").string() + "\n");
    const auto [opened, info] = mcp_warnings(dir.path(), name);
    EXPECT_TRUE(opened.empty());
    EXPECT_TRUE(info.empty());
  }
}

TEST(CliDamagedParts, EveryRoadSaysThePartWhatIsWrongAndWhatIsLost) {
  // One folder serves all the cases: each overwrites the package and the PDF of the one before.
  TempDir dir("damaged-parts");
  for (const Case& c : cases()) {
    SCOPED_TRACE(label(c));
    const std::vector<uint8_t> bytes = damaged(c);
    const fs::path file = dir / c.file;
    write(file, bytes);
    const std::string path = file.string();

    // On standard error, named by the path given; the main text opens, so
    // every verb succeeds.
    std::vector<std::string> expected;
    // The lists are compared in order, so the counts in `also` must come first. For the lost
    // relationships, "1 picture left out" is expected ahead of the warning about the part.
    for (const std::string& w : c.also) expected.push_back(path + ": " + w);
    expected.push_back(path + ": " + c.warning);
    const std::string pdf = (dir / "out.pdf").string();
    const Ran converted = run({"convert", path, pdf});
    EXPECT_EQ(converted.code, 0) << converted.err;
    EXPECT_EQ(warnings_of(converted.err), expected) << converted.err;
    // The result line has to be the last one, after the warnings.
    EXPECT_TRUE(converted.err.ends_with("wrote " + pdf + "\n")) << converted.err;

    const Ran info = run({"info", path});
    EXPECT_EQ(info.code, 0) << info.err;
    EXPECT_EQ(warnings_of(info.err), expected) << info.err;
    // info reports the warnings twice, on standard error and in the JSON it prints, and both are
    // checked. The assertion guards the use of the parsed value below and ends the test if the
    // output is not JSON.
    const auto info_json = json::parse(info.out);
    ASSERT_TRUE(info_json) << info.out;
    EXPECT_EQ(strings_of(info_json->get("warnings")), expected);

    // A run that saves nothing says it as it ends.
    const Ran ran = run({"run", "--file", path, "--cmd", "document.text", "--print"});
    EXPECT_EQ(ran.code, 0) << ran.err;
    EXPECT_EQ(warnings_of(ran.err), expected) << ran.err;

    const Ran text = run({"text", path});
    EXPECT_EQ(text.code, 0) << text.err;
    EXPECT_EQ(warnings_of(text.err), expected) << text.err;

    // The MCP server's open answer and its file information, named by the
    // path the client gave.
    std::vector<std::string> relative;
    // The server is given only the file's name, so the same warnings are expected without the
    // folder: "x.docx: " in place of the full path.
    for (const std::string& w : c.also) relative.push_back(c.file + ": " + w);
    relative.push_back(c.file + ": " + c.warning);
    const auto [opened, file_info] = mcp_warnings(dir.path(), c.file);
    EXPECT_EQ(opened, relative);
    EXPECT_EQ(file_info, relative);
  }
}

TEST(CliDamagedParts, RefusalsNameTheFile) {
  // A Word file whose package does not open, or whose main part is
  // damaged, is refused with its name, as other formats' refusals are.
  TempDir dir("damaged-parts");
  // Each package here has a name of its own, as all four exist at once and the name is part of the
  // expected message.
  const fs::path garbage = dir / "garbage.docx";
  write(garbage, std::vector<uint8_t>{'n', 'o', 't', ' ', 'a', ' ', 'z', 'i', 'p'});
  const fs::path main_damaged = dir / "main.docx";
  write(main_damaged, with_bad_crc(zipped(word_parts()), "word/document.xml"));
  const fs::path main_malformed = dir / "malformed.docx";
  write(main_malformed, zipped(with_malformed(word_parts(), "word/document.xml")));
  const fs::path main_large = dir / "large.docx";
  write(main_large, with_declared_size(zipped(word_parts()), "word/document.xml", DECLARED));
  // Each reason is the rest of the error line after the file's name, compared in full. The size
  // appears in bytes here, while the warnings for other parts say "300 MiB".
  const std::pair<fs::path, std::string> refused[] = {
      {garbage, "not a valid zip package: no end of central directory record"},
      {main_damaged, "damaged part: word/document.xml: CRC mismatch"},
      {main_malformed, "malformed XML: word/document.xml: unterminated reference at line 3, column 1"},
      // Only the main document too large refuses the file.
      {main_large, "limit exceeded: part word/document.xml declares 314572800 bytes"},
  };
  for (const auto& [file, why] : refused) {
    SCOPED_TRACE(file.filename().string());
    for (const std::string verb : {"info", "text"}) {
      const Ran r = run({verb, file.string()});
      EXPECT_EQ(r.code, 1);
      // An exact match also shows that no warning is printed along with the refusal.
      EXPECT_EQ(r.err, "brivel-cli: " + file.string() + ": " + why + "\n");
    }
  }
}

}  // namespace
}  // namespace brivel::cli
