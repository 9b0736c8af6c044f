// The read-aloud engine: its state moves without sound (muted), and with a
// stand-in speech program that logs what it was given, the interruptions,
// the end of the list and the failures; and one sentence spoken by
// espeak-ng into a WAV file.

#include "engine/speech/read_aloud.h"

#include "json/value.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <optional>
#include <sstream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace brivel::engine::speech {
namespace {

std::vector<Utterance> list_of(std::initializer_list<std::string_view> texts) {
  std::vector<Utterance> list;
  uint32_t block = 0;
  for (std::string_view t : texts) {
    list.push_back(Utterance{std::string(t), doc::Pos::body(block, 0), doc::Pos::body(block, t.size())});
    ++block;
  }
  return list;
}

ReadAloud muted_engine() {
  Options options;
  options.muted = true;
  return ReadAloud(std::move(options));
}

// Waits until `ready`: something the engine or the stand-in speaker brings
// about on its own thread or process. The limit is no part of any check: it
// only ends a test whose code hangs, and lies far beyond what a loaded
// machine takes to start a program or a thread.
template <typename F>
bool eventually(F ready) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(5);
  while (std::chrono::steady_clock::now() < until) {
    if (ready()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return ready();
}

std::vector<std::string> lines_of(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(ReadAloudMuted, StateMovesOnlyOnRequest) {
  ReadAloud engine = muted_engine();
  EXPECT_EQ(engine.status().to_compact(),
            R"({"count":0,"current":null,"error":null,"index":0,"open":false,"rate":1.0,"skipCitations":true,)"
            R"("state":"stopped"})");
  engine.start(list_of({"One.", "Two.", "Three."}));
  EXPECT_EQ(engine.state(), PlayState::Playing);
  EXPECT_TRUE(engine.open);
  EXPECT_EQ(engine.progress(), (std::pair<uint64_t, uint64_t>{0, 3}));
  engine.skip(1);
  EXPECT_EQ(engine.progress().first, 1u);
  EXPECT_EQ(engine.current()->text, "Two.");
  // Skipping back further than the start stops at 0, forward past the end
  // at the last sentence.
  engine.skip(-5);
  EXPECT_EQ(engine.progress().first, 0u);
  engine.skip(100);
  EXPECT_EQ(engine.progress().first, 2u);
  engine.skip(std::numeric_limits<int64_t>::max());
  EXPECT_EQ(engine.progress().first, 2u);
  engine.skip(std::numeric_limits<int64_t>::min());
  EXPECT_EQ(engine.progress().first, 0u);

  // Paused, a skip moves the index and keeps the pause.
  engine.play_pause();
  EXPECT_EQ(engine.state(), PlayState::Paused);
  engine.skip(1);
  EXPECT_EQ(engine.state(), PlayState::Paused);
  EXPECT_EQ(engine.progress().first, 1u);

  // Stopped: the list and the index stay; "current" is null.
  engine.stop();
  EXPECT_FALSE(engine.open);
  EXPECT_EQ(engine.progress(), (std::pair<uint64_t, uint64_t>{1, 3}));
  EXPECT_FALSE(engine.current());
  EXPECT_TRUE(engine.status().get("current")->is_null());
  // A skip on a stopped reading with a list plays.
  engine.skip(1);
  EXPECT_EQ(engine.state(), PlayState::Playing);
  EXPECT_TRUE(eventually([&] { return engine.worker_running(); }));
  engine.stop();
  EXPECT_TRUE(eventually([&] { return !engine.worker_running(); }));
  // The muted worker has come and gone, and moved nothing itself.
  EXPECT_EQ(engine.progress(), (std::pair<uint64_t, uint64_t>{2, 3}));
}

TEST(ReadAloudMuted, EmptyListsAndTheEnd) {
  ReadAloud engine = muted_engine();
  engine.skip(1);
  EXPECT_EQ(engine.progress(), (std::pair<uint64_t, uint64_t>{0, 0}));
  EXPECT_EQ(engine.state(), PlayState::Stopped);
  engine.play_pause();
  EXPECT_EQ(engine.state(), PlayState::Stopped);
  engine.start({});
  EXPECT_EQ(engine.state(), PlayState::Stopped);
  EXPECT_TRUE(engine.open);
  EXPECT_FALSE(engine.worker_running());

  // Stopped and played again, a reading goes on from its index (a reading
  // that ran to its end starts again at 0: see the stand-in speaker).
  engine.start(list_of({"One.", "Two."}));
  engine.skip(1);
  engine.stop();
  engine.skip(5);
  engine.stop();
  EXPECT_EQ(engine.progress().first, 1u);
  engine.play_pause();
  EXPECT_EQ(engine.progress().first, 1u);
  engine.stop();
}

TEST(ReadAloudMuted, Rates) {
  ReadAloud engine = muted_engine();
  struct Case {
    float given;
    float stored;
  };
  const std::vector<Case> cases = {{10.0f, 3.0f},
                                   {0.1f, 0.5f},
                                   {std::numeric_limits<float>::infinity(), 1.0f},
                                   {std::nanf(""), 1.0f},
                                   {1.2f, 1.2f}};
  for (const Case& c : cases) {
    engine.set_rate(c.given);
    EXPECT_EQ(engine.rate(), c.stored) << c.given;
  }
  // The status widens the single-precision rate.
  EXPECT_EQ(engine.status().get("rate")->to_compact(), "1.2000000476837158");
  // Stopped or paused, a new rate is no request; playing, it is one.
  const uint64_t before = engine.generation();
  engine.set_rate(2.0f);
  EXPECT_EQ(engine.generation(), before);
  engine.start(list_of({"One."}));
  engine.play_pause();
  const uint64_t paused = engine.generation();
  engine.set_rate(1.5f);
  EXPECT_EQ(engine.generation(), paused);
  engine.play_pause();
  const uint64_t playing = engine.generation();
  engine.set_rate(0.75f);
  EXPECT_EQ(engine.generation(), playing + 1);
  EXPECT_EQ(engine.state(), PlayState::Playing);
  engine.stop();
}

TEST(ReadAloudMuted, RateSteps) {
  const std::vector<std::tuple<float, int, int>> cases = {
      {0.5f, -6, 91}, {1.0f, 0, 175}, {1.5f, 4, 272}, {2.0f, 6, 338}, {3.0f, 10, 450}, {0.1f, -10, 80},
  };
  for (const auto& [rate, step, wpm] : cases) {
    EXPECT_EQ(rate_step(rate), step) << rate;
    EXPECT_EQ(words_per_minute(step), wpm) << step;
  }
}

TEST(ReadAloudMuted, OnlyOffExactlyMutes) {
  const char* kept = std::getenv("BRIVEL_SPEECH");
  const std::string saved = kept ? kept : "";
  const std::vector<std::pair<const char*, bool>> cases = {
      {"off", true}, {"OFF", false}, {"off ", false}, {"", false}, {nullptr, false}};
  for (const auto& [value, muted] : cases) {
    if (value) {
      setenv("BRIVEL_SPEECH", value, 1);
    } else {
      unsetenv("BRIVEL_SPEECH");
    }
    EXPECT_EQ(ReadAloud().muted(), muted) << (value ? value : "(unset)");
  }
  if (kept) {
    setenv("BRIVEL_SPEECH", saved.c_str(), 1);
  } else {
    unsetenv("BRIVEL_SPEECH");
  }
}

// A speech program that logs its arguments, its pid and the sentence it
// reads (the log line, written whole in one write, is its sign that it has
// started the sentence: a program cut off while logging logs nothing), and
// "done" when it was not cut off; it writes FAKE_ERROR (with escapes) to its
// error output, and exits with FAKE_STATUS, or kills itself when that is
// "signal". It takes FAKE_DELAY seconds to speak, or, when that is "hold",
// until the test releases it (`release`): a request that should cut the
// sentence off always finds it still being spoken, however slow the machine.
class FakeSpeaker : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(mkfifo((dir.path() / "gate").c_str(), 0600), 0);
    script = dir.path() / "speaker";
    std::ofstream out(script);
    out << "#!/bin/sh\n"
           "echo \"$*\" >> \"$FAKE_DIR/args\"\n"
           "echo $$ > \"$FAKE_DIR/pid\"\n"
           "sentence=$(cat)\n"
           "printf '%s\\n' \"$sentence\" >> \"$FAKE_DIR/spoken\"\n"
           "if [ \"$FAKE_DELAY\" = hold ]; then read go < \"$FAKE_DIR/gate\"; else sleep \"$FAKE_DELAY\"; fi\n"
           "echo done >> \"$FAKE_DIR/done\"\n"
           "printf \"$FAKE_ERROR\" >&2\n"
           "if [ \"$FAKE_STATUS\" = signal ]; then kill -TERM $$; fi\n"
           "exit \"$FAKE_STATUS\"\n";
    out.close();
    chmod(script.c_str(), 0755);
  }

  ReadAloud engine(std::string_view delay, std::string_view status = "0", std::string_view error = "") {
    Options options;
    options.candidates = {Candidate{script.string(), {"-b", "1", "-s", "{wpm}", "--stdin"}}};
    options.environment = {"PATH=/usr/bin:/bin", "FAKE_DIR=" + dir.path().string(),
                           "FAKE_DELAY=" + std::string(delay), "FAKE_STATUS=" + std::string(status),
                           "FAKE_ERROR=" + std::string(error)};
    return ReadAloud(std::move(options));
  }

  // The sentences logged whole.
  std::vector<std::string> spoken() const {
    std::ifstream in(dir.path() / "spoken");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
      if (!in.eof()) lines.push_back(line);
    }
    return lines;
  }
  // Lets a held sentence end. Only for a speaker that is holding (or about
  // to): opening the gate waits until the speaker opens it too.
  void release() const {
    std::ofstream gate(dir.path() / "gate");
    gate << "go\n";
  }
  // The last speaker started; gone once it has ended and been reaped.
  pid_t last_pid() const {
    std::ifstream in(dir.path() / "pid");
    pid_t pid = 0;
    in >> pid;
    return pid;
  }
  static bool gone(pid_t pid) { return kill(pid, 0) == -1 && errno == ESRCH; }
  std::vector<std::string> args() const { return lines_of(dir.path() / "args"); }
  size_t done() const { return lines_of(dir.path() / "done").size(); }

