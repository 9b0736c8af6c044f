// Packages we write, checked by independent programs: Info-ZIP's unzip,
// Python's zipfile and libxml2's xmllint. A test whose program is missing
// is skipped with a message.

#include "docx/package/package.h"
#include "docx/uris.h"
#include "docx/xml/writer.h"
#include "support.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace brivel::docx {
namespace {

namespace fs = std::filesystem;

// Asks the shell, which accepts a bare name looked up on the PATH as well as an absolute path, so
// the result of python() can be passed in unchanged.
bool have(const std::string& program) {
  return std::system(("command -v " + program + " > /dev/null 2>&1").c_str()) == 0;
}

// The system's Python (from the distribution) when there is one: wrappers
// found first on the PATH can take seconds to start.
std::string python() { return access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3"; }

// The status is what pclose gives, a wait status and not the plain exit code, so compare it only
// with 0. It stays at -1 when the command could not be started.
struct Outcome {
  int status;
  std::string output;
};

// Runs the command through the shell and adds its error stream to the output, so a failed check
// can print what the tool complained about.
Outcome run(const std::string& command) {
  Outcome r{-1, {}};
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return r;
  // The pipe is read to its end before it is closed; a tool that prints more than the pipe holds
  // would otherwise block or be cut off.
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, pipe)) > 0) r.output.append(buf, n);
  r.status = pclose(pipe);
  return r;
}

using TempDir = ::brivel::test::TempDir;

