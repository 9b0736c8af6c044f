/*
 * Checks how documents are opened and saved, from bytes in memory and from paths on disk. Opening
 * picks a reader by the extension or, where that doesn't settle it, by the content; saving goes by
 * the extension. Both give either a result with warnings about what was passed over or an error
 * that starts with the file's name, and the tests compare those texts closely. Tests that need
 * real files use a fixture with a temporary folder, and the last group builds on it to check which
 * pictures an HTML page may load, and how the limits and the cache work together.
 */
#include "engine/io/io.h"

#include "docx/crypt/decrypt.h"

#include "engine/io/io_ext.h"
#include "engine/io/local_images.h"
#include "docx/package/package.h"
#include "docx/zip/zip_writer.h"
#include "docbin/doc_builder.h"
#include "doc/block/block.h"
#include "doc/document/plain_text.h"
#include "doc/object/inline_object.h"
#include "json/codec.h"
#include "support/files.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <type_traits>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
namespace io = brivel::engine::io;
namespace io_ext = brivel::engine::io_ext;
using brivel::doc::Document;

namespace {

// Copies the characters unchanged, including zero bytes and bytes above 0x7F, as long as the view
// itself has the full length.
std::vector<uint8_t> bytes(std::string_view text) { return {text.begin(), text.end()}; }

using brivel::test::read_file;

// Replaces the file's earlier content, which the cache tests use to change a picture between two
// loads. The parent folder has to exist: a failed write isn't reported here.
void write_file(const fs::path& path, std::string_view text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

// Each test runs with a fixture object of its own, so files left by one test don't reach another.
// `dir` refers to the path held by `temp` and has to stay declared after it, since members are set
// up in the order of their declaration.
class TempDir : public ::testing::Test {
 protected:
  brivel::test::TempDir temp{"brivel-io"};
  const fs::path& dir = temp.path();
};

// The length is given because the text contains zero bytes; without it the string would end after
// the first two. 7 + 7 + 2 bytes make 16.
const std::string BINARY("\x01\x02\x00\x03\x00\x00\x05garbage\x00\x00", 16);

// The extension is what follows the last dot of the last path part, with slash and backslash both
// ending a part, so "dir.d\file" has none. Lower-casing covers ASCII letters alone: in "x.ÉT" the
// T changes and the É stays.
TEST(Extension, Table) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"Report.DOCX", "docx"}, {"a.b/c", ""},        {".json", "json"},       {"x.tar.gz", "gz"},
      {"dir\\file.TXT", "txt"}, {"dir.d\\file", ""}, {"name.", ""},           {"noext", ""},
      {"a/b.c/d.Md", "md"},     {"x.\xC3\x89T", "\xC3\x89t"}, {"", ""},
  };
  for (const auto& [name, ext] : cases) EXPECT_EQ(io::extension(name), ext) << name;
}

TEST(OpenBytes, ByExtensionAndByContent) {
  // The four leading bytes are the signature of a ZIP entry, enough for the content to be taken
  // for a package although nothing valid follows.
  const std::string zip_junk = std::string("PK\x03\x04", 4) + "not really a zip";
  struct Case {
    std::string name;
    std::string content;
    std::string message;  // empty: opens
  };
  // A known extension decides even against the content: the same binary bytes open as "x.txt" but
  // are refused as "notes". An extension that isn't known leaves the choice to the content, so
  // "data.bin" opens when it holds text. A PDF is refused although its bytes look like text.
  const std::vector<Case> cases = {
      {"notes", "plain UTF-8 text", ""},
      {"notes", BINARY, "notes: not a document or text file Brivel can open"},
      {"data.bin", BINARY, "data.bin: unsupported format `.bin` (not a document or text file)"},
      {"data.bin", "text after all", ""},
      {"page.pdf", "%PDF-1.7 text-like", "page.pdf: unsupported format `.pdf` (not a document or text file)"},
      {"x", "{\\rtf1 hello}", ""},
      {"x.rtf", "  {\\rtf1 hello}", ""},
      {"x.rtf", "hello", "x.rtf: not an RTF document (it doesn't start with {\\rtf)"},
      {"x.odt", zip_junk, "x.odt: ODT: not a valid package ("},
      {"x.md", "# title", ""},
      {"x.doc", BINARY, "x.doc: not a Word document (compound file): "},
      {"x.txt", BINARY, ""},
      {"x.json", "{", "x.json: "},
  };
  for (const Case& c : cases) {
    const auto opened = io::open_bytes_with(c.name, bytes(c.content), std::nullopt);
    if (c.message.empty()) {
      ASSERT_TRUE(opened) << c.name << ": " << opened.error();
      EXPECT_FALSE(opened->encrypted);
      EXPECT_FALSE(opened->doc.body.empty());
    } else {
      ASSERT_FALSE(opened) << c.name;
      // Just the start is compared, because several of these messages go on with the reader's own
      // reason.
      EXPECT_TRUE(opened.error().starts_with(c.message)) << opened.error();
    }
  }
  // The JSON reader's own text follows the name, with its place.
  EXPECT_NE(io::open_bytes("x.json", bytes("{")).error().find(" at line 1 column"), std::string::npos);
}

// A ZIP package with the given mimetype (none when empty) and content part.
std::vector<uint8_t> open_document(const std::string& mimetype, const std::string& content) {
  brivel::docx::zip::ZipWriter writer;
  auto add = [&](const std::string& name, const std::string& text, brivel::docx::zip::Compression method) {
    EXPECT_TRUE(writer.add(name, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()), method));
  };
  // The OpenDocument format wants the mimetype entry first and uncompressed, so that a reader can
  // find it at a fixed place. Here it is added before the content for that reason.
  if (!mimetype.empty()) add("mimetype", mimetype, brivel::docx::zip::Compression::Stored);
  add("content.xml", content, brivel::docx::zip::Compression::Deflated);
  // finish() takes the writer as an rvalue: the writer is used up by it and can't take more
  // entries.
  return std::move(writer).finish();
}

TEST(OpenBytes, LatexSaysWhatItPassesOver) {
  // The source has one thing of each kind that is passed over: a picture command inside the
  // document and a stray word after its end. The warnings come in a fixed order, the stray text
  // first.
  const std::string source = "\\begin{document}See \\includegraphics{fig.png}\\end{document} stray";
  const std::vector<uint8_t> bytes(source.begin(), source.end());
  for (const char* name : {"paper.tex", "paper.ltx", "paper.latex"}) {
    const auto opened = io::open_bytes_with(name, bytes, std::nullopt);
    ASSERT_TRUE(opened) << name << ": " << opened.error();
    EXPECT_EQ(opened->warnings, (std::vector<std::string>{std::string(name) + ": the text after \\end{document} not read",
                                                          std::string(name) + ": 1 picture not read: the file names show in their place"}));
  }
}

