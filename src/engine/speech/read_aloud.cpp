/*
 * Speaks a list of utterances one after another by running a speech program for each on a detached
 * worker thread, while the calling thread steers. The control methods change the shared state
 * under the mutex and raise its generation, which tells the worker that what it is doing is out of
 * date. The worker copies an utterance and the generation, speaks without holding the lock, and
 * discards the outcome if the generation has moved on. ensure_worker starts a thread only when the
 * state is Playing and none runs; the thread leaves when playback stops, ends or fails. Worker and
 * owner each hold a reference to the Core, so it lives as long as either needs it.
 */
#include "engine/speech/read_aloud.h"

#include "engine/speech/child_process.h"
#include "json/value.h"
#include "unicode/unicode.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>
#include <pthread.h>
#include <thread>

#include <fmt/core.h>

extern char** environ;

namespace brivel::engine::speech {

namespace {

constexpr float MIN_RATE = 0.5f;
constexpr float MAX_RATE = 3.0f;
constexpr auto POLL_INTERVAL = std::chrono::milliseconds(30);
// How long dropping the engine waits for the worker to reap the program it
// is speaking with (it looks every POLL_INTERVAL).
constexpr auto DROP_WAIT = std::chrono::seconds(5);

}  // namespace

// The state the session's thread and the worker share, under `mutex`.
struct Shared {
  std::vector<Utterance> utterances;
  // Set by a failed sentence or a failed thread start, and cleared only by start().
  std::optional<std::string> error;
  // Index of the utterance to speak. After the last one is done it equals the size of the list.
  uint64_t current = 0;
  // Only ever raised, by mark(). A worker holding an older value knows that its sentence was
  // overtaken by a request.
  uint64_t generation = 0;
  float rate = 1.0f;
  // Changed only under the mutex, together with the decision to start or leave, so a request can't
  // count on a worker that has already decided to go.
  bool worker_running = false;
  PlayState state = PlayState::Stopped;
  /// The program being spoken with, 0 when none; it is not reaped while
  /// recorded here, so killing it by this number never reaches another
  /// process.
  pid_t child = 0;
  /// The worker is between deciding to start a program and having reaped it.
  bool speaking = false;
};

struct ReadAloud::Core {
  std::mutex mutex;
  std::condition_variable wake;
  Shared shared;
  // Fixed when the engine is made; the worker reads them without the lock.
  bool muted = false;
  // Tried in order until one starts.
  std::vector<Candidate> candidates;
  /// Taken on the session's thread before the first worker starts (never
  /// changed after), so the worker never reads the process's own.
  std::optional<std::vector<std::string>> environment;

