#pragma once
// ReadAloud: the session's reading of the document aloud, sentence by
// sentence, through a speech program on a worker thread.
//
// How it works
// ------------
// The session's thread and one worker thread ("read-aloud") share one
// state under one mutex: the sentences, the index of the one being spoken,
// the play state, the rate, the last error and a request counter
// (`generation`). Every request (start, play/pause, skip, stop, a new rate
// while playing) changes that state, adds 1 to the counter and wakes all
// waiters; none of them waits for speech.
//
// The worker takes the sentence at the index and notes the counter, then
// speaks without the lock: it starts the speech program for that one
// sentence, writes the sentence to the program's standard input and polls
// it every 30 ms. When the counter moves meanwhile, it kills the program
// and drops what it was doing, because the request has already set the
// index and state to go on from. A sentence spoken to its end moves the
// index on; after the last one the reading stops with the index equal to
// the count, and a new play starts again at 0. Pausing cuts the sentence
// off, and resuming speaks it again from its start.
//
// The program is tried from a list of candidates by absolute path (no PATH
// search, so neither the working folder nor a document chooses it):
// espeak-ng, then espeak, each reading the sentence on standard input at
// the rate in words per minute. The Windows speech program's folder
// variable (SystemRoot) is not consulted. A program that fails (an exit
// status other than 0, a signal the worker did not send, or any visible
// error output, as espeak's with no sound device) ends the reading with an
// error, so a machine without a sound device does not "speak" silently.
//
// BRIVEL_SPEECH=off (exactly) mutes: the state behaves as with sound, no
// program is started, and the index moves only on request.
//
// The worker touches only the shared state (and what it was given when the
// engine was made), never the session or process-wide settings: it is
// detached and may outlive both. Dropping the engine stops the reading,
// kills the program being spoken and waits until it has been reaped.

#include "doc/core/position.h"
#include "json/fwd.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace brivel::engine::speech {

/// One sentence to speak.
struct Utterance {
  /// As spoken: white space runs collapsed.
  std::string text;
  /// The sentence's first character.
  doc::Pos start;
  /// Just after its last character, in the paragraph of `start`.
  doc::Pos end;

  /// {"end": Pos, "start": Pos, "text": string}.
  json::Value to_json() const;
  friend bool operator==(const Utterance&, const Utterance&) = default;
};

enum class PlayState : uint8_t { Stopped = 0, Playing = 1, Paused = 2 };

/// "stopped", "playing" or "paused".
std::string_view state_name(PlayState state);

/// A speech program to try: an absolute path and its arguments, where an
/// argument "{wpm}" stands for the speaking rate in words per minute.
struct Candidate {
  std::string program;
  std::vector<std::string> args;
};

/// /usr/bin/espeak-ng, then /usr/bin/espeak, each as
/// "-b 1 -s {wpm} --stdin" (UTF-8 input, the sentence on standard input).
std::vector<Candidate> default_candidates();

/// The speech program's rate step for a speed factor: round(10 × ln r /
/// ln 3) in single precision, half away from zero, within −10…10.
int rate_step(float rate);
/// The words per minute of a rate step: round(175 × 3^(step/10)) within
/// 80…450 (what espeak takes).
int words_per_minute(int step);

/// What an engine is made with.
struct Options {
  bool muted = false;
  std::vector<Candidate> candidates = default_candidates();
  /// The speech program's environment ("NAME=value"); none: the
  /// process's own, as it is when the first reading starts.
  std::optional<std::vector<std::string>> environment;
};

class ReadAloud {
 public:
  /// Reads BRIVEL_SPEECH once (muted when it is exactly "off"); the default
  /// candidates and the process's environment. Starts no thread.
  ReadAloud();
  explicit ReadAloud(Options options);
  ReadAloud(const ReadAloud&) = delete;
  ReadAloud& operator=(const ReadAloud&) = delete;
  ReadAloud(ReadAloud&& other) noexcept;
  ReadAloud& operator=(ReadAloud&& other) noexcept;
  /// Stops the reading and kills and reaps the program being spoken.
  ~ReadAloud();

  bool muted() const { return m_muted; }
  /// New sentence lists leave out citations and bibliographies.
  bool skip_citations = true;
  /// A reading is open: set by start, cleared by stop.
  bool open = false;

  /// Replaces the list and plays it from its first sentence ("stopped"
  /// when it is empty); clears the error.
  void start(std::vector<Utterance> utterances);
  /// Pauses a playing reading; otherwise plays (from 0 when the index is
  /// at the end), or stops when the list is empty.
  void play_pause();
  /// Moves the index by `step` within the list; a stopped reading with a
  /// list starts playing, a paused one stays paused.
  void skip(int64_t step);
  /// Stops; the list and the index stay.
  void stop();
  /// The rate within 0.5…3 (1 when not finite); while playing, the sentence
  /// restarts at it.
  void set_rate(float rate);

  PlayState state() const;
  /// (index, count).
  std::pair<uint64_t, uint64_t> progress() const;
  /// The sentence at the index while playing or paused.
  std::optional<Utterance> current() const;
  /// The error of the last failure, if any.
  std::optional<std::string> error() const;
  float rate() const;
  /// The request counter.
  uint64_t generation() const;
  /// A worker thread exists.
  bool worker_running() const;
  /// {"count", "current", "error", "index", "open", "rate",
  /// "skipCitations", "state"}.
  json::Value status() const;

  struct Core;

 private:
  void ensure_worker();
  void shut_down();

  std::shared_ptr<Core> m_core;
  bool m_muted = false;
};

}  // namespace brivel::engine::speech
