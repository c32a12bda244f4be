#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/platform/Memory.h"

using namespace sky;

// Under a sanitizer, malloc is the sanitizer's own: freed blocks wait in its quarantine, and
// glibc's tuning does not apply.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define SKYBUS_SANITIZER_MALLOC 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define SKYBUS_SANITIZER_MALLOC 1
#endif
#endif
#ifdef SKYBUS_SANITIZER_MALLOC
#define SKIP_UNDER_SANITIZER_MALLOC() GTEST_SKIP() << "the sanitizer's malloc keeps freed blocks"
#else
#define SKIP_UNDER_SANITIZER_MALLOC() (void)0
#endif

namespace {

constexpr size_t kMiB = 1024 * 1024;

// Touched so the kernel counts every page.
std::unique_ptr<char[]> Touched(size_t bytes) {
    std::unique_ptr<char[]> p(new char[bytes]);
    std::memset(p.get(), 1, bytes);
    return p;
}

}  // namespace

TEST(Memory, ReleaseGivesFreedHeapPagesBack) {
    SKIP_UNDER_SANITIZER_MALLOC();
    // Small blocks live inside the heap; a block kept at the end stops the heap from simply
    // shrinking, so only trimming its free middle gives the pages back.
    std::vector<std::unique_ptr<char[]>> blocks;
    for (int i = 0; i < 2048; ++i) blocks.push_back(Touched(16 * 1024));
    auto guard = Touched(64);
    const size_t full = memory::Current().anonymous;
    blocks.clear();
    memory::ReleaseIdle();
    EXPECT_LT(memory::Current().anonymous + 24 * kMiB, full);
    EXPECT_EQ(guard[0], 1);
}

TEST(Memory, TunedAllocatorReturnsLargeBlocksOnFree) {
    SKIP_UNDER_SANITIZER_MALLOC();
    memory::TuneAllocator();
    // Untuned, freeing one big block raises glibc's mapping threshold past it, and the 1 MiB blocks
    // after it would stay resident in the heap behind the guard.
    std::free(Touched(8 * kMiB).release());
    const size_t base = memory::Current().anonymous;
    std::vector<std::unique_ptr<char[]>> blocks;
    for (int i = 0; i < 16; ++i) blocks.push_back(Touched(kMiB));
    auto guard = Touched(200 * 1024);  // too big for any hole left by earlier tests
    EXPECT_GT(memory::Current().anonymous, base + 12 * kMiB);
    blocks.clear();
    EXPECT_LT(memory::Current().anonymous, base + 4 * kMiB);
}

TEST(Memory, IdleReleaserWaitsForGrowthAfterTheFirstRelease) {
    memory::IdleReleaser idle(8 * kMiB);
    EXPECT_TRUE(idle.Poll()) << "the first poll releases what start-up left";
    EXPECT_FALSE(idle.Poll());
    auto small = Touched(2 * kMiB);
    EXPECT_FALSE(idle.Poll()) << "2 MiB is below the growth that is worth a release";
    auto big = Touched(12 * kMiB);
    EXPECT_TRUE(idle.Poll());
    EXPECT_FALSE(idle.Poll()) << "the memory still in use sets the new level";
    EXPECT_EQ(idle.releases(), 2);
}