  // A request: the worker drops what it is doing and looks again. The
  // caller holds the lock.
  void mark() {
    ++shared.generation;
    wake.notify_all();
  }
};

namespace {

using Core = ReadAloud::Core;

struct Outcome {
  enum class Kind : uint8_t { Done, Interrupted, Failed };
  Kind kind = Kind::Done;
  std::string message;
};

std::vector<std::string> arguments_for(const Candidate& candidate, int wpm) {
  std::vector<std::string> args = candidate.args;
  for (std::string& a : args) {
    // Only an argument that is exactly "{wpm}" is replaced: "-s", "{wpm}" becomes "-s", "175",
    // while "-s{wpm}" would stay as it is.
    if (a == "{wpm}") a = fmt::format("{}", wpm);
  }
  return args;
}

// The first line of a program's error output with something visible on it,
// shortened and made printable for the status, or nothing when it wrote
// only white space or nothing at all.
std::optional<std::string> first_error_line(std::string_view output) {
  // Counted in bytes and checked before each character, so a last multi-byte character may pass
  // the limit slightly but is never cut in half.
  constexpr size_t MAX_SHOWN = 200;
  while (!output.empty()) {
    // Without a newline, find returns npos and the minimum takes the whole rest as the last line.
    const size_t end = std::min(output.find('\n'), output.size());
    std::string_view line = output.substr(0, end);
    output.remove_prefix(std::min(end + 1, output.size()));
    std::string shown;
    size_t pos = 0;
    while (pos < line.size() && shown.size() < MAX_SHOWN) {
      const unicode::Decoded d = unicode::decode_utf8(line, pos);
      // Control characters, including escape and the range 0x80 to 0x9F, become spaces so they
      // can't disturb where the message is shown.
      if (d.cp < 0x20 || d.cp == 0x7F || (d.cp >= 0x80 && d.cp < 0xA0)) {
        shown += ' ';
      } else {
        unicode::append_utf8(shown, d.cp);
      }
      pos += d.len;
    }
    const size_t first = shown.find_first_not_of(' ');
    if (first == std::string::npos) continue;
    shown.erase(0, first);
    shown.erase(shown.find_last_not_of(' ') + 1);
    // Bytes left over mean the limit ended the loop, so the cut is marked.
    if (pos < line.size()) shown += "\u2026";
    return shown;
  }
  return std::nullopt;
}

// How long the sentence takes to say at `wpm` words a minute, counting
// runs of non-space characters as words (at least one).
std::chrono::milliseconds spoken_length(std::string_view text, int wpm) {
  uint64_t words = 0;
  bool in_word = false;
  for (const char c : text) {
    const bool space = c == ' ' || c == '\t' || c == '\n' || c == '\r';
    if (!space && !in_word) ++words;
    in_word = !space;
  }
  // Three words at 175 words a minute give 3 * 60000 / 175 = 1028 ms. The lower bounds give an
  // empty text the length of one word and keep the divisor from being zero.
  return std::chrono::milliseconds(std::max<uint64_t>(words, 1) * 60'000 / static_cast<uint64_t>(std::max(wpm, 1)));
}

// Ends the speaking stretch: the program is gone, so dropping the engine
// may go on.
void end_speaking(Core& core) {
  std::lock_guard lock(core.mutex);
  core.shared.child = 0;
  core.shared.speaking = false;
  core.wake.notify_all();
}

// Nothing is spoken and no time is simulated: playback stays on the same utterance until a request
// raises the generation. The predicate also catches a request made before the wait began.
Outcome speak_muted(Core& core, uint64_t generation) {
  std::unique_lock lock(core.mutex);
  core.wake.wait(lock, [&] { return core.shared.generation != generation; });
  return {Outcome::Kind::Interrupted, {}};
}

// Speaks one sentence with the first candidate that starts.
Outcome speak(Core& core, const std::string& text, uint64_t generation, float rate) {
  {
    // Checking the generation and setting `speaking` under one lock leaves shut_down no gap:
    // either its request is seen here, or it sees `speaking` and waits.
    std::lock_guard lock(core.mutex);
    if (core.shared.generation != generation) return {Outcome::Kind::Interrupted, {}};
    core.shared.speaking = true;
  }
  const int wpm = words_per_minute(rate_step(rate));
  std::optional<ChildProcess> child;
  // The message used when the candidate list is empty.
  std::string last_error = std::strerror(ENOENT);
  // The next candidate is tried only when one can't be started; a program that starts and then
  // fails ends the search all the same.
  for (const Candidate& candidate : core.candidates) {
    auto started = ChildProcess::spawn(candidate.program, arguments_for(candidate, wpm), *core.environment);
    if (started) {
      child.emplace(std::move(*started));
      break;
    }
    last_error = std::move(started).error();
  }
  if (!child) {
    end_speaking(core);
    return {Outcome::Kind::Failed, fmt::format("Read Aloud couldn't start the speech program: {}", last_error)};
  }
  bool interrupted = false;
  {
    // A request made during the spawn found no process number to kill, so the generation is
    // checked again before the number is published.
    std::lock_guard lock(core.mutex);
    if (core.shared.generation != generation) {
      interrupted = true;
    } else {
      core.shared.child = child->pid();
    }
  }
  // Taken before feed, because the program may already be speaking while the text is still being
  // written.
  const auto started_at = std::chrono::steady_clock::now();
  if (!interrupted) child->feed(text);
  Outcome outcome{Outcome::Kind::Interrupted, {}};
  while (!interrupted) {
    auto ended = child->poll();
    if (!ended) {
      outcome = {Outcome::Kind::Failed, std::move(ended).error()};
      break;
    }
    // A signal is judged first, then the exit status, then error text combined with an early end.
    // For a sentence estimated at 1028 ms, status 0 with error text is a failure before 514 ms and
    // counts as spoken from then on.
    if (*ended) {
      const ChildExit exit = **ended;
      if (exit.signal != 0) {
        outcome = {Outcome::Kind::Failed, fmt::format("Read Aloud couldn't speak: signal {}", exit.signal)};
      } else if (exit.status != 0) {
        outcome = {Outcome::Kind::Failed, fmt::format("Read Aloud couldn't speak: exit status {}", exit.status)};
      } else if (auto said = first_error_line(child->error_output());
                 said && std::chrono::steady_clock::now() - started_at < spoken_length(text, wpm) / 2) {
        // espeak without a sound device says so and exits with 0 at once.
        // Warnings from a program that then took the sentence's time to
        // say it (audio libraries are talkative) are no failure.
        outcome = {Outcome::Kind::Failed,
                   fmt::format("Read Aloud couldn't speak: the speech program reported \"{}\"", *said)};
      } else {
        outcome = {Outcome::Kind::Done, {}};
      }
      break;
    }
    {
      std::lock_guard lock(core.mutex);
      // A pause, skip or stop is noticed here, about one POLL_INTERVAL after it was made at the
      // latest once the text is written.
      interrupted = core.shared.generation != generation;
    }
    if (!interrupted) std::this_thread::sleep_for(POLL_INTERVAL);
  }
  // Forget the number before the child is reaped: from then on it may name
  // another process.
  {
    std::lock_guard lock(core.mutex);
    core.shared.child = 0;
  }
  // Ends a program that was interrupted and merely reaps one that has finished. It must come
  // before end_speaking, which lets a waiting shut_down return.
  child->kill_and_wait();
  child.reset();
  end_speaking(core);
  return outcome;
}

void worker(const std::shared_ptr<Core>& core_ref) {
  Core& core = *core_ref;
  Shared& s = core.shared;
  for (;;) {
    std::string text;
    uint64_t generation = 0;
    float rate = 1.0f;
    {
      std::unique_lock lock(core.mutex);
      // A paused worker parks here rather than leaving, and each mark() makes it look again.
      core.wake.wait(lock, [&] { return s.state != PlayState::Paused; });
      if (s.state == PlayState::Stopped) {
        s.worker_running = false;
        return;
      }
      if (s.current >= s.utterances.size()) {
        s.state = PlayState::Stopped;
        s.worker_running = false;
        return;
      }
      // Copied because start() may replace the list while the sentence is being spoken without the
      // lock.
      text = s.utterances[s.current].text;
      generation = s.generation;
      rate = s.rate;
    }
    const Outcome outcome = core.muted ? speak_muted(core, generation) : speak(core, text, generation, rate);
    std::lock_guard lock(core.mutex);
    // The outcome belongs to an overtaken request. If skip() moved from 2 to 5 just as utterance 2
    // finished, counting it as done would go on to 6.
    if (s.generation != generation) continue;
    switch (outcome.kind) {
      case Outcome::Kind::Done:
        ++s.current;
        if (s.current >= s.utterances.size()) {
          s.state = PlayState::Stopped;
          s.worker_running = false;
          return;
        }
        break;
      case Outcome::Kind::Interrupted:
        break;
      case Outcome::Kind::Failed:
        // `current` stays where it is, so play_pause() tries the failed utterance again.
        s.state = PlayState::Stopped;
        s.error = outcome.message;
        s.worker_running = false;
        return;
    }
  }
}

void* worker_main(void* arg) {
  // Takes over the reference allocated by ensure_worker and releases it when the thread ends,
  // which may be after the ReadAloud is gone.
  std::unique_ptr<std::shared_ptr<Core>> core(static_cast<std::shared_ptr<Core>*>(arg));
  pthread_setname_np(pthread_self(), "read-aloud");
  // A program that died before reading its sentence makes the write fail
  // with EPIPE instead of ending this process.
  sigset_t pipe_signal;
  sigemptyset(&pipe_signal);
  sigaddset(&pipe_signal, SIGPIPE);
  // Blocks the signal for this thread only; the rest of the process keeps its own handling.
  pthread_sigmask(SIG_BLOCK, &pipe_signal, nullptr);
  worker(*core);
  return nullptr;
}

std::vector<std::string> process_environment() {
  std::vector<std::string> list;
  for (char** e = environ; e && *e; ++e) list.emplace_back(*e);
  return list;
}

bool muted_by_environment() {
  const char* value = std::getenv("BRIVEL_SPEECH");
  // Only the exact text "off" mutes; an unset variable or another value leaves speech on.
  return value && std::string_view(value) == "off";
}

}  // namespace

json::Value Utterance::to_json() const {
  return json::Value::object(
      {{"text", json::Value(text)}, {"start", doc::pos_to_value(start)}, {"end", doc::pos_to_value(end)}});
}

std::string_view state_name(PlayState state) {
  switch (state) {
    case PlayState::Playing:
      return "playing";
    case PlayState::Paused:
      return "paused";
    case PlayState::Stopped:
      break;
  }
  // Reached for Stopped and for a value outside the enumeration.
  return "stopped";
}

std::vector<Candidate> default_candidates() {
  // arguments_for fills in "{wpm}", and "--stdin" makes the program read its text from the pipe
  // that feed() writes.
  const std::vector<std::string> args = {"-b", "1", "-s", "{wpm}", "--stdin"};
  return {Candidate{"/usr/bin/espeak-ng", args}, Candidate{"/usr/bin/espeak", args}};
}

// Maps a rate to a logarithmic step from -10 to 10, where 10 means three times the normal speed:
// 1.0 gives 0, 3.0 gives 10 and 0.5 gives -6.3, rounded to -6.
int rate_step(float rate) {
  const float step = 10.0f * std::log(rate) / std::log(3.0f);
  // Written as a negation so that NaN, from a negative rate, also ends here, as does the minus
  // infinity from a rate of 0. The cast below then gets only small finite values.
  if (!(step > -10.0f)) return -10;
  if (step >= 10.0f) return 10;
  return static_cast<int>(std::round(step));
}

// Turns a step back into a speed around 175 words a minute: 0 gives 175 and -6 gives 91. The clamp
// acts at the ends, where 10 would give 525 and becomes 450, and -10 would give 58 and becomes 80.
int words_per_minute(int step) {
  const double wpm = std::round(175.0 * std::pow(3.0, step / 10.0));
  return static_cast<int>(std::clamp(wpm, 80.0, 450.0));
}

ReadAloud::ReadAloud() : ReadAloud([] {
  Options options;
  options.muted = muted_by_environment();
  return options;
}()) {}

ReadAloud::ReadAloud(Options options) : m_core(std::make_shared<Core>()), m_muted(options.muted) {
  m_core->muted = options.muted;
  m_core->candidates = std::move(options.candidates);
  m_core->environment = std::move(options.environment);
}

// Playback goes on undisturbed, since the worker refers to the Core and not to this object.
// `other` is left without a Core, so it may only be destroyed or assigned to.
ReadAloud::ReadAloud(ReadAloud&& other) noexcept
    : skip_citations(other.skip_citations), open(other.open), m_core(std::move(other.m_core)), m_muted(other.m_muted) {}

ReadAloud& ReadAloud::operator=(ReadAloud&& other) noexcept {
  if (this != &other) {
    // Ends this object's own playback before its Core is replaced.
    shut_down();
    skip_citations = other.skip_citations;
    open = other.open;
    m_core = std::move(other.m_core);
    m_muted = other.m_muted;
  }
  return *this;
}

ReadAloud::~ReadAloud() { shut_down(); }

// Stops playback and waits for the speech program to be reaped. Does nothing on an object that was
// moved from.
void ReadAloud::shut_down() {
  if (!m_core) return;
  Core& core = *m_core;
  std::unique_lock lock(core.mutex);
  core.shared.state = PlayState::Stopped;
  core.mark();
  // Ends the sentence at once, and also frees a worker that is blocked writing to a program that
  // doesn't read.
  if (core.shared.child > 0) kill(core.shared.child, SIGKILL);
  // The worker is detached and can't be joined, so `speaking` stands in for that. If the time runs
  // out, the worker finishes alone on its own reference to the Core.
  core.wake.wait_for(lock, DROP_WAIT, [&] { return !core.shared.speaking; });
  lock.unlock();
  m_core.reset();
}

// Replaces whatever is playing. A worker already running picks up the new list through the raised
// generation; an empty list just stops playback, though `open` is still set.
void ReadAloud::start(std::vector<Utterance> utterances) {
  open = true;
  {
    std::lock_guard lock(m_core->mutex);
    Shared& s = m_core->shared;
    s.state = utterances.empty() ? PlayState::Stopped : PlayState::Playing;
    s.utterances = std::move(utterances);
    s.current = 0;
    s.error.reset();
    m_core->mark();
  }
  ensure_worker();
}

void ReadAloud::play_pause() {
  {
    std::lock_guard lock(m_core->mutex);
    Shared& s = m_core->shared;
    if (s.state == PlayState::Playing) {
      // The worker kills the program in mid-sentence, and as `current` doesn't move, resuming says
      // that sentence from its beginning.
      s.state = PlayState::Paused;
    } else if (!s.utterances.empty()) {
      // After the end of the list, playing starts over from the first utterance.
      if (s.current >= s.utterances.size()) s.current = 0;
      s.state = PlayState::Playing;
    } else {
      s.state = PlayState::Stopped;
    }
    m_core->mark();
  }
  ensure_worker();
}

// Moves by `step` utterances and stays inside the list: in a list of five at index 3, a step of 4
// gives 7 and becomes 4, and a step of -5 gives -2 and becomes 0. Skipping while stopped starts
// playback; skipping while paused stays paused.
void ReadAloud::skip(int64_t step) {
  {
    std::lock_guard lock(m_core->mutex);
    Shared& s = m_core->shared;
    const uint64_t n = s.utterances.size();
    const uint64_t c = std::min(s.current, n);
    // c is at most a list's length, far below the signed limit.
    int64_t a = 0;
    // Signed overflow is undefined in C++, so the sum is checked and held at the limit in the
    // direction of the step.
    if (__builtin_add_overflow(static_cast<int64_t>(c), step, &a)) {
      a = step > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
    }
    if (n == 0 || a < 0) {
      s.current = 0;
    } else {
      s.current = std::min(static_cast<uint64_t>(a), n - 1);
    }
    if (n > 0 && s.state == PlayState::Stopped) s.state = PlayState::Playing;
    m_core->mark();
  }
  ensure_worker();
}

void ReadAloud::stop() {
  open = false;
  {
    std::lock_guard lock(m_core->mutex);
    // The list and `current` are kept, so play_pause() can later go on from the same sentence.
    m_core->shared.state = PlayState::Stopped;
    m_core->mark();
  }
  ensure_worker();
}

void ReadAloud::set_rate(float rate) {
  // A rate of 5 becomes 3, and NaN or an infinity becomes 1, so no unusable number reaches
  // rate_step.
  const float value = std::isfinite(rate) ? std::clamp(rate, MIN_RATE, MAX_RATE) : 1.0f;
  bool playing = false;
  {
    std::lock_guard lock(m_core->mutex);
    Shared& s = m_core->shared;
    s.rate = value;
    playing = s.state == PlayState::Playing;
    // Restarts the sentence being spoken at the new rate. Otherwise no interruption is needed, as
    // the worker reads the rate afresh for each sentence.
    if (playing) m_core->mark();
  }
  if (playing) ensure_worker();
}

void ReadAloud::ensure_worker() {
  // The mutex isn't recursive, so callers must have released it before calling this. Holding it
  // across the thread's creation keeps the new worker from looking at the state until everything
  // here is settled.
  std::lock_guard lock(m_core->mutex);
  Shared& s = m_core->shared;
  if (s.state != PlayState::Playing || s.worker_running) return;
  if (!m_core->environment) m_core->environment = process_environment();
  s.worker_running = true;
  // The new thread gets its own reference on the heap. worker_main frees it, unless the thread
  // never starts and it is deleted below.
  auto* ref = new std::shared_ptr<Core>(m_core);
  pthread_attr_t attr;
  int error = pthread_attr_init(&attr);
  if (error == 0) {
    error = pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    pthread_t thread;
    if (error == 0) error = pthread_create(&thread, &attr, worker_main, ref);
    pthread_attr_destroy(&attr);
  }
  if (error != 0) {
    delete ref;
    // Taking this back lets a later request try again to start a thread.
    s.worker_running = false;
    s.state = PlayState::Stopped;
    s.error = fmt::format("couldn't start Read Aloud: {}", std::strerror(error));
  }
}

PlayState ReadAloud::state() const {
  std::lock_guard lock(m_core->mutex);
  return m_core->shared.state;
}

std::pair<uint64_t, uint64_t> ReadAloud::progress() const {
  std::lock_guard lock(m_core->mutex);
  // The index counts from 0 and equals the count once the last utterance is done.
  return {m_core->shared.current, m_core->shared.utterances.size()};
}

std::optional<Utterance> ReadAloud::current() const {
  std::lock_guard lock(m_core->mutex);
  const Shared& s = m_core->shared;
  // Returns a copy, so the caller can keep it after the list is replaced.
  if (s.state == PlayState::Stopped || s.current >= s.utterances.size()) return std::nullopt;
  return s.utterances[s.current];
}

std::optional<std::string> ReadAloud::error() const {
  std::lock_guard lock(m_core->mutex);
  return m_core->shared.error;
}

float ReadAloud::rate() const {
  std::lock_guard lock(m_core->mutex);
  return m_core->shared.rate;
}

uint64_t ReadAloud::generation() const {
  std::lock_guard lock(m_core->mutex);
  return m_core->shared.generation;
}

bool ReadAloud::worker_running() const {
  std::lock_guard lock(m_core->mutex);
  return m_core->shared.worker_running;
}

json::Value ReadAloud::status() const {
  std::lock_guard lock(m_core->mutex);
  const Shared& s = m_core->shared;
  // The same condition as in current(), repeated because calling that here would lock the mutex a
  // second time.
  const bool has_current = s.state != PlayState::Stopped && s.current < s.utterances.size();
  return json::Value::object({
      {"count", json::Value(static_cast<uint64_t>(s.utterances.size()))},
      {"current", has_current ? s.utterances[s.current].to_json() : json::Value()},
      {"error", s.error ? json::Value(*s.error) : json::Value()},
      {"index", json::Value(s.current)},
      {"open", json::Value(open)},
      {"rate", json::Value(static_cast<double>(s.rate))},
      {"skipCitations", json::Value(skip_citations)},
      {"state", json::Value(state_name(s.state))},
  });
}

}  // namespace brivel::engine::speech