TEST(OpenBytes, OpenDocumentTextByExtensionAndContent) {
  // The note sits inside the paragraph, so the expected text "hello" shows that the note's "n"
  // didn't leak into it, and the warning counts the note.
  const std::string content =
      "<office:document-content><office:body><office:text><text:p>hello<text:note><text:note-body><text:p>n"
      "</text:p></text:note-body></text:note></text:p></office:text></office:body></office:document-content>";
  const auto text = open_document("application/vnd.oasis.opendocument.text", content);
  // Without an extension, a package that names itself OpenDocument text
  // is no Word package; what the reader passes over is said, named.
  for (const char* name : {"report", "report.odt", "report.zip"}) {
    const auto opened = io::open_bytes_with(name, text, std::nullopt);
    ASSERT_TRUE(opened) << name << ": " << opened.error();
    EXPECT_EQ(opened->doc.plain_text(brivel::doc::StoryRef::body()), "hello") << name;
    EXPECT_EQ(opened->warnings, std::vector<std::string>{std::string(name) + ": 1 footnote or endnote not read"});
  }
  // The content is the same as before and just the mimetype differs, so the refusal comes from the
  // declared type alone.
  const auto sheet = io::open_bytes("report", open_document("application/vnd.oasis.opendocument.spreadsheet", content));
  ASSERT_FALSE(sheet);
  EXPECT_TRUE(sheet.error().starts_with("report: not a document Brivel can open (")) << sheet.error();
  const auto unnamed = io::open_bytes("report.odt", open_document("", "<x>"));
  ASSERT_TRUE(unnamed) << "a package without a mimetype is read by its extension";
}

TEST(OpenBytes, WordPackagesByExtensionAndContent) {
  // A ZIP that is not a Word package: the reader's text named by the file
  // when the extension chose it, as other formats' refusals are, and named
  // and wrapped when the content did.
  const std::string zip_junk = std::string("PK\x03\x04", 4) + "not really a zip";
  const auto by_ext = io::open_bytes("x.docx", bytes(zip_junk));
  ASSERT_FALSE(by_ext);
  EXPECT_TRUE(by_ext.error().starts_with("x.docx: not a valid zip package")) << by_ext.error();
  // The reader's reason is cut out of the first message, so the next two checks can show that the
  // same reason comes back under another name and in the wrapped form without fixing its wording
  // here.
  const std::string reason = by_ext.error().substr(std::string_view("x.docx: ").size());
  const auto upper = io::open_bytes("REPORT.DOCX", bytes(zip_junk));
  EXPECT_EQ(upper.error(), "REPORT.DOCX: " + reason);
  const auto by_content = io::open_bytes("x", bytes(zip_junk));
  ASSERT_FALSE(by_content);
  EXPECT_EQ(by_content.error(), "x: not a document Brivel can open (" + reason + ")");

  // A compound file without an encrypted package is not taken for one: by
  // content it is a binary Word file, under a Word extension no package.
  const std::string compound = std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + std::string(504, '\0');
  // The bytes have the compound file signature and 504 zeros, 512 in all. A password is passed
  // along, yet the message speaks of the package and not of the password, because no encrypted
  // package is found inside.
  const auto bare = io::open_bytes_with("report.docx", bytes(compound), "secret");
  ASSERT_FALSE(bare);
  EXPECT_TRUE(bare.error().starts_with("report.docx: not a valid zip package: ")) << bare.error();
  const auto zip_named = io::open_bytes_with("report.zip", bytes(compound), "secret");
  ASSERT_FALSE(zip_named);
  EXPECT_TRUE(zip_named.error().starts_with("report.zip: not a Word document (compound file): ")) << zip_named.error();
}

TEST(OpenBytes, OldWordNamesHoldingRtfOrAPackageOpenAsWhatTheyAre) {
  // Other programs save RTF and Word packages as ".doc"; Word opens them, so
  // do we. Anything else under that name is still read as a binary file.
  const auto docx = io::save_bytes_with("x.docx", Document::from_text("in a package"), std::nullopt, std::nullopt);
  ASSERT_TRUE(docx) << docx.error();
  struct Case {
    std::string name;
    std::vector<uint8_t> content;
    std::string text;
  };
  // Three different contents under old Word extensions: the content picks the RTF or the package
  // reader here, in upper or lower case of the extension.
  const std::vector<Case> cases = {
      {"letter.doc", bytes("{\\rtf1\\ansi hello {\\b bold}}"), "hello bold"},
      {"letter.DOT", bytes("{\\rtf1 upper case}"), "upper case"},
      {"report.doc", docx->bytes, "in a package"},
  };
  for (const Case& c : cases) {
    const auto opened = io::open_bytes_with(c.name, c.content, std::nullopt);
    ASSERT_TRUE(opened) << c.name << ": " << opened.error();
    EXPECT_EQ(opened->doc.plain_text(brivel::doc::StoryRef::body()), c.text) << c.name;
  }
  // `{\rt` is one letter short of the RTF signature, so the file goes on to the binary reader and
  // gets that reader's refusal.
  EXPECT_TRUE(io::open_bytes("x.doc", bytes("{\\rt not rtf")).error().starts_with("x.doc: not a Word document"));
}

TEST(OpenBytes, WordBinaryFilesByExtensionAndContent) {
  // A binary Word file opens under its extensions and without one, with what
  // its reader passed over as warnings; its refusals are named as the file is.
  using namespace brivel::docbin::test;
  // The literal is in two pieces because a hex escape takes as many digits as follow: "\x01b"
  // would be the single character 0x1B. The 0x01 stands where a picture would be; it leads to the
  // warning and is gone from the text "ab".
  const Bytes file = doc_file(DocPlan{std::string("a\x01") + "b\r"});
  for (const std::string name : {"old.doc", "old.DOT", "old"}) {
    const auto opened = io::open_bytes_with(name, file, std::nullopt);
    ASSERT_TRUE(opened) << name << ": " << opened.error();
    EXPECT_EQ(opened->warnings, std::vector<std::string>{name + ": 1 picture or drawing not read"}) << name;
    EXPECT_EQ(std::get<brivel::doc::Paragraph>(opened->doc.body[0]->value).text, "ab");
  }
  Streams word95 = doc_streams(DocPlan{"ab"});
  // The first two bytes of the Word stream tell the format; changing them alone turns a readable
  // file into one that is refused as Word 6.0/95.
  put16(*word95.word, 0, 0xA5DC);
  EXPECT_EQ(io::open_bytes("old.doc", compound(word95)).error(),
            "old.doc: not a Word 97-2003 document: Word 6.0/95 format, only Word 97-2003 is supported");
  // The plan is the same as for a file that opens; setting one flag bit in byte 11 is enough for
  // the reader to report encryption.
  Streams encrypted = doc_streams(DocPlan{"ab"});
  (*encrypted.word)[11] |= 0x01;
  EXPECT_EQ(io::open_bytes("old", compound(encrypted)).error(),
            "old: encrypted or password-protected .doc files are not supported");
}