// The stream is closed when this returns, so the bytes have been handed over before another
// program opens the file. Binary mode keeps line-end bytes as they are.
void write_file(const fs::path& path, std::span<const uint8_t> bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<uint8_t> bytes(const W& w) { return {w.buf.begin(), w.buf.end()}; }

// A small package as the writer will make them: every XML part through W.
std::vector<package::Entry> sample_package() {
  // The defaults go by extension, and the override gives the main document its own type in place
  // of the general XML one. Part names here begin with a slash, while the entry names in the
  // archive do not.
  W types;
  types.open("Types", {{"xmlns", uri::NS_CT}});
  types.empty("Default", {{"Extension", "rels"}, {"ContentType", uri::CT_RELATIONSHIPS}});
  types.empty("Default", {{"Extension", "xml"}, {"ContentType", uri::CT_XML}});
  types.empty("Default", {{"Extension", "png"}, {"ContentType", "image/png"}});
  types.empty("Override", {{"PartName", "/word/document.xml"}, {"ContentType", uri::CT_DOCUMENT_MAIN}});
  types.close("Types");

  W root_rels;
  root_rels.open("Relationships", {{"xmlns", uri::NS_REL}});
  root_rels.empty("Relationship", {{"Id", "rId1"}, {"Type", uri::REL_OFFICE_DOCUMENT}, {"Target", "word/document.xml"}});
  root_rels.close("Relationships");

  W doc;
  doc.open("w:document", xml::body_ns());
  doc.open("w:body");
  doc.open("w:p");
  doc.open("w:r");
  // Holds what a writer has to escape or keep: tab, newline, markup characters, quotes and a UTF-8
  // dash. The 0x01 byte is not allowed in XML 1.0, so xmllint passes this part only if the writer
  // leaves it out. The space after \x01 is needed, as the d of the next word would be read as
  // another hex digit.
  doc.leaf("w:t", {{"xml:space", "preserve"}}, "Tabs\tand line\nfeeds, <markup> & \"quotes\" \xE2\x80\x94 \x01 dropped");
  doc.close("w:r");
  // This rId1 is looked up in the document's own relationships, not in the root ones, which use
  // the same id for the document itself.
  doc.open("w:hyperlink", {{"r:id", "rId1"}});
  doc.close("w:hyperlink");
  doc.close("w:p");
  doc.empty("w:sectPr");
  doc.close("w:body");
  doc.close("w:document");

  W doc_rels;
  doc_rels.open("Relationships", {{"xmlns", uri::NS_REL}});
  // The target carries an ampersand and angle brackets, so attribute escaping is tested as well as
  // text escaping.
  doc_rels.empty("Relationship", {{"Id", "rId1"}, {"Type", uri::REL_HYPERLINK},
                                  {"Target", "https://example.com/?a=1&b=<2>"}, {"TargetMode", "External"}});
  doc_rels.empty("Relationship", {{"Id", "rId2"}, {"Type", uri::REL_IMAGE}, {"Target", "media/image1.png"}});
  doc_rels.close("Relationships");

  // The Python test expects the entries listed in this order. The same image is packed twice, the
  // second time under a name with a non-ASCII letter, to check how names are encoded.
  return {
      {"[Content_Types].xml", bytes(types)},
      {"_rels/.rels", bytes(root_rels)},
      {"word/document.xml", bytes(doc)},
      {"word/_rels/document.xml.rels", bytes(doc_rels)},
      {"word/media/image1.png", test::read_file(test::data_path("minimal/word/media/image1.png"))},
      {"word/media/B\xC3\xBCro.png", test::read_file(test::data_path("minimal/word/media/image1.png"))},
  };
}

TEST(ExternalTools, UnzipTestsOurPackage) {
  if (!have("unzip")) GTEST_SKIP() << "unzip is not installed";
  TempDir dir;
  const auto package = package::zip_entries(sample_package());
  ASSERT_TRUE(package);
  write_file(dir.path() / "out.docx", *package);
  const Outcome r = run("unzip -t '" + (dir.path() / "out.docx").string() + "'");
  EXPECT_EQ(r.status, 0) << r.output;
  // Looks for unzip's own verdict as well as its exit status.
  EXPECT_NE(r.output.find("No errors detected"), std::string::npos) << r.output;
}

TEST(ExternalTools, PythonZipfileReadsOurPackage) {
  if (!have(python())) GTEST_SKIP() << "python3 is not installed";
  TempDir dir;
  const auto entries = sample_package();
  const auto package = package::zip_entries(entries);
  ASSERT_TRUE(package);
  write_file(dir.path() / "out.docx", *package);
  // Lists name, method, date and a CRC-checked read of every entry.
  const Outcome r = run(python() + " -c '"
                    "import sys, zipfile, zlib\n"
                    "z = zipfile.ZipFile(sys.argv[1])\n"
                    "assert z.testzip() is None\n"
                    "for i in z.infolist():\n"
                    "    data = z.read(i)\n"
                    "    print(i.filename, i.compress_type, i.date_time, len(data), zlib.crc32(data) == i.CRC)\n"
                    "' '" + (dir.path() / "out.docx").string() + "'");
  ASSERT_EQ(r.status, 0) << r.output;
  std::string expected;
  for (const auto& [name, data] : entries) {
    // Images are expected to be stored (method 0) and everything else deflated (method 8).
    const bool stored = name.ends_with(".png");
    // One line for each entry, matching the script's print: name, method, the fixed date
    // 1980-01-01 that is the earliest ZIP can hold, the unpacked size, and True when the
    // recomputed CRC agrees.
    expected += name + " " + (stored ? "0" : "8") + " (1980, 1, 1, 0, 0, 0) " + std::to_string(data.size()) + " True\n";
  }
  // Comparing the whole text also fixes the number and order of the entries.
  EXPECT_EQ(r.output, expected);
}

TEST(ExternalTools, XmllintAcceptsEveryWrittenXmlPart) {
  if (!have("xmllint") || !have("unzip")) GTEST_SKIP() << "xmllint or unzip is not installed";
  TempDir dir;
  const auto entries = sample_package();
  const auto package = package::zip_entries(entries);
  ASSERT_TRUE(package);
  write_file(dir.path() / "out.docx", *package);
  const Outcome unpacked = run("cd '" + dir.path().string() + "' && unzip -q out.docx -d parts");
  ASSERT_EQ(unpacked.status, 0) << unpacked.output;
  size_t checked = 0;
  for (const auto& [name, data] : entries) {
    if (!name.ends_with(".xml") && !name.ends_with(".rels")) continue;
    // The quotes keep the shell from treating the brackets of [Content_Types].xml as a pattern.
    // With --noout, xmllint prints only its complaints.
    const Outcome lint = run("xmllint --noout '" + (dir.path() / "parts" / name).string() + "'");
    EXPECT_EQ(lint.status, 0) << name << ": " << lint.output;
    ++checked;
  }
  // Content types, two relationship parts and the document. Without this count, a loop that
  // skipped every entry would pass.
  EXPECT_EQ(checked, 4u);
}

TEST(ExternalTools, Zip64PackagesReadElsewhere) {
  if (!have(python()) || !have("unzip")) GTEST_SKIP() << "python3 or unzip is not installed";
  TempDir dir;
  std::vector<package::Entry> entries;
  // The classic end record counts entries in 16 bits, up to 65535, so 65600 entries force the
  // ZIP64 records. Each part is only four bytes, which keeps the archive small.
  for (int i = 0; i < 65'600; ++i) entries.push_back({"p/" + std::to_string(i) + ".xml", test::bytes_of("<a/>")});
  const auto package = package::zip_entries(entries);
  ASSERT_TRUE(package);
  write_file(dir.path() / "many.zip", *package);
  const Outcome py = run(python() + " -c 'import sys, zipfile; z = zipfile.ZipFile(sys.argv[1]); "
                     "assert z.testzip() is None; print(len(z.namelist()), z.namelist()[-1])' '" +
                     (dir.path() / "many.zip").string() + "'");
  EXPECT_EQ(py.status, 0) << py.output;
  // Count and last name together show that the reader went past the 16-bit limit: a count cut to
  // 16 bits would be 64.
  EXPECT_EQ(py.output, "65600 p/65599.xml\n");
  const Outcome unzip = run("unzip -tq '" + (dir.path() / "many.zip").string() + "'");
  EXPECT_EQ(unzip.status, 0) << unzip.output;
}

}  // namespace
}  // namespace brivel::docx
