// Envelopes: one landscape section of a standard or custom envelope size
// with the return address at the top left and the delivery address set in
// from the left edge, as a new document or as the first section of this one.

#include "base/ascii.h"
#include "doc/block/block.h"
#include "doc/document/document.h"
#include "engine/cmd/mailings/mailings.h"
#include "engine/cmd/mailings/text.h"
#include "engine/cmd/text_edit.h"
#include "engine/p.h"
#include "engine/session.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <string>

namespace brivel::engine::cmd::mailings {
namespace {

struct EnvelopeSize {
  std::string_view name;
  float width;
  float height;
};

constexpr std::array<EnvelopeSize, 8> SIZES = {{
    {"Envelope #10", 684.0f, 297.0f},
    {"Envelope #9", 639.0f, 279.0f},
    {"Envelope Monarch", 540.0f, 279.0f},
    {"Envelope DL", 623.6f, 311.8f},
    {"Envelope C4", 918.4f, 649.1f},
    {"Envelope C5", 649.1f, 459.2f},
    {"Envelope C6", 459.2f, 323.1f},
    {"Envelope B5", 708.7f, 498.9f},
}};

constexpr std::string_view ENVELOPE_PREFIX = "Envelope ";
constexpr float MIN_SIDE = 144.0f;
constexpr float MAX_SIDE = 1584.0f;
constexpr size_t MAX_LINES = 20;

const EnvelopeSize* size_named(std::string_view text) {
  for (const EnvelopeSize& size : SIZES) {
    if (ascii::iequals(text, size.name) || ascii::iequals(text, size.name.substr(ENVELOPE_PREFIX.size()))) {
      return &size;
    }
  }
  return nullptr;
}

// The lines of a text, at most 20; an empty text is one empty line.
std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  size_t at = 0;
  while (lines.size() < MAX_LINES) {
    const size_t lf = text.find('\n', at);
    lines.push_back(text.substr(at, lf == std::string_view::npos ? std::string_view::npos : lf - at));
    if (lf == std::string_view::npos) break;
    at = lf + 1;
  }
  return lines;
}

doc::SectionProps envelope_section(float width, float height) {
  doc::SectionProps s;
  s.page_w = width;
  s.page_h = height;
  s.landscape = true;
  s.margin_top = s.margin_bottom = s.margin_left = s.margin_right = 22.0f;
  s.header = 36.0f;
  s.footer = 36.0f;
  s.gutter = 0.0f;
  s.start = doc::SectionStart::NextPage;
  return s;
}

}  // namespace

CmdResult<json::Value> envelopes(Session& session, const json::Value& params) {
  const MergeState& state = session.merge;
  std::string delivery;
  if (const auto given = p::str(params, "delivery")) {
    delivery = std::string(*given);
  } else if (!state.rows.empty()) {
    delivery = address_block(session, state.current);
  } else {
    delivery = "Recipient Name\nStreet Address\nCity, ST 00000";
  }
  const std::optional<std::string_view> return_text = p::str(params, "return");

  float width = 0;
  float height = 0;
  const auto custom_w = p::f32(params, "width");
  const auto custom_h = p::f32(params, "height");
  if (custom_w && custom_h) {
    const float a = std::clamp(*custom_w, MIN_SIDE, MAX_SIDE);
    const float b = std::clamp(*custom_h, MIN_SIDE, MAX_SIDE);
    width = std::max(a, b);
    height = std::min(a, b);
  } else {
    const std::string_view name = trim_white(p::str(params, "size").value_or("Envelope #10"));
    const EnvelopeSize* size = size_named(name);
    if (!size) return std::unexpected(CmdError::bad_params(fmt::format("unknown envelope size `{}`", name)));
    width = size->width;
    height = size->height;
  }

  std::vector<doc::Paragraph> paras;
  size_t return_lines = 0;
  if (return_text && !return_text->empty()) {
    doc::CharProps small;
    small.size = 10.0f;
    for (const std::string_view line : lines_of(*return_text)) {
      paras.push_back(doc::Paragraph::with_text(line, small).styled("NoSpacing"));
      ++return_lines;
    }
  }
  const size_t spacers = return_lines >= 5 ? 3 : 8 - return_lines;
  for (size_t i = 0; i < spacers; ++i) paras.push_back(doc::Paragraph().styled("NoSpacing"));
  const float indent = 0.42f * width;
  for (const std::string_view line : lines_of(delivery)) {
    doc::Paragraph para = doc::Paragraph::with_text(line, doc::CharProps()).styled("NoSpacing");
    para.props.make_mut().indent_left = indent;
    paras.push_back(std::move(para));
  }
  const doc::SectionProps section = envelope_section(width, height);
  json::Value result = json::Value::object({{"width", json::Value(width)}, {"height", json::Value(height)}});

  if (params.is_object() && p::get(params, "add") && *p::get(params, "add") == json::Value(true)) {
    paras.back().section = section;
    // Under tracking the envelope's paragraphs go in as an insertion that
    // Reject All takes out again, breaks and section with them. They stand
    // where the first paragraph began, as if typed there: each was that
    // paragraph until its own formatting, which is a change of its own, so
    // that the paragraph left once they are rejected is the first one as
    // it was.
    const doc::Paragraph* first = session.doc.body.empty() ? nullptr : session.doc.body[0]->para();
    if (session.doc.settings.track_changes && first) {
      const uint32_t rev = new_revision(session, doc::RevisionKind::Insert);
      const uint32_t formatted = new_revision(session, doc::RevisionKind::Format);
      const doc::ParaProps was = first->props->formatting();
      for (doc::Paragraph& para : paras) {
        const uint64_t length = para.text.size();
        if (length > 0) (void)para.format(0, length, [&](doc::CharProps& run) { run.ins = rev; });
        para.mark.make_mut().ins = rev;
        if (para.props->formatting() != was) para.props.make_mut().fmt_change = doc::PropChange<doc::ParaProps>{formatted, was};
      }
    } else if (session.doc.settings.track_changes) {
      return std::unexpected(untrackable("adding an envelope before a table"));
    }
    doc::BlockList blocks;
    for (doc::Paragraph& para : paras) blocks.push_back(doc::para_block(std::move(para)));
    const size_t added = blocks.size();
    for (const auto& block : std::as_const(session.doc.body)) blocks.push_back(block);
    session.doc.body = std::move(blocks);
    session.sel = Selection::caret(session.doc.start_of(doc::StoryRef::body()));
    session.goal_x.reset();
    result.set("added", json::Value(static_cast<uint64_t>(added)));
    return result;
  }
  doc::Document envelope;
  doc::BlockList blocks;
  for (doc::Paragraph& para : paras) blocks.push_back(doc::para_block(std::move(para)));
  envelope.body = std::move(blocks);
  envelope.last_section = section;
  keep_before_replacing(session, "Before Envelopes");
  session.set_document(std::move(envelope));
  session.path.reset();
  return result;
}

}  // namespace brivel::engine::cmd::mailings