TEST(OpenBytes, WhatTheWordReaderPassesOverBecomesWarnings) {
  // A VML container with nothing VML in it is passed over, and a drawing of
  // no known kind is left out; the open result says how many, named as the file is, whether the
  // extension or the content chose the reader. Equations are read and not
  // counted. A file with nothing passed over says nothing.
  const auto package = [](std::string_view body) {
    // The package has this one entry and no content types list, and the reader still opens it. The
    // body is passed in, so each case shows just the markup it is about.
    const std::string document =
        R"(<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main")"
        R"( xmlns:m="http://schemas.openxmlformats.org/officeDocument/2006/math"><w:body>)" +
        std::string(body) + "</w:body></w:document>";
    std::vector<brivel::docx::package::Entry> entries;
    entries.emplace_back("word/document.xml", std::vector<uint8_t>(document.begin(), document.end()));
    return brivel::docx::package::zip_entries(entries).value();
  };
  // An empty drawing, an empty VML container and an equation: the first two lead to one warning
  // each, in a fixed order with the container first, and the equation to none.
  const auto busy = package(R"(<w:p><w:r><w:drawing/></w:r><w:r><w:pict/></w:r><m:oMath/></w:p>)");
  const auto by_ext = io::open_bytes_with("in.docx", busy, std::nullopt);
  ASSERT_TRUE(by_ext) << by_ext.error();
  EXPECT_EQ(by_ext->warnings, (std::vector<std::string>{"in.docx: 1 picture or drawing not read",
                                                        "in.docx: 1 drawing of a kind that is not read left out"}));
  const auto by_content = io::open_bytes_with("in", busy, std::nullopt);
  ASSERT_TRUE(by_content) << by_content.error();
  EXPECT_EQ(by_content->warnings, (std::vector<std::string>{"in: 1 picture or drawing not read",
                                                            "in: 1 drawing of a kind that is not read left out"}));
  const auto one = io::open_bytes_with("one.docx", package(R"(<w:p><w:r><w:pict/></w:r></w:p>)"), std::nullopt);
  ASSERT_TRUE(one);
  EXPECT_EQ(one->warnings, std::vector<std::string>{"one.docx: 1 picture or drawing not read"});
  const auto plain = io::open_bytes_with("plain.docx", package("<w:p/>"), std::nullopt);
  ASSERT_TRUE(plain);
  EXPECT_TRUE(plain->warnings.empty());
}

TEST(OpenBytes, TextDecodingAndNonEmptyDocuments) {
  const auto opened = io::open_bytes("a.txt", {});
  ASSERT_TRUE(opened);
  // An empty file still gives one paragraph, so the document has a place for the caret.
  EXPECT_EQ(opened->body.size(), 1u);
  // 0xE9 followed by "t" isn't valid UTF-8, so the bytes are read as a one-byte Western encoding,
  // where 0xE9 is é.
  EXPECT_EQ(io::decode_text(bytes("\xE9t\xE9")), "\u00E9t\u00E9");
  const auto latin = io::open_bytes("notes", bytes("caf\xE9\r\nbar"));
  ASSERT_TRUE(latin);
  // The line break in the file was a carriage return and a line feed; together they make one break
  // between two paragraphs.
  EXPECT_EQ(latin->plain_text(brivel::doc::StoryRef::body()), "caf\u00E9\nbar");
}

TEST_F(TempDir, SizeLimitCheckedBeforeReading) {
  // The limit itself is allowed, and the first refused size is one byte more: 2147483648 passes
  // and 2147483649 doesn't.
  EXPECT_EQ(io::size_refusal("big", io::MAX_FILE_SIZE), std::nullopt);
  EXPECT_EQ(io::size_refusal("big", 2147483648u), std::nullopt);
  EXPECT_EQ(io::size_refusal("big", 2147483649u), "big: file is larger than 2 GB");
  // A sparse file one byte over the limit is refused at once: nothing of it
  // is read (reading it would take 2 GiB of memory).
  const fs::path big = dir / "big.txt";
  { std::ofstream(big).put('x'); }
  // Growing the file this way sets its size without writing the bytes, so the test stays quick and
  // takes little disk space.
  fs::resize_file(big, io::MAX_FILE_SIZE + 1);
  const auto opened = io::open_path(big.string());
  ASSERT_FALSE(opened);
  EXPECT_EQ(opened.error(), big.string() + ": file is larger than 2 GB");
}

TEST_F(TempDir, OnlyRegularFilesAreRead) {
  // A device or a pipe has no size to check: it is refused before a byte is
  // read, and a pipe is not waited on.
  ASSERT_EQ(::mkfifo((dir / "pipe.json").c_str(), 0600), 0);
  // The link has a harmless text extension but leads to a device. It is refused as well, so the
  // kind of the target counts and not the name.
  fs::create_symlink("/dev/zero", dir / "zero.txt");
  const std::vector<std::string> refused = {"/dev/zero", "/dev/null", (dir / "pipe.json").string(),
                                            (dir / "zero.txt").string()};
  for (const std::string& path : refused) {
    const auto opened = io::open_path(path);
    ASSERT_FALSE(opened) << path;
    EXPECT_EQ(opened.error(), path + ": not a regular file");
  }
  // The pipe is still there after the attempt, so refusing it didn't remove or replace it.
  EXPECT_TRUE(fs::is_fifo(dir / "pipe.json"));
}

