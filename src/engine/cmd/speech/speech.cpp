#include "engine/cmd/speech/speech.h"

#include "doc/document/document.h"
#include "engine/cmd/positions.h"
#include "engine/p.h"
#include "engine/session.h"
#include "engine/speech/sentences.h"
#include "unicode/unicode.h"

#include <algorithm>
#include <array>

namespace brivel::engine::cmd::speech {
namespace {

namespace sp = engine::speech;

constexpr uint64_t ANCHOR_BYTES = 3;

json::Value status(const Session& session) { return session.read_aloud.status(); }

// The sentences from the caret to the end of its story, or over the
// selection; from the start of the story when the caret is at its end.
std::vector<sp::Utterance> new_list(const Session& session) {
  const bool skip = session.read_aloud.skip_citations;
  if (!session.sel.is_collapsed()) {
    const auto [start, end] = session.sel.ordered();
    return sp::sentences(session.doc, start, end, skip);
  }
  const doc::Pos caret = session.sel.focus;
  std::vector<sp::Utterance> list = sp::sentences(session.doc, caret, std::nullopt, skip);
  if (list.empty()) list = sp::sentences(session.doc, session.doc.start_of(caret.story), std::nullopt, skip);
  return list;
}

[[nodiscard]] CmdResult<json::Value> read_aloud(Session& session, const json::Value& params) {
  sp::ReadAloud& engine = session.read_aloud;
  if (auto skip = p::boolean(params, "skipCitations")) engine.skip_citations = *skip;
  const sp::PlayState state = engine.state();
  if (state == sp::PlayState::Playing || state == sp::PlayState::Paused) {
    engine.play_pause();
    return status(session);
  }
  std::vector<sp::Utterance> list = new_list(session);
  if (list.empty()) return std::unexpected(CmdError::failed("there's nothing to read"));
  engine.start(std::move(list));
  return status(session);
}

[[nodiscard]] CmdResult<json::Value> play_pause(Session& session, const json::Value& params) {
  if (session.read_aloud.progress().second == 0) return read_aloud(session, params);
  session.read_aloud.play_pause();
  return status(session);
}

[[nodiscard]] CmdResult<json::Value> next(Session& session, const json::Value&) {
  session.read_aloud.skip(1);
  return status(session);
}

[[nodiscard]] CmdResult<json::Value> previous(Session& session, const json::Value&) {
  session.read_aloud.skip(-1);
  return status(session);
}

[[nodiscard]] CmdResult<json::Value> stop(Session& session, const json::Value&) {
  session.read_aloud.stop();
  return status(session);
}

[[nodiscard]] CmdResult<json::Value> speed(Session& session, const json::Value& params) {
  std::optional<float> value = p::f32(params, "value");
  if (!value) value = p::f32(params, "rate");
  if (!value) return std::unexpected(CmdError::bad_params("`value` (number, 0.5…3) is required"));
  session.read_aloud.set_rate(*value);
  return status(session);
}

[[nodiscard]] CmdResult<json::Value> skip_citations(Session& session, const json::Value& params) {
  sp::ReadAloud& engine = session.read_aloud;
  const std::optional<bool> value = p::boolean(params, "value");
  if (value && *value == engine.skip_citations) return status(session);
  engine.skip_citations = value ? *value : !engine.skip_citations;
  if (const std::optional<sp::Utterance> current = engine.current()) {
    const sp::PlayState was = engine.state();
    std::vector<sp::Utterance> list = sp::sentences(session.doc, current->start, std::nullopt, engine.skip_citations);
    if (!list.empty()) {
      engine.start(std::move(list));
      if (was == sp::PlayState::Paused) engine.play_pause();
    }
  }
  return status(session);
}

[[nodiscard]] CmdResult<json::Value> read_status(Session& session, const json::Value&) { return status(session); }

// Between `from` and `to` of one paragraph's text there is nothing but
// white space, commas and semicolons.
bool only_separators(std::string_view text) {
  for (size_t at = 0; at < text.size();) {
    const auto d = unicode::decode_utf8(text, at);
    if (d.cp != U',' && d.cp != U';' && !unicode::is_white_space(d.cp)) return false;
    at += d.len;
  }
  return true;
}

[[nodiscard]] CmdResult<json::Value> past_citation(Session& session, const json::Value&) {
  const doc::Pos caret = session.sel.ordered().second;
  const doc::StoryRef story = caret.story;
  const doc::Document& document = session.doc;
  std::vector<std::pair<doc::Pos, doc::Pos>> ranges;
  for (const doc::FieldRange& field : document.field_ranges(story)) {
    if (!sp::is_citation_code(field.instr)) continue;
    doc::Pos end = field.end;
    end.off += ANCHOR_BYTES;
    ranges.emplace_back(field.start, std::move(end));
  }
  for (const doc::Path& path : document.para_paths(story)) {
    const doc::Paragraph* para = document.para(story, path);
    if (!para || para->objects.empty()) continue;
    const std::vector<uint64_t> anchors = para->object_offsets();
    for (size_t k = 0; k < anchors.size() && k < para->objects.size(); ++k) {
      const auto* field = std::get_if<doc::InlineObject::Field>(&para->objects[k].value);
      if (!field || !sp::is_citation_code(field->instr)) continue;
      ranges.emplace_back(doc::Pos{story, path, anchors[k]}, doc::Pos{story, path, anchors[k] + ANCHOR_BYTES});
    }
  }
  std::sort(ranges.begin(), ranges.end());
  size_t at = 0;
  while (at < ranges.size() && !(ranges[at].second > caret)) ++at;
  if (at == ranges.size()) return std::unexpected(CmdError::failed("there's no citation after the caret"));
  doc::Pos end = ranges[at].second;
  for (size_t k = at + 1; k < ranges.size(); ++k) {
    const doc::Pos& start = ranges[k].first;
    if (start.story != end.story || start.path != end.path || start.off < end.off) break;
    const doc::Paragraph* para = document.para(story, end.path);
    if (!para || start.off > para->text.size()) break;
    if (!only_separators(std::string_view(para->text).substr(end.off, start.off - end.off))) break;
    end = ranges[k].second;
  }
  session.sel = Selection::caret(document.clamp(end));
  session.goal_x.reset();
  return sel_result(session);
}

constexpr std::string_view SPEECH = "Review › Speech";

const std::array<CommandSpec, 9> SPECS = {{
    {"review.readAloud", "Read Aloud", SPEECH, "Mod+Alt+Space", R"~({"skipCitations"?: bool})~", always, read_aloud,
     false},
    {"readAloud.playPause", "Play/Pause", SPEECH, "", "{}", always, play_pause, false},
    {"readAloud.next", "Next Sentence", SPEECH, "", "{}", always, next, false},
    {"readAloud.previous", "Previous Sentence", SPEECH, "", "{}", always, previous, false},
    {"readAloud.stop", "Stop Reading", SPEECH, "", "{}", always, stop, false},
    {"readAloud.speed", "Reading Speed", SPEECH, "", R"~({"value": number (0.5…3, 1 = normal)})~", always, speed,
     false},
    {"readAloud.skipCitations", "Skip Citations and Bibliography", SPEECH, "", R"~({"value"?: bool})~", always,
     skip_citations, false},
    {"readAloud.status", "Read Aloud Status", SPEECH, "", "{}", always, read_status, false},
    {"caret.pastCitation", "Move Past Citation", "Zotero › Citations", "", "{}", always, past_citation, false},
}};

}  // namespace

std::span<const CommandSpec> specs() { return SPECS; }

}  // namespace brivel::engine::cmd::speech