  brivel::test::TempDir dir{"brivel-speech"};
  std::filesystem::path script;
};

TEST_F(FakeSpeaker, SpeaksEverySentenceToTheEnd) {
  ReadAloud reading = engine("0");
  reading.start(list_of({"First sentence.", "Zweite \u00FCber.", "Third."}));
  ASSERT_TRUE(eventually([&] { return reading.state() == PlayState::Stopped; }));
  EXPECT_EQ(spoken(), (std::vector<std::string>{"First sentence.", "Zweite \u00FCber.", "Third."}));
  EXPECT_EQ(args(), std::vector<std::string>(3, "-b 1 -s 175 --stdin"));
  EXPECT_EQ(reading.progress(), (std::pair<uint64_t, uint64_t>{3, 3}));
  EXPECT_TRUE(eventually([&] { return !reading.worker_running(); }));
  EXPECT_FALSE(reading.error());
  // After the end, "previous" plays the last sentence again.
  reading.skip(-1);
  ASSERT_TRUE(eventually([&] { return spoken().size() == 4 && reading.state() == PlayState::Stopped; }));
  EXPECT_EQ(spoken()[3], "Third.");
  // Played again, the reading starts from the first sentence.
  reading.play_pause();
  ASSERT_TRUE(eventually([&] { return spoken().size() == 7 && reading.state() == PlayState::Stopped; }));
  EXPECT_EQ(spoken()[4], "First sentence.");
}