TEST(OpenBytes, PlainTextHasItsOwnLimits) {
  // Each line is a paragraph of about a kilobyte: plain text is held to
  // fewer bytes and lines than other files, by extension and by content.
  const std::string many(io::MAX_TEXT_LINES, '\n');
  const std::string big(io::MAX_TEXT_FILE_SIZE + 1, 'a');
  struct Case {
    const char* what;
    // A pointer, so the table doesn't hold a second copy of the 64 MB text.
    const std::string* text;
    std::string message;  // empty: opens
  };
  const Case cases[] = {
      {"a line too many", &many, "plain-text files of more than 1000000 lines are not opened"},
      {"a byte too many", &big, "plain-text files larger than 64 MB are not opened"},
  };
  for (const Case& c : cases) {
    // The first name picks plain text by extension, the second leaves it to the content; both
    // roads have to apply the limits.
    for (const char* name : {"notes.txt", "notes"}) {
      const auto opened = io::open_bytes(name, bytes(*c.text));
      if (c.message.empty()) {
        EXPECT_TRUE(opened) << c.what;
      } else {
        ASSERT_FALSE(opened) << c.what;
        EXPECT_EQ(opened.error(), std::string(name) + ": " + c.message);
      }
    }
  }
  // Opening as many lines as allowed is slow; the count alone is checked.
  std::string crlf;
  // 999,999 pairs separate exactly 1,000,000 lines, the highest number allowed. If the two
  // characters of a pair counted as two breaks, this text would be refused.
  for (uint64_t k = 0; k + 1 < io::MAX_TEXT_LINES; ++k) crlf += "\r\n";
  EXPECT_EQ(io::text_refusal("x", bytes(crlf)), std::nullopt);
  // The size limit includes its last byte; the refused text above is one byte longer.
  EXPECT_EQ(io::text_refusal("x", bytes(std::string(io::MAX_TEXT_FILE_SIZE, 'a'))), std::nullopt);
  // A lone carriage return ends a line too: 999,999 of them still pass, and one more makes
  // 1,000,001 lines.
  EXPECT_EQ(io::text_refusal("x", bytes(std::string(io::MAX_TEXT_LINES - 1, '\r'))), std::nullopt);
  EXPECT_NE(io::text_refusal("x", bytes(std::string(io::MAX_TEXT_LINES, '\r'))), std::nullopt);
}

TEST_F(TempDir, OpenPathMessages) {
  const auto missing = io::open_path((dir / "missing.json").string());
  // The system's own error text follows the path, so these messages read the same as in other
  // programs.
  EXPECT_EQ(missing.error(), (dir / "missing.json").string() + ": No such file or directory");
  const auto folder = io::open_path(dir.string());
  EXPECT_EQ(folder.error(), dir.string() + ": Is a directory");
}

// An HTML page opened from its path loads the pictures beside it, only
// inside its own folder; each one left out is counted in a warning, and
// bytes without a path read only inline pictures.
TEST_F(TempDir, HtmlPagesAndThePicturesBesideThem) {
  // Only the eight signature bytes are real; that is enough for the file to be taken in as a
  // picture.
  const std::string png = std::string("\x89PNG\r\n\x1A\n", 8) + "rest of a picture";
  fs::create_directories(dir / "site");
  write_file(dir / "site" / "pic.png", png);
  write_file(dir / "outside.png", png);
  // One picture lies beside the page and one a folder above it. The second is expected to be left
  // out, with its alternative text in its place.
  const std::string page =
      "<h1>Title</h1><p>a <img src=pic.png> b <img src=../outside.png alt=outside> "
      "<a href='javascript:x'>j</a></p>";
  write_file(dir / "site" / "page.html", page);
  const auto opened = io::open_path_with((dir / "site" / "page.html").string(), std::nullopt);
  ASSERT_TRUE(opened) << opened.error();
  EXPECT_EQ(opened->doc.media.size(), 1u);
  EXPECT_EQ(opened->warnings, (std::vector<std::string>{
                                  (dir / "site" / "page.html").string() +
                                  ": 1 picture not loaded (the alternative text stands in)"}));
  std::string text;
  brivel::doc::text_of(opened->doc.body, text, 0);
  // The loaded picture adds no characters, so two spaces remain between "a" and "b". The refused
  // one shows as "outside", and of the link just its text "j" remains.
  EXPECT_EQ(text, "Title\na  b outside j\n");

  const auto from_bytes = io::open_bytes_with("page.html", bytes(page), std::nullopt);
  ASSERT_TRUE(from_bytes) << from_bytes.error();
  // The same page as bytes has no folder to look in, so even the picture that loaded before isn't
  // read.
  EXPECT_EQ(from_bytes->doc.media.size(), 0u);

  // Past the paragraph budget the page is refused, with its path.
  std::string many;
  // Unclosed paragraphs keep the page small: each `<p>` ends the one before it. The count is one
  // above the budget.
  for (int k = 0; k < 1'000'001; ++k) many += "<p>x";
  write_file(dir / "many.html", many);
  EXPECT_EQ(io::open_path((dir / "many.html").string()).error(),
            (dir / "many.html").string() + ": documents of more than 1000000 paragraphs are not opened");
}

// Builds the same document on each call, so tests can compare a reopened file with a new sample.
// The title is there to check more than the body text.
Document sample() {
  Document d = Document::from_text("first\nsecond");
  d.core.title = "Sample";
  return d;
}

TEST_F(TempDir, JsonRoundTripWithoutFinalNewline) {
  const fs::path path = dir / "doc.json";
  const auto saved = io::save_path(path.string(), sample());
  ASSERT_TRUE(saved) << saved.error();
  EXPECT_TRUE(saved->warnings.empty());
  const std::string text = read_file(path);
  ASSERT_FALSE(text.empty());
  EXPECT_NE(text.back(), '\n');
  EXPECT_NE(text.find("\n  \""), std::string::npos);  // two-space indent
  const auto opened = io::open_path(path.string());
  ASSERT_TRUE(opened) << opened.error();
  // The whole documents are compared, so the title in the core properties has to survive the round
  // trip along with the two paragraphs.
  EXPECT_EQ(*opened, sample());
}

// `levels` tables nested in one another, the innermost cell holding "in".
Document nested_tables(uint32_t levels) {
  using namespace brivel::doc;
  // Works from the inside out: the paragraph is wrapped in a one-cell table, which then becomes
  // the content of the next table. With 0 levels the paragraph itself is the body.
  brivel::Arc<Block> inner = para_block(Paragraph::with_text("in", CharProps{}));
  for (uint32_t k = 0; k < levels; ++k) {
    Table t = Table::make(1, 1, 10);
    t.rows[0].cells[0].blocks = {inner};
    inner = make_block(Block(std::move(t)));
  }
  Document d;
  d.body = {inner};
  // A body that ends in a table may need a paragraph after it. Adding it here, before saving,
  // keeps the later comparison with the reopened document fair.
  d.ensure_nonempty();
  return d;
}

