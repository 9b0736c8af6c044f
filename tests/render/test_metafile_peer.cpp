// Metafile pictures in the raster painter against LibreOffice Writer's
// drawing of the same fixtures: tests/metafile/data/peer_probes.json holds
// the peer's colours at probe points of a 144 × 144 pt picture box, read
// where its colour is even (peer_probes.py regenerates them). Our painter
// draws each fixture into the same box; a probe matches when a pixel
// within one point of it has the peer's colour. The fixtures that the peer
// draws otherwise by design are listed in the file's "left_out" with the
// reason, and not compared.

#include "render/canvas.h"
#include "render/paint.h"

#include "doc/document/document.h"
#include "json/reader.h"
#include "metafile/fixture_doc.h"
#include "support/files.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace brivel::render {
namespace {

constexpr int TOLERANCE = 24;  // per channel: anti-aliasing and colour rounding
constexpr int REACH = 2;       // pixels around the probe (one point at two pixels per point)

struct Probe {
  double u = 0, v = 0;
  std::array<int, 3> rgb{};
};

std::vector<std::pair<std::string, std::vector<Probe>>> peer_probes(int& scale, int& box) {
  const std::string text = ::brivel::test::read_file(std::string(BRIVEL_METAFILE_DATA) + "/peer_probes.json");
  auto parsed = json::parse(text);
  EXPECT_TRUE(parsed) << "peer_probes.json does not parse";
  std::vector<std::pair<std::string, std::vector<Probe>>> out;
  if (!parsed) return out;
  scale = static_cast<int>(parsed->get("scale")->as_u64().value_or(0));
  box = static_cast<int>((*parsed->get("box")->as_array())[2].as_u64().value_or(0));
  for (const auto& [name, list] : *parsed->get("fixtures")->as_object()) {
    std::vector<Probe> probes;
    for (const json::Value& p : *list.as_array()) {
      Probe probe{p.get("u")->as_f64().value_or(-1), p.get("v")->as_f64().value_or(-1), {}};
      for (size_t c = 0; c < 3; ++c) probe.rgb[c] = static_cast<int>((*p.get("rgb")->as_array())[c].as_u64().value_or(0));
      probes.push_back(probe);
    }
    out.emplace_back(name, std::move(probes));
  }
  return out;
}

TEST(RenderMetafilePeer, ProbeColoursMatchLibreOffice) {
  int scale = 0, box = 0;
  const auto fixtures = peer_probes(scale, box);
  ASSERT_GE(fixtures.size(), 10u);
  ASSERT_GT(scale, 0);
  ASSERT_GT(box, 0);
  const int side = box * scale;
  for (const auto& [name, probes] : fixtures) {
    SCOPED_TRACE(name);
    const doc::Document doc = metafile::test::document_with({name.c_str()});
    Canvas canvas(static_cast<uint32_t>(side), static_cast<uint32_t>(side));
    canvas.clear({255, 255, 255});
    draw(canvas, doc, metafile::test::picture_item(name.c_str(), {0, 0, float(side), float(side)}), Transform{},
         Cull{0, 0, float(side), float(side)}, RenderOptions{});
    const std::vector<uint8_t> px = canvas.rasterise(1);
    const auto near = [&](int x, int y, const std::array<int, 3>& want) {
      for (int dy = -REACH; dy <= REACH; ++dy)
        for (int dx = -REACH; dx <= REACH; ++dx) {
          const int xx = x + dx, yy = y + dy;
          if (xx < 0 || yy < 0 || xx >= side || yy >= side) continue;
          const size_t i = (size_t(yy) * size_t(side) + size_t(xx)) * 4;
          if (std::abs(px[i] - want[0]) <= TOLERANCE && std::abs(px[i + 1] - want[1]) <= TOLERANCE &&
              std::abs(px[i + 2] - want[2]) <= TOLERANCE)
            return true;
        }
      return false;
    };
    ASSERT_FALSE(probes.empty());
    for (const Probe& p : probes) {
      const int x = static_cast<int>(std::floor(p.u * side)), y = static_cast<int>(std::floor(p.v * side));
      const size_t i = (size_t(y) * size_t(side) + size_t(x)) * 4;
      EXPECT_TRUE(near(x, y, p.rgb)) << fmt::format("probe ({}, {}): LibreOffice ({}, {}, {}), ours ({}, {}, {})", p.u,
                                                    p.v, p.rgb[0], p.rgb[1], p.rgb[2], px[i], px[i + 1], px[i + 2]);
    }
  }
}

}  // namespace
}  // namespace brivel::render