TEST_F(FakeSpeaker, RequestsCutTheSentenceOff) {
  // Every sentence is held until released: no request below can come
  // after the sentence it should cut off has ended.
  ReadAloud reading = engine("hold");
  reading.start(list_of({"One.", "Two.", "Three."}));
  ASSERT_TRUE(eventually([&] { return spoken().size() == 1; }));
  // A skip cuts "One." off and speaks "Two." at once.
  reading.skip(1);
  ASSERT_TRUE(eventually([&] { return spoken().size() == 2; }));
  EXPECT_EQ(spoken()[1], "Two.");
  // A pause cuts it off (its program ends and is reaped) and starts nothing
  // else; resuming speaks it again from its start.
  const pid_t two = last_pid();
  ASSERT_GT(two, 0);
  reading.play_pause();
  ASSERT_TRUE(eventually([&] { return gone(two); }));
  EXPECT_EQ(reading.state(), PlayState::Paused);
  EXPECT_EQ(spoken().size(), 2u);
  reading.play_pause();
  ASSERT_TRUE(eventually([&] { return spoken().size() == 3; }));
  EXPECT_EQ(spoken()[2], "Two.");
  // A new rate while playing restarts the sentence at it.
  reading.set_rate(3.0f);
  ASSERT_TRUE(eventually([&] { return spoken().size() == 4; }));
  EXPECT_EQ(spoken()[3], "Two.");
  EXPECT_EQ(args()[3], "-b 1 -s 450 --stdin");
  EXPECT_EQ(done(), 0u);
  EXPECT_EQ(reading.progress().first, 1u);
  // Let to end, the sentence moves the reading on to the next one.
  release();
  ASSERT_TRUE(eventually([&] { return spoken().size() == 5; }));
  EXPECT_EQ(spoken()[4], "Three.");
  EXPECT_EQ(done(), 1u);
  EXPECT_EQ(reading.progress().first, 2u);
  reading.stop();
  EXPECT_TRUE(eventually([&] { return !reading.worker_running(); }));
  EXPECT_EQ(done(), 1u);
  EXPECT_EQ(reading.progress().first, 2u);
}