TEST_F(TempDir, JsonSavesOnlyWhatOpensAgain) {
  // Tables as deep as the model keeps them open again.
  for (uint32_t levels : {21u, brivel::doc::MAX_TABLE_NESTING}) {
    const fs::path path = dir / "deep.json";
    const Document d = nested_tables(levels);
    const auto saved = io::save_path(path.string(), d);
    ASSERT_TRUE(saved) << levels << ": " << saved.error();
    const auto opened = io::open_path(path.string());
    ASSERT_TRUE(opened) << levels << ": " << opened.error();
    EXPECT_EQ(*opened, d) << levels;
  }
  // Deeper ones are refused, and nothing is written.
  const fs::path path = dir / "deeper.json";
  // One level above the limit. The message names 24, so 25 nested tables are the first to be
  // refused.
  const auto refused = io::save_path(path.string(), nested_tables(brivel::doc::MAX_TABLE_NESTING + 1));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(),
            path.string() + ": tables are nested more than 24 levels deep; the document file holds at most 24");
  // The depth is checked before the file is created, so a refused save leaves no empty or partial
  // file behind.
  EXPECT_FALSE(fs::exists(path));
}

TEST_F(TempDir, TextSaveAndOpen) {
  const fs::path path = dir / "out.TXT";
  ASSERT_TRUE(io::save_path(path.string(), sample()));
  // Lines are joined with a carriage return and a line feed, and there is none after the last
  // line. Reading it back gives the same two paragraphs.
  EXPECT_EQ(read_file(path), "first\r\nsecond");
  const auto opened = io::open_path(path.string());
  ASSERT_TRUE(opened);
  EXPECT_EQ(opened->plain_text(brivel::doc::StoryRef::body()), "first\nsecond");
}

TEST(SaveBytes, DispatchPerFormat) {
  struct Case {
    std::string name;
    std::string message;  // empty: saves
  };
  // Saving has no content to fall back on, so a name without an extension is refused like an
  // unknown one; its message shows an empty extension as a lone dot.
  const std::vector<Case> cases = {
      {"out.json", ""},
      {"out.txt", ""},
      {"out.text", ""},
      {"out", "out: can't save as `.`"},
      {"out.xyz", "out.xyz: can't save as `.xyz`"},
      {"out.docx", ""},
      {"out.DOTM", ""},
      {"out.xml", ""},
      {"out.odt", ""},
      {"out.pdf", ""},
      {"out.png", ""},
      {"out.html", ""},
      {"out.XHTML", ""},
      {"out.md", ""},
      {"out.markdown", ""},
  };
  for (const Case& c : cases) {
    const auto saved = io::save_bytes_with(c.name, sample(), std::nullopt, std::nullopt);
    if (c.message.empty()) {
      EXPECT_TRUE(saved) << c.name;
    } else {
      ASSERT_FALSE(saved) << c.name;
      EXPECT_EQ(saved.error(), c.message);
    }
  }
}

TEST(SaveBytes, TextFormatsSayWhatTheyLeaveOut) {
  Document document = sample();
  // First the plain document: nothing is lost, so no warning may appear. This makes the warning
  // after the additions below meaningful.
  for (const std::string name : {"out.txt", "out.html"}) {
    const auto plain = io::save_bytes_with(name, document, std::nullopt, std::nullopt);
    ASSERT_TRUE(plain) << name;
    EXPECT_TRUE(plain->warnings.empty()) << name;
  }
  (void)document.add_part(brivel::doc::PartKind::Header,
                          {brivel::doc::para_block(brivel::doc::Paragraph::with_text("head", {}))});
  // A default comment with no text still counts as one that isn't written.
  document.comments[1] = brivel::doc::Comment{};
  const auto saved = io::save_bytes_with("out.html", document, std::nullopt, std::nullopt);
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->warnings, std::vector<std::string>{
                                 "out.html: 1 header or footer and 1 comment not written: this writer writes only the body"});
}

TEST(SaveBytes, WordPackagesByFlavorWithWhatTheyLeaveOut) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"out.docx", "wordprocessingml.document.main+xml"},
      {"out.docm", "ms-word.document.macroEnabled.main+xml"},
      {"out.dotx", "wordprocessingml.template.main+xml"},
      {"out.dotm", "ms-word.template.macroEnabledTemplate.main+xml"},
  };
  Document document = sample();
  // Four bytes stand in for a macro project. The tests look at where the part goes, not at what is
  // in it.
  document.kept_parts["word/vbaProject.bin"] = std::make_shared<const std::vector<uint8_t>>(4, uint8_t{1});
  for (const auto& [name, main_type] : cases) {
    const auto saved = io::save_bytes_with(name, document, std::nullopt, std::nullopt);
    ASSERT_TRUE(saved) << name;
    // The size has to be checked first, because the next line reads four bytes from the start.
    ASSERT_GE(saved->bytes.size(), 4u);
    EXPECT_EQ(std::string(saved->bytes.begin(), saved->bytes.begin() + 4), std::string("PK\3\4", 4)) << name;
    // A ZIP keeps the names of its entries uncompressed, so a plain search through the bytes finds
    // whether a part is there without unpacking.
    const std::string text(saved->bytes.begin(), saved->bytes.end());
    EXPECT_NE(text.find("[Content_Types].xml"), std::string::npos) << name;
    const bool macros = name.ends_with('m');
    // The macro project goes only where macros may live, and its loss is said.
    EXPECT_EQ(text.find("word/vbaProject.bin") != std::string::npos, macros) << name;
    // The warning and the part exclude each other: where the project is written there is no
    // warning, and where it is dropped there is one.
    EXPECT_EQ(saved->warnings.empty(), macros) << name;
  }
  const auto plain = io::save_bytes_with("out.docx", document, std::nullopt, std::nullopt);
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->warnings, std::vector<std::string>{"out.docx: Document can't hold macros; the VBA project is left out"});
}

