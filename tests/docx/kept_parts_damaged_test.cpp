// A part the reader passes over as unreadable never travels into the file
// we write: whatever the kept parts of the file read (theme, font table,
// custom XML, settings, web settings, glossary) held, cut short, empty or
// not UTF-8, using a prefix it does not declare, every XML part of the
// package we write is well-formed and namespace-well-formed, to our strict
// test, to xmllint and to LibreOffice (each peer skipped when it is
// missing).

#include "doc/document/document.h"
#include "docx/docx.h"
#include "docx/package/package.h"
#include "docx/write/write.h"
#include "docx/xml/well_formed.h"
#include "read_support.h"
#include "support.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace brivel::docx::kept_parts_damaged {
namespace {

using test::part;
using test::rel_od;
using test::rels;

const std::string CT = "application/vnd.openxmlformats-officedocument.";

std::string content_types() {
  std::string out =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
      "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
      "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
      "<Default Extension=\"xml\" ContentType=\"application/xml\"/>";
  for (const auto& [name, type] : std::vector<std::pair<std::string, std::string>>{
           {"word/document.xml", "wordprocessingml.document.main+xml"},
           {"word/theme/theme1.xml", "theme+xml"},
           {"word/fontTable.xml", "wordprocessingml.fontTable+xml"},
           {"word/settings.xml", "wordprocessingml.settings+xml"},
           {"word/webSettings.xml", "wordprocessingml.webSettings+xml"},
           {"word/glossary/document.xml", "wordprocessingml.document.glossary+xml"},
           {"word/glossary/styles.xml", "wordprocessingml.styles+xml"},
           {"customXml/itemProps1.xml", "customXmlProperties+xml"}})
    out += "<Override PartName=\"/" + name + "\" ContentType=\"" + CT + type + "\"/>";
  return out + "</Types>";
}

const std::string THEME =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<a:theme xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" name=\"Kept\"><a:themeElements>"
    "<a:clrScheme name=\"Kept\"><a:dk1><a:srgbClr val=\"000000\"/></a:dk1><a:lt1><a:srgbClr val=\"FFFFFF\"/></a:lt1>"
    "<a:dk2><a:srgbClr val=\"1F497D\"/></a:dk2><a:lt2><a:srgbClr val=\"EEECE1\"/></a:lt2>"
    "<a:accent1><a:srgbClr val=\"4F81BD\"/></a:accent1></a:clrScheme>"
    "<a:fontScheme name=\"Kept\"><a:majorFont><a:latin typeface=\"Cambria\"/></a:majorFont>"
    "<a:minorFont><a:latin typeface=\"Calibri\"/></a:minorFont></a:fontScheme></a:themeElements></a:theme>";

// The kept parts, each whole.
std::vector<std::pair<std::string, std::string>> kept_parts() {
  return {
      {"word/theme/theme1.xml", THEME},
      {"word/fontTable.xml", part("w:fonts", R"(<w:font w:name="Calibri"><w:panose1 w:val="020F0502020204030204"/>)"
                                             R"(<w:charset w:val="00"/></w:font>)")},
      {"word/settings.xml", part("w:settings", R"(<w:zoom w:percent="120"/><w:defaultTabStop w:val="720"/>)"
                                               R"(<w:docVars><w:docVar w:name="kept" w:val="value"/></w:docVars>)")},
      {"word/webSettings.xml", part("w:webSettings", R"(<w:optimizeForBrowser/><w:allowPNG/>)")},
      {"word/glossary/document.xml",
       part("w:glossaryDocument", R"(<w:docParts><w:docPart><w:docPartPr><w:name w:val="Placeholder"/>)"
                                  R"(</w:docPartPr><w:docPartBody><w:p><w:r><w:t>Click here</w:t></w:r></w:p>)"
                                  R"(</w:docPartBody></w:docPart></w:docParts>)")},
      {"customXml/item1.xml", R"(<?xml version="1.0" encoding="UTF-8"?>)"
                              "\n"
                              R"(<data xmlns="urn:example:kept"><entry key="one">first</entry>)"
                              R"(<entry key="two">second</entry></data>)"},
  };
}

std::vector<uint8_t> package_with(const std::string& damaged, const std::string& text) {
  std::vector<std::pair<std::string, std::string>> parts = {
      {"[Content_Types].xml", content_types()},
      {"_rels/.rels", test::ROOT_RELS},
      {"word/document.xml", part("w:document", "<w:body><w:p><w:r><w:t>Body text</w:t></w:r></w:p></w:body>")},
      {"word/_rels/document.xml.rels",
       rels({{"rId1", rel_od("theme") + " theme/theme1.xml"},
             {"rId2", rel_od("fontTable") + " fontTable.xml"},
             {"rId3", rel_od("settings") + " settings.xml"},
             {"rId4", rel_od("webSettings") + " webSettings.xml"},
             {"rId5", rel_od("glossaryDocument") + " glossary/document.xml"},
             {"rId6", rel_od("customXml") + " ../customXml/item1.xml"}})},
      {"word/glossary/_rels/document.xml.rels", rels({{"rId1", rel_od("styles") + " styles.xml"}})},
      {"word/glossary/styles.xml", part("w:styles", "")},
      {"customXml/_rels/item1.xml.rels", rels({{"rId1", rel_od("customXmlProps") + " itemProps1.xml"}})},
      {"customXml/itemProps1.xml",
       R"(<?xml version="1.0" encoding="UTF-8" standalone="no"?>)"
       "\n"
       R"(<ds:datastoreItem ds:itemID="{6E0C1D7A-3F3B-4F7C-9A57-0A1B2C3D4E5F}" )"
       R"(xmlns:ds="http://schemas.openxmlformats.org/officeDocument/2006/customXml"><ds:schemaRefs/></ds:datastoreItem>)"},
  };
  for (auto [name, whole] : kept_parts()) parts.emplace_back(name, name == damaged ? text : whole);
  return test::package_of(parts);
}

struct Damage {
  std::string label;
  std::string (*apply)(const std::string&);
};

const std::vector<Damage> DAMAGES = {
    // Cut just after a tag, where the lenient tree parser still reads the
    // part (closing what is open) without a fault.
    {"cut", [](const std::string& t) { return t.substr(0, t.find('>', t.size() / 2) + 1); }},
    {"empty", [](const std::string&) { return std::string(); }},
    // A byte that is not UTF-8 inside an attribute value, which the tree
    // parser replaces rather than refuses.
    {"not UTF-8",
     [](const std::string& t) {
       std::string out = t;
       out.insert(t.rfind("=\"") + 2, "\xFF");
       return out;
     }},
    // A document type with an entity-expansion loop after the declaration:
    // a part may not hold one, and copied it would make the file unsafe to
    // read.
    {"DTD",
     [](const std::string& t) {
       const size_t at = t.find("?>") + 2;
       return t.substr(0, at) +
              "<!DOCTYPE lolz [<!ENTITY lol \"lol\"><!ENTITY lol1 \"&lol;&lol;&lol;&lol;\">"
              "<!ENTITY lol2 \"&lol1;&lol1;&lol1;&lol1;\">]>" +
              t.substr(at);
     }},
    // A prefix used and never declared (as mc:Ignorable without its
    // xmlns:mc): plain XML tools read the part, office programs refuse it.
    {"undeclared prefix",
     [](const std::string& t) {
       std::string out = t;
       const size_t root = t.find('<', t.find("?>") + 2);
       out.insert(t.find_first_of(" />", root + 1), " zq:Ignorable=\"w14\"");
       return out;
     }},
    // A reference in an attribute value to an entity XML does not define.
    {"entity in a value",
     [](const std::string& t) {
       std::string out = t;
       out.insert(t.rfind("=\"") + 2, "&undefined;");
       return out;
     }},
    // Cut inside a character: the lenient parser keeps the text before it.
    {"cut inside a character",
     [](const std::string& t) { return t.substr(0, t.find('>', t.size() / 2) + 1) + "\xE6\x9D"; }},
    // Broken XML declarations, which the tree parser reads past.
    {"version 1)0",
     [](const std::string& t) {
       std::string out = t;
       out.replace(t.find("1.0"), 3, "1)0");
       return out;
     }},
    {"encoding UTF)8",
     [](const std::string& t) {
       std::string out = t;
       out.replace(t.find("UTF-8"), 5, "UTF)8");
       return out;
     }},
    {"declaration quote unclosed",
     [](const std::string& t) {
       std::string out = t;
       out.erase(t.find("1.0") + 3, 1);
       return out;
     }},
    {"declaration without white space",
     [](const std::string& t) {
       std::string out = t;
       out.erase(t.find(" encoding"), 1);
       return out;
     }},
};

struct Case {
  std::string label;
  std::vector<uint8_t> input;
};

std::vector<Case> cases() {
  std::vector<Case> out;
  for (const auto& [name, whole] : kept_parts())
    for (const Damage& damage : DAMAGES) out.push_back({name + " " + damage.label, package_with(name, damage.apply(whole))});
  return out;
}

// The package written from what was read.
std::vector<uint8_t> rewritten(const std::vector<uint8_t>& input) {
  auto document = read_with_password(input, std::nullopt, nullptr);
  EXPECT_TRUE(document) << document.error().to_string();
  if (!document) return {};
  auto bytes = write::write_as(*document, Flavor::Document);
  EXPECT_TRUE(bytes) << bytes.error().to_string();
  return bytes ? *bytes : std::vector<uint8_t>{};
}

bool is_xml_name(std::string_view name) { return name.ends_with(".xml") || name.ends_with(".rels"); }

bool have(const std::string& probe) { return std::system((probe + " >/dev/null 2>&1").c_str()) == 0; }

std::string capture(const std::string& command) {
  std::string out;
  if (std::FILE* p = ::popen(command.c_str(), "r")) {
    char buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    ::pclose(p);
  }
  return out;
}

void write_file(const std::filesystem::path& path, std::span<const uint8_t> bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
}

TEST(KeptPartsDamaged, TheWholeOriginalIsKeptAsItWas) {
  const auto out = Package::open(rewritten(package_with("", "")));
  ASSERT_TRUE(out);
  // The undamaged parts travel byte for byte (the settings are made again).
  for (const auto& [name, whole] : kept_parts()) {
    if (name == "word/settings.xml") continue;
    SCOPED_TRACE(name);
    const auto bytes = out->get(name);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(test::text_of(*bytes), whole);
  }
}

TEST(KeptPartsDamaged, EveryXmlPartWeWriteIsWellFormed) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.label);
    ReadReport report;
    ASSERT_TRUE(read_with_password(c.input, std::nullopt, &report));
    // The damaged part is said (the settings, read into the model, may
    // read without a fault up to the cut).
    if (c.label.find("settings") == std::string::npos) {
      EXPECT_FALSE(report.warnings.empty());
    }
    const auto out = Package::open(rewritten(c.input));
    ASSERT_TRUE(out);
    size_t xml_parts = 0;
    for (const auto& [name, bytes] : out->parts) {
      if (!is_xml_name(name)) continue;
      ++xml_parts;
      EXPECT_EQ(xml::well_formed_error(bytes.span()), std::nullopt) << name;
    }
    EXPECT_GE(xml_parts, 8u);
    const auto main = out->get("word/document.xml");
    ASSERT_TRUE(main);
    EXPECT_NE(test::text_of(*main).find("Body text"), std::string::npos);
  }
}

