// The text layer of the PDFs `convert` writes, for the kinds of text whose
// glyphs do not spell their characters one for one: small capitals, text
// shown in capitals, ligatures, and glyphs that two characters share (a
// space and a no-break space, a hyphen and a non-breaking hyphen). Each
// fixture document (data/text_layer) comes with how poppler's pdftotext
// (plain and -layout) and MuPDF's `mutool draw -F txt` read our PDF of it,
// and the structure tree qpdf finds in it (readings.txt, remade by
// make_readings.sh). Without the peers, the file is read here as a reader
// does: each glyph code through the ToUnicode map of the font it is shown
// with, a marked /ActualText in place of its glyphs, the pieces set on
// their baselines from top to bottom and left to right; that reading must
// give the lines the peers gave. With the peers, their readings of a fresh
// PDF must be the recorded ones, and every line must be its paragraph's
// text, in order.

#include "cli_support.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace brivel::cli {
namespace {

namespace fs = std::filesystem;
using support::call;

const fs::path DATA = fs::path(BRIVEL_CLI_DATA) / "text_layer";
const char* const CASES[] = {"small_caps", "all_caps", "ligatures", "spaces", "hyphens"};
// What each reading is called in readings.txt.
const char* const PEERS[] = {"pdftotext", "layout", "mutool"};

std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

/// Non-empty lines with runs of ASCII spaces made one and the ends trimmed,
/// as make_readings.sh keeps them.
std::vector<std::string> reading_lines(const std::string& text) {
  std::vector<std::string> out;
  for (const std::string& raw : support::lines_of(text)) {
    std::string line;
    for (const char c : raw) {
      if (c == ' ' && (line.empty() || line.back() == ' ')) continue;
      if (c == '\f') continue;
      line += c;
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    if (!line.empty()) out.push_back(line);
  }
  return out;
}

struct Readings {
  std::map<std::string, std::vector<std::string>> lines;  // by peer
  std::string structure;
};

/// readings.txt by case.
std::map<std::string, Readings> recorded() {
  std::map<std::string, Readings> out;
  Readings* current = nullptr;
  for (const std::string& line : support::lines_of(read_file(DATA / "readings.txt"))) {
    if (line.empty() || line[0] == '#') continue;
    if (line.front() == '[' && line.back() == ']') {
      current = &out[line.substr(1, line.size() - 2)];
      continue;
    }
    const size_t colon = line.find(": ");
    if (current == nullptr || colon == std::string::npos) continue;
    const std::string kind = line.substr(0, colon);
    if (kind == "structure") current->structure = line.substr(colon + 2);
    else current->lines[kind].push_back(line.substr(colon + 2));
  }
  return out;
}

/// The lines with each no-break space as a space: the peers read it so, and
/// a search for the words around it finds them either way.
std::vector<std::string> searchable(std::vector<std::string> lines) {
  for (std::string& line : lines)
    for (size_t at = line.find("\xC2\xA0"); at != std::string::npos; at = line.find("\xC2\xA0", at))
      line.replace(at, 2, " ");
  return lines;
}

/// The paragraphs' texts of a fixture document.
std::vector<std::string> paragraph_texts(const std::string& name, const fs::path& dir = DATA) {
  std::vector<std::string> out;
  const std::string json = read_file(dir / (name + ".json"));
  static const std::regex text("\"text\": \"([^\"]*)\"");
  for (auto it = std::sregex_iterator(json.begin(), json.end(), text); it != std::sregex_iterator(); ++it)
    out.push_back((*it)[1]);
  return out;
}

void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

/// UTF-16BE (as bytes) to UTF-8.
std::string utf16_to_utf8(const std::string& bytes) {
  std::string out;
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    char32_t u = static_cast<uint8_t>(bytes[i]) << 8 | static_cast<uint8_t>(bytes[i + 1]);
    if (u >= 0xD800 && u < 0xDC00 && i + 3 < bytes.size()) {
      const char32_t low = static_cast<uint8_t>(bytes[i + 2]) << 8 | static_cast<uint8_t>(bytes[i + 3]);
      u = 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00);
      i += 2;
    }
    append_utf8(out, u);
  }
  return out;
}