TEST(WordXml, SavedAsFlatOpcAndOpenedWithWhatTheyLeaveOut) {
  Document document = sample();
  document.kept_parts["word/vbaProject.bin"] = std::make_shared<const std::vector<uint8_t>>(4, uint8_t{1});
  const auto saved = io::save_bytes_with("out.xml", document, std::nullopt, std::nullopt);
  ASSERT_TRUE(saved) << saved.error();
  const std::string text(saved->bytes.begin(), saved->bytes.end());
  // The XML form is one text file with the package's parts inside it, so the root element is
  // checked here and not a ZIP signature.
  EXPECT_NE(text.find("<pkg:package xmlns:pkg="), std::string::npos);
  EXPECT_EQ(saved->warnings, std::vector<std::string>{"out.xml: Document can't hold macros; the VBA project is left out"});
  const auto opened = io::open_bytes_with("out.xml", saved->bytes, std::nullopt);
  ASSERT_TRUE(opened) << opened.error();
  EXPECT_EQ(opened->doc.plain_text(brivel::doc::StoryRef::body()), document.plain_text(brivel::doc::StoryRef::body()));

  // A Word 2003 document: what the reader passes over is said as for packages.
  const std::string w2003 = R"(<w:wordDocument xmlns:w="http://schemas.microsoft.com/office/word/2003/wordml">)"
                            R"(<w:body><w:p><w:r><w:pict/><w:t>Hi</w:t></w:r></w:p></w:body></w:wordDocument>)";
  const auto old = io::open_bytes_with("old.xml", bytes(w2003), std::nullopt);
  ASSERT_TRUE(old) << old.error();
  EXPECT_EQ(old->warnings, std::vector<std::string>{"old.xml: 1 picture or drawing not read"});
  // Well-formed XML alone isn't enough under this extension: the root has to be one that the Word
  // readers know.
  const auto neither = io::open_bytes_with("data.xml", bytes("<html/>"), std::nullopt);
  ASSERT_FALSE(neither);
  EXPECT_EQ(neither.error(), "data.xml: not a Word XML document");
}

TEST(SaveBytes, PasswordOnlyForWordPackages) {
  // Other formats are exports: they never carry the password, and are
  // written as without one.
  for (const char* name : {"out.json", "out.txt", "out.text"}) {
    const auto saved = io::save_bytes_with(name, sample(), "secret", std::nullopt);
    ASSERT_TRUE(saved) << name << ": " << saved.error();
    EXPECT_FALSE(brivel::docx::crypt::is_encrypted(saved->bytes)) << name;
    // Comparing with a save without a password shows that the password changes no byte of the
    // output.
    EXPECT_EQ(saved->bytes, io::save_bytes_opts(name, sample(), std::nullopt)->bytes) << name;
  }
  // The answer comes from the extension, whatever its case. The old binary format isn't among
  // those that can be encrypted.
  EXPECT_TRUE(io::can_encrypt("a/b/Report.DOTM"));
  EXPECT_FALSE(io::can_encrypt("report.doc"));
  // A Word package with a password comes back encrypted, and opens again,
  // by its extension or by its content, only with the password.
  const auto encrypted = io::save_bytes_with("out.docx", sample(), "secret", std::nullopt);
  ASSERT_TRUE(encrypted) << encrypted.error();
  EXPECT_TRUE(brivel::docx::crypt::is_encrypted(encrypted->bytes));
  // The second name has no extension, so the encrypted package must be recognised by its content
  // before the password is tried.
  for (const char* name : {"out.docx", "out"}) {
    const auto opened = io::open_bytes_with(name, encrypted->bytes, "secret");
    ASSERT_TRUE(opened) << opened.error();
    EXPECT_TRUE(opened->encrypted);
    EXPECT_EQ(opened->doc.word_count(), sample().word_count());
    // Passwords are compared by case, and a wrong one gets another message than a missing one. A
    // caller can tell from it whether to ask or to ask again.
    EXPECT_EQ(io::open_bytes_with(name, encrypted->bytes, "Secret").error(),
              std::string(name) + ": the password is incorrect");
    EXPECT_EQ(io::open_bytes_with(name, encrypted->bytes, std::nullopt).error(),
              std::string(name) + ": this document is protected with a password");
  }
  EXPECT_TRUE(io::save_bytes_opts("out.txt", sample(), std::nullopt));
}

TEST_F(TempDir, ExportWithAPasswordWritesThePlainText) {
  const fs::path path = dir / "copy.txt";
  // The old content is there to show that saving replaces the file instead of adding to it.
  write_file(path, "old");
  ASSERT_TRUE(io::save_path_with(path.string(), sample(), "secret", std::nullopt));
  const auto plain = io::save_bytes_opts("copy.txt", sample(), std::nullopt);
  ASSERT_TRUE(plain);
  EXPECT_EQ(read_file(path), std::string(plain->bytes.begin(), plain->bytes.end()));
}

TEST(SaveBytes, JsonWarnsAboutPicturesAndKeptParts) {
  Document d = sample();
  // Saved before anything is added, to show that the warnings below come from the additions.
  EXPECT_TRUE(io::save_bytes_opts("a.json", d, std::nullopt)->warnings.empty());
  d.add_media({1, 2, 3}, "png");
  EXPECT_EQ(io::save_bytes_opts("a.json", d, std::nullopt)->warnings,
            std::vector<std::string>{"a.json: 1 picture not written: the JSON document file does not hold pictures or kept package parts"});
  // The second picture has other bytes than the first, so the two count separately. The message
  // changes to the plural while the one kept part stays singular.
  d.add_media({4, 5, 6}, "png");
  d.kept_parts["word/embeddings/x.bin"] = std::make_shared<const std::vector<uint8_t>>(std::vector<uint8_t>{7});
  const auto saved = io::save_bytes_opts("a.json", d, std::nullopt);
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->warnings, std::vector<std::string>{"a.json: 2 pictures and 1 kept package part not written: the JSON document "
                                                      "file does not hold pictures or kept package parts"});
  // The file itself is as before: the model's JSON document file.
  EXPECT_EQ(std::string(saved->bytes.begin(), saved->bytes.end()), brivel::doc::write_document_file(d));
  // Other formats have nothing to warn about here.
  EXPECT_TRUE(io::save_bytes_opts("a.txt", d, std::nullopt)->warnings.empty());
  // Markup kept from a DOCX object is counted too.
  brivel::doc::obj::Image kept;
  kept.media = "image1.png";
  // The markup belongs to an object inside a paragraph, not to the document's list of parts, so it
  // is a third kind of loss with its own count.
  kept.embedded = brivel::Arc<brivel::doc::Embedded>(brivel::doc::Embedded{"<o:OLEObject/>", {}});
  brivel::doc::Paragraph p = brivel::doc::Paragraph::with_text("", brivel::doc::CharProps{});
  ASSERT_TRUE(p.insert_object(0, brivel::doc::InlineObject(kept), brivel::doc::CharProps{}));
  d.body.push_back(brivel::doc::make_block(brivel::doc::Block(std::move(p))));
  EXPECT_EQ(io::save_bytes_opts("a.json", d, std::nullopt)->warnings,
            std::vector<std::string>{"a.json: 2 pictures, 1 kept package part and 1 object's kept markup not written: "
                                     "the JSON document file does not hold pictures or kept package parts"});
}