TEST(KeptPartsDamaged, XmllintReadsEveryXmlPartWeWrite) {
  if (!have("command -v xmllint")) GTEST_SKIP() << "xmllint is not installed: the written parts are not checked by it";
  ::brivel::test::TempDir dir("brivel-kept-damaged-xmllint");
  size_t n = 0;
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.label);
    const auto out = Package::open(rewritten(c.input));
    ASSERT_TRUE(out);
    const std::filesystem::path root = dir / std::to_string(n++);
    std::string files;
    for (const auto& [name, bytes] : out->parts) {
      if (!is_xml_name(name)) continue;
      write_file(root / name, bytes.span());
      files += " '" + (root / name).string() + "'";
    }
    const std::string said = capture("xmllint --noout" + files + " 2>&1; echo rc=$?");
    EXPECT_TRUE(said.ends_with("rc=0\n")) << said;
  }
}

TEST(KeptPartsDamaged, LibreOfficeOpensWhatWeWrite) {
  if (!have("command -v soffice")) GTEST_SKIP() << "soffice is not installed: LibreOffice's reading is not checked";
  ::brivel::test::TempDir dir("brivel-kept-damaged-lo");
  std::vector<std::string> names;
  std::string files;
  for (const Case& c : cases()) {
    std::string name = "case" + std::to_string(names.size());
    write_file(dir / (name + ".docx"), rewritten(c.input));
    files += " '" + (dir / (name + ".docx")).string() + "'";
    names.push_back(std::move(name));
  }
  const std::string profile = "file://" + (dir / "lo-profile").string();
  const std::string said = capture("soffice -env:UserInstallation=" + profile + " --headless --convert-to txt:Text --outdir '" +
                                   dir.path().string() + "'" + files + " 2>&1");
  const auto all = cases();
  for (size_t i = 0; i < names.size(); ++i) {
    SCOPED_TRACE(all[i].label);
    std::ifstream text(dir / (names[i] + ".txt"));
    ASSERT_TRUE(text) << "LibreOffice did not open it: " << said;
    const std::string got((std::istreambuf_iterator<char>(text)), std::istreambuf_iterator<char>());
    EXPECT_NE(got.find("Body text"), std::string::npos) << got;
  }
}

}  // namespace
}  // namespace brivel::docx::kept_parts_damaged
