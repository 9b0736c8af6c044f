// The entry points and shared types of the DOCX layer: errors, flavors,
// and reading with a password.

#include "doc/document/document.h"
#include "docx/docx.h"
#include "docx/package/package.h"
#include "support.h"

#include <gtest/gtest.h>

namespace brivel::docx {
namespace {

// Each case pairs an error built through its factory with the full text and kind name it must
// show. The text is a fixed phrase for the kind followed by the caller's detail, so a reworded
// phrase fails here.
TEST(DocxError, DisplayTexts) {
  struct Case {
    DocxError error;
    std::string_view text;
    std::string_view kind;
  };
  const Case cases[] = {
      {DocxError::zip("bad"), "not a valid zip package: bad", "Zip"},
      {DocxError::missing_part("word/document.xml"), "missing part: word/document.xml", "MissingPart"},
      {DocxError::damaged_part("word/document.xml", "CRC mismatch"), "damaged part: word/document.xml: CRC mismatch",
       "DamagedPart"},
      {DocxError::xml("no root element"), "malformed XML: no root element", "Xml"},
      {DocxError::limit("too many XML elements"), "limit exceeded: too many XML elements", "Limit"},
      {DocxError::not_word("x"), "not a Word document: x", "NotWord"},
      {DocxError::not_word_xml(), "not a Word XML document", "NotWordXml"},
      {DocxError::password_required(), "this document is protected with a password", "PasswordRequired"},
      {DocxError::wrong_password(), "the password is incorrect", "WrongPassword"},
      {DocxError::encrypted("{}"), "encrypted document: {}", "Encrypted"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.error.to_string(), c.text);
    EXPECT_EQ(kind_name(c.error.kind()), c.kind);
  }
  // Both errors carry the same detail "a", so they differ in kind alone. Equality that compared
  // just the detail would call them equal.
  EXPECT_NE(DocxError::zip("a"), DocxError::xml("a"));
}

TEST(Flavor, FromExtension) {
  struct Case {
    std::string_view ext;
    std::optional<Flavor> flavor;
  };
  // The match folds ASCII case but takes the bare extension as a whole: ".docx" with its dot and
  // "docxx" with a letter too many give no flavor. The last literal is split in two because a hex
  // escape runs on through hex digits and would swallow the "c" after \xB3.
  const Case cases[] = {
      {"docx", Flavor::Document},     {"docm", Flavor::MacroDocument}, {"dotx", Flavor::Template},
      {"dotm", Flavor::MacroTemplate}, {"DOTM", Flavor::MacroTemplate}, {"DoTm", Flavor::MacroTemplate},
      {"DOCX", Flavor::Document},     {".docx", std::nullopt},          {"doc", std::nullopt},
      {"docxx", std::nullopt},        {"", std::nullopt},               {"xml", std::nullopt},
      {"d\xC3\xB3" "cx", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(Flavor::from_ext(c.ext), c.flavor) << c.ext;
}

TEST(Flavor, NamesAndMainContentTypes) {
  EXPECT_EQ(Flavor(Flavor::Document).name(), "Document");
  EXPECT_EQ(Flavor(Flavor::MacroTemplate).name(), "MacroTemplate");
  EXPECT_EQ(Flavor(Flavor::Document).main_content_type(),
            "application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml");
  EXPECT_EQ(Flavor(Flavor::MacroDocument).main_content_type(), "application/vnd.ms-word.document.macroEnabled.main+xml");
  EXPECT_EQ(Flavor(Flavor::Template).main_content_type(),
            "application/vnd.openxmlformats-officedocument.wordprocessingml.template.main+xml");
  EXPECT_EQ(Flavor(Flavor::MacroTemplate).main_content_type(),
            "application/vnd.ms-word.template.macroEnabledTemplate.main+xml");
  EXPECT_TRUE(Flavor(Flavor::MacroDocument).has_macros());
  EXPECT_FALSE(Flavor(Flavor::Template).has_macros());
  // A flavor has to stay as small as one byte. Adding a field to it stops this test from
  // compiling.
  static_assert(sizeof(Flavor) == 1);
}

TEST(ReadWithPassword, PackageErrorsComeBackUnchanged) {
  // No password is passed, yet the error must speak of the zip and not ask for a password.
  const auto not_zip = read_with_password(test::bytes_of("plain text, not a package"), std::nullopt);
  ASSERT_FALSE(not_zip);
  EXPECT_EQ(not_zip.error().kind(), DocxError::Kind::Zip);

  test::RawZip many;
  // The loop includes 20,000 itself, so it stores p0 to p20000, which makes the 20,001 entries
  // named in the error. The password given does not hide that error.
  for (int i = 0; i <= 20'000; ++i) many.stored("p" + std::to_string(i), "");
  EXPECT_EQ(read_with_password(many.build(), "any password").error(), DocxError::limit("20001 zip entries"));
}

TEST(ReadWithPassword, CompoundFilesAreNotTakenForPackages) {
  // A compound file without an encrypted package is no package at all.
  std::vector<uint8_t> compound = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  // Just the eight signature bytes are set and the rest of the 512 is zero, so the file looks like
  // a compound file but holds no encrypted package to find.
  compound.resize(512, 0);
  const auto encrypted = read_with_password(compound, "any");
  ASSERT_FALSE(encrypted);
  // The kind is Zip even though a password was given, not WrongPassword or Encrypted.
  EXPECT_EQ(encrypted.error().kind(), DocxError::Kind::Zip);
}

}  // namespace
}  // namespace brivel::docx