// The charts and diagrams of a body, group members after their group.
void graphics_in(const brivel::doc::InlineObject& o, std::vector<const brivel::doc::Graphic*>& out) {
  using IO = brivel::doc::InlineObject;
  if (const auto* g = o.as<IO::Graphic>()) out.push_back(&*g->graphic);
  // A group may hold further groups, so the search goes down again for each child. The order of
  // the list is what the test below indexes by.
  if (const auto* group = o.as<IO::Group>())
    for (const auto& c : group->children) graphics_in(*c.obj, out);
}

// Goes through the body's own paragraphs and skips tables. The pointers lead into `d`, so the
// document has to outlive the list.
std::vector<const brivel::doc::Graphic*> graphics_of(const Document& d) {
  std::vector<const brivel::doc::Graphic*> out;
  for (const auto& block : d.body)
    if (const auto* p = block->para())
      for (const auto& o : p->objects) graphics_in(o, out);
  return out;
}

// A chart or diagram that arrives as data alone (a JSON document file
// carries no drawing) is drawn when the file opens, exactly as the Word
// road draws the same data; its data stays as given, and a drawing the
// file does bring is kept.
TEST(OpenBytes, ChartsAndDiagramsHeldAsDataAreDrawnAsTheWordRoadDrawsThem) {
  namespace doc = brivel::doc;
  using IO = doc::InlineObject;
  doc::ChartSpec chart_spec = doc::ChartSpec::sample(doc::ChartType::Column);
  // The title and the legend place are set apart from the sample's, so the later comparison would
  // notice a chart redrawn from bare defaults.
  chart_spec.title = "Harvest by Season";
  chart_spec.legend = doc::LegendPos::Bottom;
  // The type of `spec` picks the member to fill, chart or diagram, when the lambda is compiled.
  // The list of drawn items stays empty, which makes the object "data alone".
  const auto graphic = [](doc::GraphicKind kind, float w, float h, auto spec) {
    doc::Graphic g;
    g.kind = kind;
    g.w = w;
    g.h = h;
    if constexpr (std::is_same_v<decltype(spec), doc::ChartSpec>) g.chart = brivel::Arc<doc::ChartSpec>::make(spec);
    else g.smart_art = brivel::Arc<doc::SmartArtSpec>::make(spec);
    return IO(IO::Graphic{w, h, "", {}, brivel::Arc<doc::Graphic>::make(std::move(g))});
  };
  const IO chart = graphic(doc::GraphicKind::Chart, 360, 216, chart_spec);
  const IO diagram =
      graphic(doc::GraphicKind::Diagram, 420, 140, doc::SmartArtSpec::sample(doc::SmartArtLayout::Process));
  doc::obj::Group group;
  // The group's inner size equals its outer size, so its member isn't scaled and can be compared
  // with the same chart outside the group.
  group.w = group.ch_w = 360;
  group.h = group.ch_h = 216;
  group.children.emplace_back(0, 0, chart);
  // Drawn already: a single stand-in item that opening must not replace.
  IO drawn = graphic(doc::GraphicKind::Chart, 360, 216, chart_spec);
  {
    // Works on a copy put into a new Arc, so that the change can't reach another holder of the
    // same graphic.
    doc::Graphic g = *drawn.as<IO::Graphic>()->graphic;
    g.items.resize(1);
    drawn.as<IO::Graphic>()->graphic = brivel::Arc<doc::Graphic>::make(std::move(g));
  }

  Document d;
  d.body.clear();
  doc::Paragraph p = doc::Paragraph::with_text("", doc::CharProps{});
  size_t at = 0;
  for (const IO& o : {chart, diagram})
    ASSERT_TRUE(p.insert_object(at++ * 3, o, doc::CharProps{}));
  d.body.push_back(doc::make_block(doc::Block(std::move(p))));
  // The Word file is saved before the group and the drawn chart are added. It therefore holds two
  // graphics, while the JSON file saved later holds four.
  const auto word = io::save_bytes_opts("a.docx", d, std::nullopt);
  ASSERT_TRUE(word);
  const auto from_word = io::open_bytes_with("a.docx", word->bytes, std::nullopt);
  ASSERT_TRUE(from_word);

  doc::Paragraph more = doc::Paragraph::with_text("", doc::CharProps{});
  ASSERT_TRUE(more.insert_object(0, IO(group), doc::CharProps{}));
  ASSERT_TRUE(more.insert_object(3, drawn, doc::CharProps{}));
  d.body.push_back(doc::make_block(doc::Block(std::move(more))));
  const auto json = io::save_bytes_opts("a.json", d, std::nullopt);
  ASSERT_TRUE(json);
  const auto from_json = io::open_bytes_with("a.json", json->bytes, std::nullopt);
  ASSERT_TRUE(from_json);

  // The order in the JSON list is chart, diagram, the group's member, then the chart that was
  // drawn already; the checks below use these indexes.
  const auto word_graphics = graphics_of(from_word->doc);
  const auto json_graphics = graphics_of(from_json->doc);
  ASSERT_EQ(word_graphics.size(), 2u);
  ASSERT_EQ(json_graphics.size(), 4u);
  for (size_t k = 0; k < 2; ++k) {
    SCOPED_TRACE(k);
    EXPECT_FALSE(json_graphics[k]->items.empty());
    // The items are compared as JSON text, which covers their full content and gives a readable
    // difference when the two roads part.
    EXPECT_EQ(brivel::json::to_pretty(json_graphics[k]->items), brivel::json::to_pretty(word_graphics[k]->items));
  }
  EXPECT_EQ(**json_graphics[0]->chart, chart_spec);
  EXPECT_EQ(**json_graphics[1]->smart_art, doc::SmartArtSpec::sample(doc::SmartArtLayout::Process));
  // The group's member is drawn like the same chart outside a group.
  EXPECT_EQ(brivel::json::to_pretty(json_graphics[2]->items), brivel::json::to_pretty(json_graphics[0]->items));
  // Still the one item it was saved with: a graphic that has items isn't drawn again.
  EXPECT_EQ(json_graphics[3]->items.size(), 1u);
}

TEST_F(TempDir, SaveFailureNamesThePath) {
  // The parent folder doesn't exist. Saving doesn't create it but reports the system's error with
  // the full path.
  const fs::path path = dir / "nope" / "a.json";
  const auto saved = io::save_path(path.string(), sample());
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error(), path.string() + ": No such file or directory");
}