std::string hex_bytes(const std::string& hex) {
  std::string out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  return out;
}

/// A font's ToUnicode map: glyph code → text.
std::map<uint32_t, std::string> unicode_map(QPDFObjectHandle font) {
  std::map<uint32_t, std::string> out;
  if (!font.isDictionary() || !font.getKey("/ToUnicode").isStream()) return out;
  const auto data = font.getKey("/ToUnicode").getStreamData(qpdf_dl_generalized);
  const std::string cmap(reinterpret_cast<const char*>(data->getBuffer()), data->getSize());
  static const std::regex entry("<([0-9A-Fa-f]+)>\\s*<([0-9A-Fa-f]*)>");
  const size_t from = cmap.find("endcodespacerange");
  for (auto it = std::sregex_iterator(cmap.begin() + static_cast<long>(from == std::string::npos ? 0 : from),
                                      cmap.end(), entry);
       it != std::sregex_iterator(); ++it)
    out[static_cast<uint32_t>(std::stoul((*it)[1], nullptr, 16))] = utf16_to_utf8(hex_bytes((*it)[2]));
  return out;
}

/// The page's text as a reader gets it from the text layer, line by line:
/// with /ActualText in place of the glyphs it marks (as poppler reads), and
/// from the glyphs' ToUnicode maps alone (as readers without /ActualText,
/// MuPDF among them, do).
struct TextLayer {
  std::vector<std::string> lines;
  std::vector<std::string> glyph_lines;
  // /ActualText marked outside a text object, where a reader no longer
  // knows the glyphs' font and size.
  size_t loose_actual_texts = 0;
};

class LayerReader : public QPDFObjectHandle::ParserCallbacks {
 public:
  explicit LayerReader(QPDFObjectHandle page) {
    QPDFObjectHandle fonts = page.getKey("/Resources").getKey("/Font");
    if (fonts.isDictionary())
      for (const std::string& key : fonts.getKeys()) m_maps[key] = unicode_map(fonts.getKey(key));
  }

  void handleObject(QPDFObjectHandle obj) override {
    if (!obj.isOperator()) {
      m_operands.push_back(obj);
      return;
    }
    const std::string op = obj.getOperatorValue();
    if (op == "BT") {
      m_in_text = true;
    } else if (op == "ET") {
      m_in_text = false;
    } else if (op == "Tf" && !m_operands.empty() && m_operands[0].isName()) {
      m_font = m_operands[0].getName();
    } else if (op == "Tm" && m_operands.size() == 6) {
      m_x = m_operands[4].getNumericValue();
      m_y = m_operands[5].getNumericValue();
    } else if (op == "TJ" && !m_operands.empty() && m_operands[0].isArray()) {
      std::string text;
      for (QPDFObjectHandle item : m_operands[0].getArrayAsVector()) {
        if (!item.isString()) continue;
        const std::string codes = item.getStringValue();
        for (size_t i = 0; i + 1 < codes.size(); i += 2) {
          const uint32_t code = static_cast<uint8_t>(codes[i]) << 8 | static_cast<uint8_t>(codes[i + 1]);
          const auto& map = m_maps[m_font];
          if (const auto found = map.find(code); found != map.end()) text += found->second;
        }
      }
      if (!text.empty()) m_glyphs.push_back({m_x, m_y, text});
      if (m_actual.empty() || !m_actual.back()) put(text);
    } else if (op == "BDC" || op == "BMC") {
      const bool actual = op == "BDC" && m_operands.size() == 2 && m_operands[1].isDictionary() &&
                          m_operands[1].hasKey("/ActualText");
      if (actual) {
        if (!m_in_text) ++layer.loose_actual_texts;
        m_replacement = m_operands[1].getKey("/ActualText").getUTF8Value();
        m_pending = true;
      }
      m_actual.push_back(actual);
    } else if (op == "EMC" && !m_actual.empty()) {
      if (m_actual.back() && m_pending) put(m_replacement);
      m_pending = m_pending && !m_actual.back();
      m_actual.pop_back();
    }
    m_operands.clear();
  }

