/*
 * Drives the headless MCP back end in process, mostly through its single call entry, and compares
 * the replies as text. Each test builds its own back end: a blank session rooted in a temporary
 * folder, or the server's default one where page layout is needed. Within a test the calls share
 * one session, so the document, the caret and toggled settings carry over from call to call, and
 * the order of the calls matters. The render helpers that read parameters and size pictures are
 * tested directly, without a back end.
 */
#include "mcp/headless.h"

#include "base/try.h"
#include "doc/document/document.h"
#include "engine/catalog.h"
#include "json/reader.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace brivel::mcp {
namespace {

namespace fs = std::filesystem;
using brivel::test::TempDir;

json::Value parsed(std::string_view text) { return MUST(json::parse(text)); }

// Folds both ends of a call into one string: the compact JSON on success, the error text after
// "error: " on failure. A table can then hold either kind of outcome, and a reply that starts with
// "{" is known to be a success.
std::string outcome(Headless& backend, std::string_view method, std::string_view params) {
  Result<json::Value> r = backend.call(method, parsed(params));
  return r ? r->to_compact() : "error: " + r.error().text;
}

// This session gets no layouter, so page pictures are refused here. Tests that need pages use
// make_default() instead.
Headless blank(const fs::path& root) { return Headless(engine::Session(doc::Document()), root); }

TEST(McpHeadless, MethodsChooseWhatRuns) {
  TempDir dir;
  Headless backend = blank(dir.path());
  // Follows the method's name in the answer to window-only methods. The rows below show that the
  // "ui." prefix brings it, even with nothing after the dot, while plain "ui" is just an unknown
  // command.
  const std::string desktop =
      " needs the desktop app: start `brivel --control 7981` and run `brivel-cli mcp --connect 127.0.0.1:7981`";
  // The rows run in order on one back end. The first toggle gives true and the second turns it
  // back to false, so a toggling row added or moved here changes what later toggles return.
  struct Case {
    std::string method;
    std::string params;
    std::string outcome;
  } cases[] = {
      // "params" absent or null runs the command with {}: printMarkup toggles.
      {"engine.execute", R"({"command":"file.printMarkup"})", R"({"value":true})"},
      {"command", R"({"command":"file.printMarkup","params":null})", R"({"value":false})"},
      {"engine.execute", R"({"command":"file.printMarkup","params":{"value":true}})", R"({"value":true})"},
      {"engine.execute", R"({"command":5})", "error: missing `command`"},
      {"engine.execute", R"(["file.printMarkup"])", "error: missing `command`"},
      {"engine.execute", R"({"params":{}})", "error: missing `command`"},
      {"engine.execute", R"({"command":"no.such"})", "error: unknown command `no.such`"},
      {"Engine.execute", R"({"command":"file.printMarkup"})", "error: unknown command `Engine.execute`"},
      // Any other method is a command id.
      {"file.printMarkup", R"({"value":false})", R"({"value":false})"},
      {"ui.screenshot", "{}", "error: `ui.screenshot`" + desktop},
      {"ui.click", R"({"x":1,"y":2})", "error: `ui.click`" + desktop},
      {"ui.", "{}", "error: `ui.`" + desktop},
      {"ui", "{}", "error: unknown command `ui`"},
      // Page pictures need page layout, which a session without a layouter
      // does not have.
      {"ui.render", "{}", "error: not available: page layout is not available in this build"},
      {"render.page", R"({"page":2})", "error: not available: page layout is not available in this build"},
  };
  for (const Case& c : cases) EXPECT_EQ(outcome(backend, c.method, c.params), c.outcome) << c.method << " " << c.params;

  // Both listings are compared with what this session's own registry yields, so a new command
  // needs no change here.
  EXPECT_EQ(*backend.call("engine.commands", parsed("{}")), backend.session().registry->describe());
  EXPECT_EQ(*backend.call("ui.parity", parsed("{}")), engine::catalog::parity(*backend.session().registry));
  EXPECT_FALSE(backend.has_ui());
  EXPECT_EQ(backend.describe(), "headless session (no window)");
}

TEST(McpHeadless, SuccessiveCallsSeeOneDocument) {
  TempDir dir;
  Headless backend = blank(dir.path());
  // Only the first character is checked: a failure would begin with "e" from "error: ".
  EXPECT_EQ(outcome(backend, "engine.execute", R"({"command":"document.setText","params":{"text":"Hello there"}})")
                .substr(0, 1),
            "{");
  EXPECT_EQ(outcome(backend, "document.text", "{}"), R"({"text":"Hello there"})");
  // A failed command leaves the document as it was.
  EXPECT_EQ(outcome(backend, "document.setText", "{}").substr(0, 22), "error: bad parameters:");
  EXPECT_EQ(outcome(backend, "document.text", "{}"), R"({"text":"Hello there"})");
}

// The server's own back end lays pages out: moves by line and page, Go To a
// page, the layout summary and page pictures work as they do in `run`.
TEST(McpHeadless, DefaultBackEndHasPageLayout) {
  Headless backend = Headless::make_default();
  ASSERT_EQ(outcome(backend, "document.setText", R"({"text":"One\nTwo\nThree"})").substr(0, 1), "{");
  ASSERT_EQ(outcome(backend, "document.text", "{}"), R"({"text":"One\nTwo\nThree"})");
  // Starts the moves from a known place, the beginning of the first paragraph.
  ASSERT_EQ(outcome(backend, "caret.set", R"({"pos":{"story":"body","path":[0],"off":0}})").substr(0, 2), "{\"");
  // These check only that each command succeeds with a non-empty object, not where the caret
  // lands. The exact position is checked further down.
  for (std::string_view command : {"caret.down", "caret.end", "caret.home", "caret.up", "caret.pageDown",
                                   "caret.pageUp", "select.line", "document.layout"}) {
    const std::string got = outcome(backend, command, "{}");
    EXPECT_EQ(got.substr(0, 2), "{\"") << command << ": " << got;
  }
  EXPECT_EQ(outcome(backend, "edit.goto", R"({"page":1})").substr(0, 2), "{\"");
  EXPECT_EQ(outcome(backend, "caret.set", R"({"page":0,"x":80,"y":80})").substr(0, 2), "{\"");
  // The moves and the point on the page have left the caret elsewhere, so it goes back to the
  // start. One step down must then reach offset 0 of path [1], the paragraph "Two", with anchor
  // and focus equal: nothing is selected.
  ASSERT_EQ(outcome(backend, "caret.set", R"({"pos":{"story":"body","path":[0],"off":0}})").substr(0, 2), "{\"");
  EXPECT_EQ(outcome(backend, "caret.down", "{}"),
            R"({"anchor":{"off":0,"path":[1],"story":"body"},"focus":{"off":0,"path":[1],"story":"body"}})");

  // Pages count from 1 here, unlike the page 0 given to caret.set above. The text fills one page,
  // so asking for page 2 below fails.
  Result<json::Value> picture = backend.call("ui.render", parsed(R"({"page":1,"scale":0.5})"));
  ASSERT_TRUE(picture.has_value()) << picture.error().text;
  EXPECT_EQ(picture->get("pages")->as_u64(), 1u);
  const uint64_t width = *picture->get("width")->as_u64();
  const uint64_t height = *picture->get("height")->as_u64();
  // Loose bounds: even at half scale the picture has a real size and is upright, whatever the
  // exact page format.
  EXPECT_GT(width, 100u);
  EXPECT_GT(height, width);
  // Eight signature bytes are 64 bits: ten Base64 characters hold 60, and the eleventh holds the
  // last 4 plus 2 bits of the next byte. That byte is always zero in a PNG, the start of the first
  // chunk's length, so all eleven are fixed.
  const std::string& png = picture->get("png")->string_value();
  // "\x89PNG\r\n\x1a\n" in Base64.
  EXPECT_EQ(png.substr(0, 11), "iVBORw0KGgo");
  EXPECT_EQ(outcome(backend, "render.page", R"({"page":2})"), "error: no page 2");
}

TEST(McpHeadless, RenderParametersAndPictureSize) {
  // Unusable parameters give defaults, not errors: a page that is zero, negative, fractional or a
  // string becomes 1, and a scale that is not a number becomes 1. Numeric scales are clamped to
  // 0.1 through 4, so 10 gives 4 and -3 gives 0.1.
  struct Page {
    std::string params;
    uint64_t page;
    float scale;
  } pages[] = {
      {"{}", 1, 1.0f},
      {R"({"page":0})", 1, 1.0f},
      {R"({"page":-1})", 1, 1.0f},
      {R"({"page":2.5})", 1, 1.0f},
      {R"({"page":"2"})", 1, 1.0f},
      {R"({"page":7,"scale":2})", 7, 2.0f},
      {R"({"scale":10})", 1, 4.0f},
      {R"({"scale":0})", 1, 0.1f},
      {R"({"scale":-3})", 1, 0.1f},
      {R"({"scale":"2"})", 1, 1.0f},
      {R"({"scale":1.1})", 1, 1.1f},
      {"[7]", 1, 1.0f},
  };
  for (const Page& p : pages) {
    const json::Value params = parsed(p.params);
    EXPECT_EQ(render_page_number(params), p.page) << p.params;
    EXPECT_EQ(render_scale(params), p.scale) << p.params;
  }

  // Sides are scaled and rounded up, so 612.5 gives 613, and are at least 1 pixel. A width of
  // 20000 is cut to 16000. The height of 5e6 is first cut to 1e6 points, and times 0.01 that makes
  // 10000. The last row has exactly 100000000 pixels, which is still allowed.
  struct Size {
    float width, height, scale;
    PageImageSize size;
  } sizes[] = {
      {612, 792, 1, {612, 792}},
      {612, 792, 4, {2448, 3168}},
      {612.5f, 792.01f, 1, {613, 793}},
      {20000, 100, 1, {16000, 100}},
      {0, 0, 1, {1, 1}},
      // Taller pages than a million points are cut there.
      {1, 5e6f, 0.01f, {1, 10000}},
      {10000, 10000, 1, {10000, 10000}},
  };
  for (const Size& s : sizes) {
    auto size = page_image_size(s.width, s.height, s.scale);
    ASSERT_TRUE(size.has_value()) << s.width << "x" << s.height;
    EXPECT_EQ(*size, s.size) << s.width << "x" << s.height;
  }
  // One more row of pixels than the largest size allowed makes 100010000.
  auto refused = page_image_size(10000, 10001, 1);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().text,
            "a page picture of 10000 by 10001 pixels is more than the 100000000 pixels a render may make; use a "
            "smaller scale");
  // The limit counts scaled pixels: 4000 by 4000 would fit at scale 1, but at 4 it becomes 16000
  // by 16000, or 256 million.
  EXPECT_FALSE(page_image_size(4000, 4000, 4).has_value());
}

