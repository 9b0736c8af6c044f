#include "engine/cmd/clock.h"
#include "engine/io/password.h"
#include "engine/session.h"
#include "test_registry.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <string>
#include <vector>

// Array deletes of this test binary pass through here, so that a test can
// look at a buffer's bytes at the moment it is given back.
namespace {
const void* g_watched = nullptr;
size_t g_watched_size = 0;
std::vector<char> g_bytes_at_release;

void note_release(void* p) {
  if (p && p == g_watched) {
    const char* bytes = static_cast<const char*>(p);
    g_bytes_at_release.assign(bytes, bytes + g_watched_size);
    g_watched = nullptr;
  }
}
}  // namespace

void* operator new[](std::size_t size) {
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete[](void* p) noexcept {
  note_release(p);
  std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  note_release(p);
  std::free(p);
}

namespace brivel::engine {
namespace {

// Starts watching a password's buffer; returns its bytes when released.
void watch(const io::Password& password) {
  g_watched = password.buffer();
  g_watched_size = password.buffer_size();
  g_bytes_at_release.clear();
}

bool all_zero(const std::vector<char>& bytes) {
  for (char c : bytes) {
    if (c != 0) return false;
  }
  return true;
}

TEST(Password, ReleasedBuffersHoldNoTrace) {
  const std::string secret = "correct horse battery staple";
  {
    io::Password password(secret);
    EXPECT_EQ(password.text(), secret);
    watch(password);
  }
  ASSERT_EQ(g_bytes_at_release.size(), secret.size());
  EXPECT_TRUE(all_zero(g_bytes_at_release));

  // Assigning over a password releases the old buffer the same way.
  io::Password kept("first secret");
  watch(kept);
  kept = io::Password("second");
  EXPECT_EQ(kept.text(), "second");
  ASSERT_EQ(g_bytes_at_release.size(), 12u);
  EXPECT_TRUE(all_zero(g_bytes_at_release));

  // A copy is independent; wiping one leaves the other.
  io::Password copy = kept;
  kept.wipe();
  EXPECT_TRUE(kept.empty());
  EXPECT_EQ(copy.text(), "second");
  const char* buffer = kept.buffer();
  for (size_t k = 0; k < kept.buffer_size(); ++k) EXPECT_EQ(buffer[k], 0);

  // A moved-from password holds nothing.
  io::Password moved = std::move(copy);
  EXPECT_EQ(moved.text(), "second");
  EXPECT_EQ(copy.buffer(), nullptr);  // NOLINT: checking the moved-from state
}

TEST(Password, ANewDocumentWipesTheSessionsPassword) {
  Session s = test::session({"x"});
  s.password = io::Password("open sesame");
  watch(*s.password);
  s.set_document(doc::Document());
  EXPECT_FALSE(s.password.has_value());
  ASSERT_EQ(g_bytes_at_release.size(), 11u);
  EXPECT_TRUE(all_zero(g_bytes_at_release));
}

TEST(Clock, IsoTimes) {
  struct Case {
    int64_t seconds;
    const char* text;
  };
  const Case cases[] = {
      {0, "1970-01-01T00:00:00Z"},
      {-5, "1970-01-01T00:00:00Z"},
      {1709629622, "2024-03-05T09:07:02Z"},
      {951782400, "2000-02-29T00:00:00Z"},
      {4107542399, "2100-02-28T23:59:59Z"},
      {4107542400, "2100-03-01T00:00:00Z"},
      {253402300799, "9999-12-31T23:59:59Z"},
      {253402300800, "10000-01-01T00:00:00Z"},
  };
  for (const Case& c : cases) EXPECT_EQ(cmd::iso_time(c.seconds), c.text) << c.seconds;
  const std::string now = cmd::now_iso();
  EXPECT_EQ(now.size(), 20u);
  EXPECT_GT(cmd::now_unix(), 1700000000);
}

}  // namespace
}  // namespace brivel::engine