  void handleEOF() override {
    layer.lines = rows(m_pieces);
    layer.glyph_lines = rows(m_glyphs);
  }

  TextLayer layer;

 private:
  struct Piece {
    double x = 0, y = 0;
    std::string text;
  };
  // The pieces on their baselines, top to bottom, each line left to right.
  static std::vector<std::string> rows(const std::vector<Piece>& pieces) {
    std::map<long, std::multimap<double, std::string>> by_line;
    for (const Piece& p : pieces) by_line[std::lround(p.y * 10)].emplace(p.x, p.text);
    std::string joined;
    for (const auto& [y, line] : by_line) {
      for (const auto& [x, text] : line) joined += text;
      joined += '\n';
    }
    return reading_lines(joined);
  }
  void put(const std::string& text) {
    if (text.empty()) return;
    // An /ActualText stands where its first glyphs are set.
    m_pieces.push_back({m_x, m_y, text});
  }

  std::map<std::string, std::map<uint32_t, std::string>> m_maps;
  std::vector<QPDFObjectHandle> m_operands;
  std::vector<Piece> m_pieces, m_glyphs;
  std::vector<bool> m_actual;
  std::string m_font, m_replacement;
  double m_x = 0, m_y = 0;
  bool m_in_text = false, m_pending = false;
};

/// The text layer of the first page.
TextLayer read_layer(const std::string& path) {
  QPDF pdf;
  pdf.processFile(path.c_str());
  QPDFObjectHandle page = pdf.getAllPages().at(0);
  LayerReader reader(page);
  QPDFObjectHandle::parseContentStream(page.getKey("/Contents"), &reader);
  return reader.layer;
}

/// Each structure element's type and marked-content count, nested ones in
/// brackets, as make_readings.sh writes them.
std::string structure_of(QPDFObjectHandle node, int depth = 0) {
  if (depth > 32 || !node.isDictionary() || node.hasKey("/MCID")) return "";
  QPDFObjectHandle k = node.getKey("/K");
  std::vector<QPDFObjectHandle> kids = k.isArray() ? k.getArrayAsVector() : std::vector<QPDFObjectHandle>{k};
  size_t marks = 0;
  std::string inner;
  for (QPDFObjectHandle kid : kids) {
    if (kid.isInteger() || (kid.isDictionary() && kid.hasKey("/MCID"))) {
      ++marks;
      continue;
    }
    const std::string s = structure_of(kid, depth + 1);
    if (s.empty()) continue;
    if (!inner.empty()) inner += ' ';
    inner += s;
  }
  std::string out = node.getKey("/S").isName() ? node.getKey("/S").getName().substr(1) : "?";
  out += ":" + std::to_string(marks);
  if (!inner.empty()) out += "[" + inner + "]";
  return out;
}

std::string structure(const std::string& path) {
  QPDF pdf;
  pdf.processFile(path.c_str());
  QPDFObjectHandle k = pdf.getRoot().getKey("/StructTreeRoot").getKey("/K");
  std::vector<QPDFObjectHandle> kids = k.isArray() ? k.getArrayAsVector() : std::vector<QPDFObjectHandle>{k};
  std::string out;
  for (QPDFObjectHandle kid : kids) {
    const std::string s = structure_of(kid);
    if (s.empty()) continue;
    if (!out.empty()) out += ' ';
    out += s;
  }
  return out;
}

struct PeerRun {
  std::string out;
  int code = 0;
};

PeerRun peer(const std::string& command) {
  PeerRun r;
  FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r");
  if (!pipe) return {"", -1};
  std::array<char, 4096> buf{};
  size_t n = 0;
  while ((n = fread(buf.data(), 1, buf.size(), pipe)) > 0) r.out.append(buf.data(), n);
  r.code = pclose(pipe);
  return r;
}