TEST_F(FakeSpeaker, FailuresEndTheReading) {
  struct Case {
    std::string_view status;
    std::string_view error;
  };
  const std::vector<Case> cases = {
      {"3", "Read Aloud couldn't speak: exit status 3"},
      {"signal", "Read Aloud couldn't speak: signal 15"},
  };
  for (const Case& c : cases) {
    ReadAloud reading = engine("0", c.status);
    reading.start(list_of({"One.", "Two."}));
    ASSERT_TRUE(eventually([&] { return reading.state() == PlayState::Stopped; })) << c.status;
    EXPECT_EQ(reading.error(), std::string(c.error));
    EXPECT_EQ(reading.progress().first, 0u);
    EXPECT_TRUE(eventually([&] { return !reading.worker_running(); }));
  }
}

TEST_F(FakeSpeaker, ErrorOutputMeansNothingWasSpoken) {
  // espeak-ng without a sound device prints its audio library's complaints
  // and exits with 0: the reading stops at the first sentence with the
  // first visible line as its error. Blank error output is no failure.
  const std::string long_line(300, 'e');
  // A program that complains and ends within half the time its sentence
  // takes to say has said nothing: a sentence of 120 words (41 seconds at
  // 175 words a minute) leaves the stand-in, which ends at once, twenty
  // seconds to start and end however loaded the machine.
  std::string long_sentence = "Word";
  for (int k = 1; k < 120; ++k) long_sentence += " word";
  long_sentence += ".";
  struct Case {
    std::string output;
    std::optional<std::string> error;
  };
  const std::vector<Case> cases = {
      {"ALSA lib confmisc.c:855:(parse_card) cannot find card '0'\\nerror: No such file or directory\\n",
       "Read Aloud couldn't speak: the speech program reported \"ALSA lib confmisc.c:855:(parse_card) cannot find "
       "card '0'\""},
      {"\\n   \\n\\tno\\ttabs\\r\\n", "Read Aloud couldn't speak: the speech program reported \"no tabs\""},
      {long_line, "Read Aloud couldn't speak: the speech program reported \"" + std::string(200, 'e') + "\u2026\""},
      {"\\n  \\n", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.output);
    std::filesystem::remove(dir.path() / "spoken");
    ReadAloud reading = engine("0", "0", c.output);
    reading.start(list_of({long_sentence, "Two."}));
    ASSERT_TRUE(eventually([&] { return reading.state() == PlayState::Stopped; }));
    EXPECT_TRUE(eventually([&] { return !reading.worker_running(); }));
    EXPECT_EQ(reading.error(), c.error);
    EXPECT_EQ(reading.progress().first, c.error ? 0u : 2u);
    const json::Value status = reading.status();
    EXPECT_EQ(status.get("error")->to_compact(), c.error ? json::Value(*c.error).to_compact() : "null");
    EXPECT_EQ(spoken().size(), c.error ? 1u : 2u);
  }
}

TEST_F(FakeSpeaker, WarningsFromAProgramThatTookItsTimeAreNoFailure) {
  // One word at 175 words a minute lasts about a third of a second: a
  // program that complains and then takes that long has spoken.
  ReadAloud reading = engine("0.4", "0", "ALSA lib pcm.c:2664:(snd_pcm_open_noupdate) Unknown PCM cards.pcm.rear\\n");
  reading.start(list_of({"One.", "Two."}));
  ASSERT_TRUE(eventually([&] { return reading.state() == PlayState::Stopped; }));
  EXPECT_TRUE(eventually([&] { return !reading.worker_running(); }));
  EXPECT_FALSE(reading.error());
  EXPECT_EQ(reading.progress().first, 2u);
  EXPECT_EQ(spoken().size(), 2u);
}

