#include "base/allocator.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace brivel {
namespace {

// The advice reaches only whole huge pages inside the buffer: whatever
// the buffer's size and alignment, its bytes and those of its neighbours
// stay as they were, and memory still filling behaves as memory.
TEST(Allocator, HugePageAdviceLeavesEveryByteAlone) {
  struct Case {
    size_t size;
    size_t offset;  // from the start of a larger block, to misalign the buffer
  };
  for (const Case c : {Case{0, 0}, Case{100, 1}, Case{(4u << 20) - 1, 3}, Case{(6u << 20) + 5, 4095},
                       Case{(8u << 20), 0}, Case{(9u << 20) + 17, 2049}}) {
    SCOPED_TRACE(c.size);
    const size_t total = c.size + c.offset + 64;
    std::vector<uint8_t> block(total);
    for (size_t i = 0; i < total; ++i) block[i] = static_cast<uint8_t>(i * 7 + 1);
    advise_huge_pages(block.data() + c.offset, c.size);
    for (size_t i = 0; i < total; ++i)
      if (block[i] != static_cast<uint8_t>(i * 7 + 1)) FAIL() << "byte " << i << " changed";
    // Pages not touched yet are filled after the advice like any others.
    std::vector<uint8_t> fresh;
    fresh.reserve(c.size + 1);
    advise_huge_pages(fresh.data(), fresh.capacity());
    fresh.assign(c.size, 0xAB);
    for (size_t i = 0; i < fresh.size(); i += 4093) ASSERT_EQ(fresh[i], 0xAB);
  }
  advise_huge_pages(nullptr, size_t{64} << 20);
}

// The allocator's settings belong to the process: each case runs in a
// child of its own, which answers through its exit status.
template <class F>
int in_child(F f) {
  const pid_t pid = fork();
  if (pid == 0) _exit(f());
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 100;
}

size_t mapped_bytes() {
  std::ifstream in("/proc/self/statm");
  size_t pages = 0;
  in >> pages;
  return pages * static_cast<size_t>(sysconf(_SC_PAGESIZE));
}

// Allocates `total` bytes in blocks of `block`, touching each, and frees
// them: 0 when every block was given.
int fill_and_free(size_t total, size_t block) {
  std::vector<void*> blocks;
  int failed = 0;
  for (size_t done = 0; done < total; done += block) {
    void* p = malloc(block);
    if (!p) {
      failed = 1;
      break;
    }
    static_cast<volatile char*>(p)[0] = 1;
    static_cast<volatile char*>(p)[block - 1] = 1;
    blocks.push_back(p);
  }
  for (void* p : blocks) free(p);
  return failed;
}

bool heap_marked_for_huge_pages() {
  std::ifstream in("/proc/self/smaps");
  bool in_heap = false;
  for (std::string line; std::getline(in, line);) {
    const bool header = !line.empty() && line.find(':') > line.find(' ');
    if (header && line.find('-') != std::string::npos && line.find('-') < line.find(' ')) {
      in_heap = line.find("[heap]") != std::string::npos;
    } else if (in_heap && line.starts_with("VmFlags:") && line.find(" hg") != std::string::npos) {
      return true;
    }
  }
  return false;
}

// Under a cap on memory the process must still get what the cap leaves:
// room reserved ahead would make the allocator ask the kernel for more
// than the cap allows at the first growth, and every allocation fail.
// Without a cap the heap's reserved room is marked for huge pages, and
// memory is given, freed and given again as before.
TEST(Allocator, TuningKeepsEveryAllocationWithinAndWithoutACap) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "a sanitizer's allocator replaces the one tuned here";
#else
  constexpr size_t MB = size_t{1} << 20;
  for (const size_t block : {size_t{64} << 10, MB, 8 * MB}) {
    SCOPED_TRACE(block);
    EXPECT_EQ(in_child([block] {
                rlimit cap{};
                cap.rlim_cur = cap.rlim_max = mapped_bytes() + 512 * MB;
                if (setrlimit(RLIMIT_AS, &cap) != 0) return 2;
                tune_allocator();
                return fill_and_free(300 * MB, block) + fill_and_free(300 * MB, block);
              }),
              0);
    EXPECT_EQ(in_child([block] {
                tune_allocator();
                return fill_and_free(300 * MB, block) + fill_and_free(300 * MB, block);
              }),
              0);
  }
  std::ifstream thp("/sys/kernel/mm/transparent_hugepage/enabled");
  if (!thp) GTEST_SKIP() << "the kernel offers no transparent huge pages";
  EXPECT_EQ(in_child([] {
              tune_allocator();
              return heap_marked_for_huge_pages() ? 0 : 3;
            }),
            0);
#endif
}

}  // namespace
}  // namespace brivel