bool have_peer(const std::string& program) { return peer("command -v " + program).code == 0; }

std::string convert(const fs::path& work, const std::string& name) {
  const std::string pdf = (work / (name + ".pdf")).string();
  const support::Result r = call({"convert", (DATA / (name + ".json")).string(), pdf});
  EXPECT_EQ(r.code, 0) << name << ": " << r.err;
  // Nothing left out: the only report is the file written.
  EXPECT_EQ(r.err, "wrote " + pdf + "\n") << name;
  return pdf;
}

// What the peers were recorded to read is every paragraph on a line of its
// own, in order, word for word; and what the file's text layer gives, read
// as they read it, is the same. The structure tree is what qpdf found.
TEST(PdfTextLayer, EveryLineReadsInOrderWithEveryWord) {
  const auto readings = recorded();
  const fs::path work = support::work_dir("pdf-text-layer");
  for (const std::string name : CASES) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(readings.contains(name));
    const Readings& want = readings.at(name);
    const std::vector<std::string> paragraphs = paragraph_texts(name);
    ASSERT_FALSE(paragraphs.empty());
    for (const std::string kind : PEERS) {
      SCOPED_TRACE(kind);
      ASSERT_TRUE(want.lines.contains(kind));
      EXPECT_EQ(want.lines.at(kind), searchable(paragraphs));
    }
    const std::string pdf = convert(work, name);
    const TextLayer layer = read_layer(pdf);
    EXPECT_EQ(searchable(layer.lines), want.lines.at("pdftotext"));
    EXPECT_EQ(searchable(layer.glyph_lines), want.lines.at("mutool"));
    EXPECT_EQ(layer.loose_actual_texts, 0u);
    EXPECT_EQ(structure(pdf), want.structure);
  }
  fs::remove_all(work);
}

// The peers themselves, on a fresh PDF of each fixture: their readings are
// the recorded ones, and qpdf finds the file sound.
TEST(PdfTextLayer, PeersReadWhatWasRecorded) {
  if (!have_peer("pdftotext") || !have_peer("mutool") || !have_peer("qpdf"))
    GTEST_SKIP() << "pdftotext, mutool or qpdf is missing: install poppler-utils, mupdf-tools and qpdf";
  const auto readings = recorded();
  const fs::path work = support::work_dir("pdf-text-layer-peers");
  for (const std::string name : CASES) {
    SCOPED_TRACE(name);
    const Readings& want = readings.at(name);
    const std::string pdf = convert(work, name);
    EXPECT_EQ(peer("qpdf --check " + pdf).code, 0);
    EXPECT_EQ(reading_lines(peer("pdftotext " + pdf + " -").out), want.lines.at("pdftotext"));
    EXPECT_EQ(reading_lines(peer("pdftotext -layout " + pdf + " -").out), want.lines.at("layout"));
    EXPECT_EQ(reading_lines(peer("mutool draw -q -F txt -o - " + pdf).out), want.lines.at("mutool"));
  }
  fs::remove_all(work);
}

// Reading order. A reader without a structure tree takes the text in the
// order the content stream shows it (pdftotext -raw, MuPDF); a reader of
// the tagged PDF takes it in the structure tree's order. Both must be the
// order of the text: glyphs drawn beside the paragraph's own text (the
// hyphen that ends a hyphenated line, list labels, tab leaders, inline
// equations) stand where they are read, not before or after their line.
// The documents in data/reading_order come with the peers' readings
// (reading_order.txt, remade by make_order_readings.sh).

const fs::path ORDER_DATA = fs::path(BRIVEL_CLI_DATA) / "reading_order";
const char* const ORDER_CASES[] = {"soft_hyphens", "auto_hyphens", "two_columns",
                                   "list_labels",  "tab_leaders",  "equations"};
const char* const ORDER_PEERS[] = {"pdftotext", "raw", "layout", "mutool"};

