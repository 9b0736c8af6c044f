// Faces the subsetter refuses: the export retries with each such face's
// text drawn as outlines, once per face and for at most 32 faces, and says
// so. data/refused.ttf is a face that shapes and draws but whose `post`
// table the subsetter rejects (make_refused_font.py); renamed copies of it
// stand for further refused faces.

#include "pdf_support.h"

#include "pdf/export.h"
#include "pdf/exporter.h"

#include "doc/document/document.h"
#include "fonts/font_db.h"
#include "layout/page/layout_pass.h"
#include "support/files.h"
#include "support/log_capture.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace brivel::pdf {
namespace {

namespace lp = layout::page;

int64_t fixed_clock() { return 1'700'000'000; }

/// The refused face under the family `family` (12 characters, as long as
/// "Refused Sans", so the name table's offsets stay), loaded for the
/// process.
void install_refused(const std::string& family) {
  if (fonts::FontDb::global().find(family, "Regular")) return;  // an earlier test of this process
  static const std::string original = ::brivel::test::read_file(std::string(BRIVEL_TEST_DATA) + "/refused.ttf");
  ASSERT_EQ(family.size(), 12u);
  std::vector<uint8_t> bytes(original.begin(), original.end());
  if (family != "Refused Sans") {
    const auto utf16 = [](std::string_view s) {
      std::vector<uint8_t> out;
      for (const char c : s) out.insert(out.end(), {0, static_cast<uint8_t>(c)});
      return out;
    };
    const std::vector<uint8_t> from = utf16("Refused Sans"), to = utf16(family);
    size_t replaced = 0;
    for (auto it = std::search(bytes.begin(), bytes.end(), from.begin(), from.end()); it != bytes.end();
         it = std::search(it + 1, bytes.end(), from.begin(), from.end())) {
      std::copy(to.begin(), to.end(), it);
      ++replaced;
    }
    ASSERT_GE(replaced, 2u);  // family and full name
  }
  const auto installed = fonts::FontDb::global().install_font(family + ".ttf", bytes);
  ASSERT_TRUE(installed) << family;
}

doc::Paragraph in_face(const std::string& text, const std::string& family) {
  doc::CharProps props;
  props.font = family;
  return doc::Paragraph::with_text(text, props);
}

/// A paragraph in the default face, then one per family.
doc::Document document(const std::vector<std::string>& families) {
  doc::Document d;
  d.body.clear();
  d.body.push_back(doc::para_block(doc::Paragraph::with_text("Plain words stay text", doc::CharProps{})));
  for (const std::string& family : families) d.body.push_back(doc::para_block(in_face("Drawn as outlines", family)));
  return d;
}

std::string warning_for(const std::string& family) {
  return fmt::format(
      "PDF: font {} Regular could not be embedded (the subsetter refused the font); its text is drawn as outlines",
      family);
}

TEST(PdfFontRetry, TheFixtureIsRefusedByTheSubsetter) {
  // Without this the tests below would pass over a retry that never ran.
  const std::string data = ::brivel::test::read_file(std::string(BRIVEL_TEST_DATA) + "/refused.ttf");
  const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(data.data()), data.size());
  Writer writer;
  Surface& s = writer.begin_page(100, 100);
  const auto font = writer.add_font(bytes, 0, {}, [](uint32_t) { return 500.0; });
  ASSERT_TRUE(font) << "the writer should take the face when it is drawn";
  s.set_fill(Fill{Paint{doc::Rgb{0, 0, 0}}, 1, FillRule::NonZero});
  const std::vector<PdfGlyph> glyphs{PdfGlyph{9, 0, 1, 0.5f, 0, 0, 0}};
  s.draw_glyphs(10, 50, glyphs, *font, "H", 12);
  writer.end_page();
  const auto done = writer.finish();
  ASSERT_FALSE(done) << "this subsetter takes the damaged face: make a new fixture";
  EXPECT_EQ(done.error().font, font->id);
  EXPECT_EQ(done.error().message, "the subsetter refused the font");
}

TEST(PdfFontRetry, EachRefusedFaceIsRetriedOnceAsOutlines) {
  install_refused("Refused Sans");
  install_refused("Refused S001");
  const doc::Document d = document({"Refused Sans", "Refused S001", "Refused Sans"});
  lp::LayoutCache cache;
  const lp::DocLayout layout = lp::layout(d, cache, {});
  brivel::test::LogCapture capture;
  auto r = export_layout(d, layout, PdfOptions{}, fixed_clock);
  ASSERT_TRUE(r) << r.error().text();
  // One warning per face, in the order the attempts met them, logged and
  // handed to the caller alike.
  const std::vector<std::string> want{warning_for("Refused Sans"), warning_for("Refused S001")};
  EXPECT_EQ(r->warnings, want);
  EXPECT_EQ(capture.messages(log::Level::Warn, "brivel_pdf"), want);

  auto pdf = test::read_pdf(r->bytes);
  // Only the default face is embedded; the refused faces' runs are filled
  // paths, so the file holds one font and no text in them.
  QPDFObjectHandle fonts = test::page(*pdf, 0).getKey("/Resources").getKey("/Font");
  ASSERT_TRUE(fonts.isDictionary());
  for (const std::string& key : fonts.getKeys())
    EXPECT_EQ(fonts.getKey(key).getKey("/BaseFont").getName().find("Refused"), std::string::npos) << key;
  EXPECT_EQ(fonts.getKeys().size(), 1u);
  const std::string content = test::page_content(*pdf, 0);
  EXPECT_NE(content.find(" f Q\n"), std::string::npos);
  // Their paragraphs are still tagged: each has its marked span.
  QPDFObjectHandle kids = pdf->getRoot().getKey("/StructTreeRoot").getKey("/K").getKey("/K");
  ASSERT_EQ(kids.getArrayNItems(), 4);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(kids.getArrayItem(i).getKey("/S").getName(), "/P");
    EXPECT_GE(kids.getArrayItem(i).getKey("/K").getArrayNItems(), 1);
  }
  if (!test::have_program("pdftotext")) GTEST_SKIP() << "pdftotext missing: text extraction not checked";
  const std::string path = test::save_sample("refused_faces.pdf", r->bytes);
  const std::string text = test::run("pdftotext " + path + " -").out;
  EXPECT_NE(text.find("Plain words stay text"), std::string::npos) << text;
  EXPECT_EQ(text.find("Drawn as outlines"), std::string::npos) << text;
}

