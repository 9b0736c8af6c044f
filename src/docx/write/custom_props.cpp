#include "docx/write/custom_props.h"

#include "docx/uris.h"
#include "docx/xml/parse.h"
#include "docx/xml/writer.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace brivel::docx::custom {

namespace {

// The fixed format id of user-defined properties.
constexpr std::string_view USER_FMTID = "{D5CDD505-2E9C-101B-9397-08002B2CF9AE}";

constexpr std::array<std::string_view, 22> SIMPLE_KINDS = {
    "i1",   "i2",  "i4",   "i8",   "r4",    "r8",    "cy",    "int",   "ui1",   "ui2",    "ui4",
    "ui8", "bstr", "uint", "bool", "date", "lpstr", "error", "clsid", "lpwstr", "decimal", "filetime",
};

// Raw markup goes into the part unescaped, so it must stand as XML on its
// own, with the variant-types prefix the part declares, and must neither
// close the property early nor leave a comment, section or element open:
// a marker element after it has to come out as the last child of the probe.
constexpr std::string_view PROBE_END = "brivel-raw-end";

bool raw_ok(std::string_view markup) {
  if (markup.find(PROBE_END) != std::string_view::npos) return false;
  std::string probe = "<x xmlns:vt=\"";
  probe.append(uri::NS_VT);
  probe.append("\">");
  probe.append(markup);
  probe.append("<");
  probe.append(PROBE_END);
  probe.append("/></x>");
  const auto root = xml::parse(probe);
  if (!root) return false;
  const El* last = nullptr;
  for (const El& child : root->els()) last = &child;
  return last && last->name == PROBE_END;
}

}  // namespace

std::string write(const std::vector<doc::CustomProp>& props) {
  W w;
  w.open("Properties", {{"xmlns", uri::NS_OP}, {"xmlns:vt", uri::NS_VT}});
  uint32_t pid = 1;
  for (const doc::CustomProp& p : props) {
    if (p.name.empty()) continue;
    ++pid;
    const bool raw = p.kind == "raw";
    if (raw && !raw_ok(p.value)) continue;
    w.open("property", {{"fmtid", USER_FMTID}, {"pid", std::to_string(pid)}, {"name", p.name}});
    if (raw) {
      w.raw(p.value);
    } else {
      const bool simple = std::find(SIMPLE_KINDS.begin(), SIMPLE_KINDS.end(), p.kind) != SIMPLE_KINDS.end();
      w.leaf("vt:" + (simple ? p.kind : std::string("lpwstr")), {}, p.value);
    }
    w.close("property");
  }
  w.close("Properties");
  return std::move(w.buf);
}

}  // namespace brivel::docx::custom