/// readings of reading_order.txt by case.
std::map<std::string, Readings> recorded_order() {
  std::map<std::string, Readings> out;
  Readings* current = nullptr;
  for (const std::string& line : support::lines_of(read_file(ORDER_DATA / "reading_order.txt"))) {
    if (line.empty() || line[0] == '#') continue;
    if (line.front() == '[' && line.back() == ']') {
      current = &out[line.substr(1, line.size() - 2)];
      continue;
    }
    const size_t colon = line.find(": ");
    if (current == nullptr || colon == std::string::npos) continue;
    const std::string kind = line.substr(0, colon);
    if (kind == "structure") current->structure = line.substr(colon + 2);
    else current->lines[kind].push_back(line.substr(colon + 2));
  }
  return out;
}

/// A piece of text as the content stream shows it: the marked content it
/// belongs to (none for an artifact or unmarked content), the baseline it
/// is set on and its text (an /ActualText in place of its glyphs).
struct Shown {
  std::optional<int64_t> mcid;
  double y = 0;
  std::string text;
};

class OrderReader : public QPDFObjectHandle::ParserCallbacks {
 public:
  explicit OrderReader(QPDFObjectHandle page) {
    QPDFObjectHandle fonts = page.getKey("/Resources").getKey("/Font");
    if (fonts.isDictionary())
      for (const std::string& key : fonts.getKeys()) m_maps[key] = unicode_map(fonts.getKey(key));
  }

  void handleObject(QPDFObjectHandle obj) override {
    if (!obj.isOperator()) {
      m_operands.push_back(obj);
      return;
    }
    const std::string op = obj.getOperatorValue();
    if (op == "Tf" && !m_operands.empty() && m_operands[0].isName()) {
      m_font = m_operands[0].getName();
    } else if (op == "Tm" && m_operands.size() == 6) {
      m_y = m_operands[5].getNumericValue();
    } else if (op == "TJ" && !m_operands.empty() && m_operands[0].isArray()) {
      std::string text;
      for (QPDFObjectHandle item : m_operands[0].getArrayAsVector()) {
        if (!item.isString()) continue;
        const std::string codes = item.getStringValue();
        for (size_t i = 0; i + 1 < codes.size(); i += 2) {
          const uint32_t code = static_cast<uint8_t>(codes[i]) << 8 | static_cast<uint8_t>(codes[i + 1]);
          const auto& map = m_maps[m_font];
          if (const auto found = map.find(code); found != map.end()) text += found->second;
        }
      }
      const bool replaced = std::ranges::any_of(m_marks, [](const Mark& m) { return m.actual.has_value(); });
      if (!replaced) put(text);
    } else if (op == "BDC" || op == "BMC") {
      Mark mark;
      if (op == "BDC" && m_operands.size() == 2 && m_operands[1].isDictionary()) {
        QPDFObjectHandle props = m_operands[1];
        if (props.hasKey("/MCID") && props.getKey("/MCID").isInteger()) mark.mcid = props.getKey("/MCID").getIntValue();
        if (props.hasKey("/ActualText")) mark.actual = props.getKey("/ActualText").getUTF8Value();
      }
      if (!m_operands.empty() && m_operands[0].isName() && m_operands[0].getName() == "/Artifact") mark.artifact = true;
      m_marks.push_back(mark);
    } else if (op == "EMC" && !m_marks.empty()) {
      const Mark mark = m_marks.back();
      m_marks.pop_back();
      if (mark.actual) put(*mark.actual);
    }
    m_operands.clear();
  }

  void handleEOF() override {}

  std::vector<Shown> shown;

 private:
  struct Mark {
    std::optional<int64_t> mcid;
    std::optional<std::string> actual;
    bool artifact = false;
  };
  void put(const std::string& text) {
    if (text.empty()) return;
    std::optional<int64_t> mcid;
    for (const Mark& m : m_marks) {
      if (m.artifact) return;
      if (m.mcid) mcid = m.mcid;
    }
    shown.push_back({mcid, m_y, text});
  }