TEST(CheckedPng, EmptyEncoderOutputIsAnError) {
  EXPECT_FALSE(io_ext::checked_png({}));
  EXPECT_EQ(io_ext::checked_png({}).error(), "the page image could not be encoded as PNG");
  // Two bytes are no complete PNG, yet they pass unchanged: the check is about emptiness, not
  // about the content.
  EXPECT_EQ(io_ext::checked_png({0x89, 'P'}), (std::vector<uint8_t>{0x89, 'P'}));
}

// --- the local pictures of an HTML file

class LocalImagesTest : public TempDir {
 protected:
  // The files differ in content so that a test can tell which one was loaded: "img/a.png" holds
  // AAAA and "a.png" holds ROOT. One link inside the folder leads out of it and the other stays
  // within.
  void SetUp() override {
    TempDir::SetUp();
    fs::create_directories(dir / "site" / "img");
    write_file(dir / "site" / "img" / "a.png", "AAAA");
    write_file(dir / "site" / "img" / "a b.png", "SPACE");
    write_file(dir / "site" / "a.png", "ROOT");
    write_file(dir / "outside.png", "OUT");
    fs::create_symlink(dir / "outside.png", dir / "site" / "link-out.png");
    fs::create_symlink(dir / "site" / "a.png", dir / "site" / "link-in.png");
    html = (dir / "site" / "page.html").string();
  }
  // The page itself isn't written to disk. Just its path is needed, to find the folder that
  // pictures are loaded from.
  std::string html;
};

TEST_F(LocalImagesTest, WhichSourcesLoad) {
  // What counts is where a source ends up. "../site/a.png" leaves the folder and comes back, so it
  // loads, while "link-out.png" lies inside but leads out and is refused. Absolute paths are
  // refused even when they point into the folder. A query or fragment is cut off, "%20" becomes a
  // space, and "%FF" gives no usable name.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"img/a.png", "AAAA"},
      {"./img/a.png", "AAAA"},
      {"img/a%20b.png", "SPACE"},
      {"a.png?x=1", "ROOT"},
      {"a.png#top", "ROOT"},
      {"img/../a.png", "ROOT"},
      {"link-in.png", "ROOT"},
      {"../outside.png", ""},
      {"../site/a.png", "ROOT"},
      {"link-out.png", ""},
      {"http://example.com/a.png", ""},
      {"file:a.png", ""},
      {"//server/a.png", ""},
      {"C:/a.png", ""},
      {"/a.png", ""},
      {"\\a.png", ""},
      {(dir / "site" / "a.png").string(), ""},
      {"?x=1", ""},
      {"#top", ""},
      {"", ""},
      {"img", ""},
      {"img/", ""},
      {"img/missing.png", ""},
      {"img/%FF.png", ""},
  };
  for (const auto& [source, expected] : cases) {
    // A new loader for each source keeps the cache and the used budget of one case out of the
    // next.
    io::LocalImages images = io::LocalImages::for_file(html);
    const auto got = images.load(source);
    if (expected.empty()) {
      EXPECT_FALSE(got) << source;
    } else {
      ASSERT_TRUE(got) << source;
      EXPECT_EQ(std::string((*got)->begin(), (*got)->end()), expected) << source;
    }
  }
}

TEST_F(LocalImagesTest, BaseFolder) {
  EXPECT_EQ(io::LocalImages::for_file(html).base(), (dir / "site").string());
  // A page in a folder that doesn't exist has no base, and the next check shows that a loader
  // without a base loads nothing.
  EXPECT_FALSE(io::LocalImages::for_file((dir / "gone" / "p.html").string()).base());
  EXPECT_FALSE(io::LocalImages(std::nullopt).load("a.png"));
  const fs::path before = fs::current_path();
  // The working folder belongs to the whole process, so it is put back right after the loader is
  // made, before a check can fail.
  fs::current_path(dir / "site");
  io::LocalImages relative = io::LocalImages::for_file("page.html");
  fs::current_path(before);
  // Checked after the working folder has changed back: the relative path was resolved when the
  // loader was made, not when it is asked.
  EXPECT_EQ(relative.base(), (dir / "site").string());
}

TEST_F(LocalImagesTest, CacheAndBudget) {
  // Each use counts, from the cache or not; a picture that would pass the
  // budget ends it.
  io::LocalImages images = io::LocalImages::for_file(html, {.per_picture = 100, .budget = 10, .cache = 64});
  // Four bytes of the budget of 10 are used, which leaves 6.
  ASSERT_TRUE(images.load("img/a.png"));  // 4
  EXPECT_EQ(images.cached(), 1u);
  write_file(dir / "site" / "img" / "a.png", "CHANGED ON DISK");
  // Written another way, the source still leads to the same cache entry: the old content comes
  // back although the file has changed. It costs four more bytes, leaving 2.
  const auto again = images.load("./img/a.png");  // 8, from the cache
  ASSERT_TRUE(again);
  EXPECT_EQ(std::string((*again)->begin(), (*again)->end()), "AAAA");
  EXPECT_EQ(images.remaining(), 2u);
  EXPECT_FALSE(images.load("img/a.png"));  // 4 > 2: the budget is spent
  EXPECT_EQ(images.remaining(), 0u);
  // This file was not loaded before and has four bytes, but a spent budget stays at zero for later
  // pictures too.
  EXPECT_FALSE(images.load("a.png"));
}

TEST_F(LocalImagesTest, PerPictureLimitAndFullCache) {
  write_file(dir / "site" / "big.png", std::string(20, 'b'));
  // The limit is one byte below the size of the big picture, and the cache has room for one
  // byte-sized count of 1, which the first loaded picture fills.
  io::LocalImages images = io::LocalImages::for_file(html, {.per_picture = 19, .budget = 1000, .cache = 1});
  EXPECT_FALSE(images.load("big.png"));  // over the limit, yet counted
  // 1000 - 20 = 980: the refused picture still uses up the budget, so a page can't ask for
  // oversized files at no cost.
  EXPECT_EQ(images.remaining(), 980u);
  ASSERT_TRUE(images.load("a.png"));
  ASSERT_TRUE(images.load("img/a.png"));
  EXPECT_EQ(images.cached(), 1u);  // the cache is full after one
  write_file(dir / "site" / "img" / "a.png", "NEW");
  // The second picture found the cache full and wasn't kept, so this load reads the file again and
  // sees the new content.
  const auto reread = images.load("img/a.png");
  ASSERT_TRUE(reread);
  EXPECT_EQ(std::string((*reread)->begin(), (*reread)->end()), "NEW");
}

}  // namespace