TEST(McpHeadless, FileCommandsStayInTheStartingFolder) {
  TempDir dir;
  const fs::path inside = dir / "inside";
  const fs::path outside = dir / "outside";
  fs::create_directories(inside / "sub");
  // Shares its first letters with "inside", so comparing paths as plain text prefixes would
  // wrongly let it through.
  fs::create_directories(dir / "inside2");
  fs::create_directories(outside);
  std::ofstream(outside / "secret.txt") << "secret\n";
  std::ofstream(inside / "sub" / "note.txt") << "note\n";
  fs::create_directory_symlink(outside, inside / "to_outside");
  fs::create_symlink(outside / "secret.txt", inside / "secret_link.txt");

  Headless backend = blank(inside);
  // Sends any method that takes a path, not only saves; "engine.execute" wraps a file.save. The
  // parameters are built as values, not parsed from text, so a path needs no escaping. Errors come
  // back without the "error: " prefix that outcome() adds.
  const auto save = [&](const fs::path& path, std::string_view method = "file.save") {
    json::Value params = json::Value::object({{"path", json::Value(path.string())}});
    Result<json::Value> r = method == "engine.execute"
                                ? backend.call(method, json::Value::object({{"command", json::Value("file.save")},
                                                                            {"params", params}}))
                                : backend.call(method, params);
    return r ? std::string("ok") : r.error().text;
  };
  // Begins with the backtick that closes the quoted path. The refusal repeats the path as it was
  // given, with ".." and links unresolved.
  const std::string refused_tail = "` is outside the folder this server was started in (" + inside.string() +
                                   "); it reads and writes files only there";

  EXPECT_EQ(save(inside / "a.docx"), "ok");
  EXPECT_EQ(save(inside / "sub" / ".." / "b.json"), "ok");
  EXPECT_EQ(save(inside / "sub" / "c.txt", "file.saveAs"), "ok");
  EXPECT_TRUE(fs::exists(inside / "a.docx") && fs::exists(inside / "b.json") && fs::exists(inside / "sub" / "c.txt"));

  const struct {
    fs::path path;
    std::string method;
  } refused[] = {
      {outside / "x.docx", "file.save"},
      {outside / "x.docx", "engine.execute"},
      {inside / ".." / "outside" / "x.docx", "file.save"},
      {dir / "inside2" / "x.docx", "file.save"},
      {inside / "to_outside" / "x.docx", "file.save"},
      {outside / "x.pdf", "file.exportPdf"},
      {outside / "x.png", "file.exportPng"},
      {outside / "secret.txt", "file.open"},
      {inside / "secret_link.txt", "file.open"},
      {inside / "to_outside" / "secret.txt", "file.open"},
  };
  for (const auto& r : refused) EXPECT_EQ(save(r.path, r.method), "`" + r.path.string() + refused_tail) << r.path;
  // The path lies inside, so the answer names the missing folder and is not the refusal.
  EXPECT_EQ(save(inside / "nowhere" / "x.docx"), "`" + (inside / "nowhere" / "x.docx").string() +
                                                     "`: the folder does not exist");
  // A NUL would cut the path short where the system reads it: "a.docx"
  // would be written in place of the file named.
  // The export names the path it would write, its ".pdf" added.
  for (const std::string method : {"file.save", "file.open", "file.exportPdf"}) {
    // The NUL is added as a counted string, since a literal "\0" would append nothing. The error
    // shows it as a backslash and a zero.
    const std::string with_nul = (inside / "a.docx").string() + std::string(1, '\0') + ".txt";
    const std::string written = method == "file.exportPdf" ? ".txt.pdf" : ".txt";
    EXPECT_EQ(save(with_nul, method),
              "`" + (inside / "a.docx").string() + "\\0" + written + "`: a path cannot hold a NUL character")
        << method;
  }
  EXPECT_FALSE(fs::exists(outside / "x.docx"));
  // Still empty: the refused opens did not bring the outside text into the session.
  EXPECT_EQ(outcome(backend, "document.text", "{}"), R"({"text":""})");

  // Opening inside works, and a later save in place stays there.
  EXPECT_EQ(save(inside / "sub" / "note.txt", "file.open"), "ok");
  EXPECT_EQ(outcome(backend, "document.text", "{}"), R"({"text":"note\n"})");
  EXPECT_EQ(outcome(backend, "file.save", "{}").substr(0, 14), R"({"encrypted":f)");

  // A root that does not resolve confines to nothing.
  Headless nowhere = blank(dir / "missing");
  // The root's text is empty, so the parentheses in the message are too, and an absolute path is
  // refused, not let through.
  EXPECT_EQ(outcome(nowhere, "file.save", R"({"path":"/tmp/x.docx"})"),
            "error: `/tmp/x.docx` is outside the folder this server was started in (); it reads and writes files only "
            "there");
}

}  // namespace
}  // namespace brivel::mcp