  std::map<std::string, std::map<uint32_t, std::string>> m_maps;
  std::vector<QPDFObjectHandle> m_operands;
  std::vector<Mark> m_marks;
  std::string m_font;
  double m_y = 0;
};

/// Pieces made lines: a piece set on another baseline than the one before
/// it starts a new line.
std::vector<std::string> lines_of_pieces(const std::vector<const Shown*>& pieces) {
  std::string joined;
  const Shown* before = nullptr;
  for (const Shown* p : pieces) {
    if (before != nullptr && std::abs(before->y - p->y) > 0.05) joined += '\n';
    joined += p->text;
    before = p;
  }
  return reading_lines(joined);
}

struct Ordered {
  std::vector<std::string> stream;     // in content-stream order
  std::vector<std::string> structure;  // in structure-tree order
  std::vector<std::string> unmarked;   // text outside the tagged content
  std::vector<std::string> untagged;   // tagged content the tree does not hold
};

/// Marked content in the structure tree's order: (page object, MCID).
void tree_order(QPDFObjectHandle node, QPDFObjGen page, std::vector<std::pair<QPDFObjGen, int64_t>>& out,
                int depth = 0) {
  if (depth > 64) return;
  if (node.isInteger()) {
    out.emplace_back(page, node.getIntValue());
    return;
  }
  if (node.isArray()) {
    for (QPDFObjectHandle kid : node.getArrayAsVector()) tree_order(kid, page, out, depth + 1);
    return;
  }
  if (!node.isDictionary()) return;
  if (node.hasKey("/Pg")) page = node.getKey("/Pg").getObjGen();
  if (node.hasKey("/MCID")) {
    out.emplace_back(page, node.getKey("/MCID").getIntValue());
    return;
  }
  tree_order(node.getKey("/K"), page, out, depth + 1);
}

Ordered read_order(const std::string& path) {
  QPDF pdf;
  pdf.processFile(path.c_str());
  Ordered out;
  std::map<QPDFObjGen, std::vector<Shown>> by_page;
  std::vector<const Shown*> stream;
  std::vector<QPDFObjGen> pages;
  for (QPDFObjectHandle page : pdf.getAllPages()) {
    OrderReader reader(page);
    QPDFObjectHandle::parseContentStream(page.getKey("/Contents"), &reader);
    pages.push_back(page.getObjGen());
    by_page[page.getObjGen()] = std::move(reader.shown);
  }
  for (const QPDFObjGen& page : pages)
    for (const Shown& p : by_page[page]) {
      if (p.mcid) stream.push_back(&p);
      else out.unmarked.push_back(p.text);
    }
  out.stream = lines_of_pieces(stream);
  std::vector<std::pair<QPDFObjGen, int64_t>> refs;
  tree_order(pdf.getRoot().getKey("/StructTreeRoot").getKey("/K"), QPDFObjGen(), refs);
  std::vector<const Shown*> in_tree;
  std::set<const Shown*> held;
  for (const auto& [page, mcid] : refs)
    for (const Shown& p : by_page[page])
      if (p.mcid == mcid) {
        in_tree.push_back(&p);
        held.insert(&p);
      }
  for (const Shown* p : stream)
    if (!held.contains(p)) out.untagged.push_back(p->text);
  out.structure = lines_of_pieces(in_tree);
  return out;
}

std::string convert_order(const fs::path& work, const std::string& name) {
  const std::string pdf = (work / (name + ".pdf")).string();
  const support::Result r = call({"convert", (ORDER_DATA / (name + ".json")).string(), pdf});
  EXPECT_EQ(r.code, 0) << name << ": " << r.err;
  EXPECT_EQ(r.err, "wrote " + pdf + "\n") << name;
  return pdf;
}

/// Lines without their spaces: a reader puts one where a gap parts two
/// pieces of a line (at a tab), which the pieces themselves do not hold.
std::vector<std::string> spaceless(std::vector<std::string> lines) {
  for (std::string& line : lines) std::erase(line, ' ');
  return lines;
}