TEST(PdfFontRetry, AThirtyThirdRefusedFaceEndsTheExport) {
  std::vector<std::string> families;
  for (int i = 0; i < 33; ++i) {
    families.push_back(fmt::format("Refused S{:03}", i + 100));
    install_refused(families.back());
  }
  const doc::Document d = document(families);
  lp::LayoutCache cache;
  const lp::DocLayout layout = lp::layout(d, cache, {});
  brivel::test::LogCapture capture;
  auto r = export_layout(d, layout, PdfOptions{}, fixed_clock);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind, PdfError::Kind::Write);
  EXPECT_EQ(r.error().text(),
            "PDF writing failed: font Refused S132 Regular could not be embedded (the subsetter refused the font)");
  EXPECT_EQ(capture.messages(log::Level::Warn, "brivel_pdf").size(), MAX_OUTLINED_FACES);

  // With 32 of them the export succeeds.
  families.pop_back();
  const doc::Document fewer = document(families);
  const lp::DocLayout fewer_layout = lp::layout(fewer, cache, {});
  auto ok = export_layout(fewer, fewer_layout, PdfOptions{}, fixed_clock);
  ASSERT_TRUE(ok) << ok.error().text();
  EXPECT_EQ(ok->warnings.size(), MAX_OUTLINED_FACES);
}

}  // namespace
}  // namespace brivel::pdf