TEST_F(FakeSpeaker, ProgramThatDoesNotStart) {
  Options options;
  options.candidates = {Candidate{(dir.path() / "missing").string(), {}},
                        Candidate{(dir.path() / "not-here").string(), {}}};
  ReadAloud reading(std::move(options));
  reading.start(list_of({"One.", "Two."}));
  ASSERT_TRUE(eventually([&] { return reading.state() == PlayState::Stopped; }));
  EXPECT_EQ(reading.error(), "Read Aloud couldn't start the speech program: No such file or directory");
  EXPECT_EQ(reading.progress().first, 0u);
  const json::Value status = reading.status();
  EXPECT_EQ(status.get("state")->to_compact(), R"("stopped")");
  EXPECT_EQ(status.get("error")->to_compact(),
            R"("Read Aloud couldn't start the speech program: No such file or directory")");

  // The second candidate is used when the first does not start; a new
  // start clears the error.
  std::filesystem::copy_file(script, dir.path() / "not-here");
  ReadAloud second = [&] {
    Options o;
    o.candidates = {Candidate{(dir.path() / "missing").string(), {}},
                    Candidate{(dir.path() / "not-here").string(), {"{wpm}"}}};
    o.environment = {"PATH=/usr/bin:/bin", "FAKE_DIR=" + dir.path().string(), "FAKE_DELAY=hold", "FAKE_STATUS=0"};
    return ReadAloud(std::move(o));
  }();
  second.start(list_of({"Spoken."}));
  ASSERT_TRUE(eventually([&] { return spoken().size() == 1; }));
  EXPECT_EQ(args(), std::vector<std::string>{"175"});
  EXPECT_FALSE(second.error());
  second.stop();
}

TEST_F(FakeSpeaker, DroppingTheEngineKillsTheProgram) {
  pid_t pid = 0;
  {
    ReadAloud reading = engine("hold");
    reading.start(list_of({"A long sentence."}));
    ASSERT_TRUE(eventually([&] { return spoken().size() == 1; }));
    std::ifstream in(dir.path() / "pid");
    in >> pid;
    ASSERT_GT(pid, 0);
    EXPECT_EQ(kill(pid, 0), 0);
  }
  // Killed and reaped before the engine went: the number names no process.
  EXPECT_EQ(kill(pid, 0), -1);
  EXPECT_EQ(errno, ESRCH);
  EXPECT_EQ(done(), 0u);
}

// espeak-ng, given the sentence on standard input, writes it as speech.
TEST(ReadAloudPeer, EspeakSpeaksTheSentence) {
  if (access("/usr/bin/espeak-ng", X_OK) != 0) GTEST_SKIP() << "espeak-ng is not installed";
  brivel::test::TempDir dir{"brivel-espeak"};
  const std::string wav = (dir.path() / "out.wav").string();
  Options options;
  Candidate espeak = default_candidates().front();
  espeak.args.push_back("-w");
  espeak.args.push_back(wav);
  options.candidates = {espeak};
  options.environment = {"PATH=/usr/bin:/bin"};
  ReadAloud reading(std::move(options));
  reading.start(list_of({"Hello from the engine."}));
  ASSERT_TRUE(eventually([&] { return reading.state() == PlayState::Stopped; }));
  EXPECT_FALSE(reading.error());
  EXPECT_EQ(reading.progress().first, 1u);
  // The frames as python's wave module counts them, when python is there.
  if (access("/usr/bin/python3", X_OK) != 0) GTEST_SKIP() << "python3 is not installed to read the WAV file";
  const std::string command =
      "/usr/bin/python3 -c 'import sys, wave; print(wave.open(sys.argv[1]).getnframes())' " + wav;
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  char buffer[64] = {};
  const size_t got = fread(buffer, 1, sizeof buffer - 1, pipe);
  pclose(pipe);
  const long frames = std::strtol(std::string(buffer, got).c_str(), nullptr, 10);
  // About a second and a half of speech at 22,050 frames a second.
  EXPECT_GT(frames, 10000);
}

}  // namespace
}  // namespace brivel::engine::speech