/// The paragraphs' texts read back from lines: a line that ends in a hyphen
/// the text does not hold there joins the next without it, other lines
/// join with a space.
std::string dehyphenated(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) {
    if (!out.empty() && out.back() == '-') out.pop_back();
    else if (!out.empty()) out += ' ';
    out += line;
  }
  return out;
}

// What each peer was recorded to read of our PDFs: the hyphenated
// documents' lines each with its hyphen at its end (none before its line)
// and their words whole once the hyphens are taken out; and the content
// stream and the structure tree of a fresh PDF give, in their own order,
// what pdftotext -raw read.
TEST(PdfReadingOrder, ContentAndStructureFollowTheText) {
  const auto readings = recorded_order();
  const fs::path work = support::work_dir("pdf-reading-order");
  for (const std::string name : ORDER_CASES) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(readings.contains(name));
    const Readings& want = readings.at(name);
    for (const std::string kind : ORDER_PEERS) ASSERT_TRUE(want.lines.contains(kind)) << kind;
    if (name.ends_with("hyphens") || name == "two_columns") {
      std::string text;
      for (std::string paragraph : paragraph_texts(name, ORDER_DATA)) {
        for (size_t at = paragraph.find("\xC2\xAD"); at != std::string::npos; at = paragraph.find("\xC2\xAD", at))
          paragraph.erase(at, 2);
        text += (text.empty() ? "" : " ") + paragraph;
      }
      for (const std::string kind : ORDER_PEERS) {
        if (kind == "layout" && name == "two_columns") continue;  // the columns side by side on each line
        SCOPED_TRACE(kind);
        const std::vector<std::string>& lines = want.lines.at(kind);
        for (const std::string& line : lines) EXPECT_NE(line.front(), '-') << line;
        // Plain pdftotext joins a hyphenated word's halves itself.
        if (kind != "pdftotext") {
          EXPECT_TRUE(std::ranges::any_of(lines, [](const std::string& l) { return l.back() == '-'; }));
        }
        EXPECT_EQ(dehyphenated(lines), text);
      }
    }
    const std::string pdf = convert_order(work, name);
    const Ordered read = read_order(pdf);
    EXPECT_EQ(spaceless(read.stream), spaceless(want.lines.at("raw")));
    EXPECT_EQ(spaceless(read.structure), spaceless(want.lines.at("raw")));
    EXPECT_TRUE(read.unmarked.empty()) << read.unmarked.front();
    EXPECT_TRUE(read.untagged.empty()) << read.untagged.front();
    EXPECT_EQ(structure(pdf), want.structure);
  }
  fs::remove_all(work);
}

// The peers themselves on fresh PDFs: they read what was recorded, and
// qpdf finds the files sound.
TEST(PdfReadingOrder, PeersReadWhatWasRecorded) {
  if (!have_peer("pdftotext") || !have_peer("mutool") || !have_peer("qpdf"))
    GTEST_SKIP() << "pdftotext, mutool or qpdf is missing: install poppler-utils, mupdf-tools and qpdf";
  const auto readings = recorded_order();
  const fs::path work = support::work_dir("pdf-reading-order-peers");
  for (const std::string name : ORDER_CASES) {
    SCOPED_TRACE(name);
    const Readings& want = readings.at(name);
    const std::string pdf = convert_order(work, name);
    EXPECT_EQ(peer("qpdf --check " + pdf).code, 0);
    EXPECT_EQ(reading_lines(peer("pdftotext " + pdf + " -").out), want.lines.at("pdftotext"));
    EXPECT_EQ(reading_lines(peer("pdftotext -raw " + pdf + " -").out), want.lines.at("raw"));
    EXPECT_EQ(reading_lines(peer("pdftotext -layout " + pdf + " -").out), want.lines.at("layout"));
    EXPECT_EQ(reading_lines(peer("mutool draw -q -F txt -o - " + pdf).out), want.lines.at("mutool"));
  }
  fs::remove_all(work);
}

}  // namespace
}  // namespace brivel::cli
