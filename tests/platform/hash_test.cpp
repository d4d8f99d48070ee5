// hashBytes: the value of plain XXH3 on every length and alignment, and no dirty upper
// vector state left behind for the SSE code that follows.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include <xxhash.h>

#include "platform/hash.h"

#if defined(__x86_64__)
#include <cpuid.h>
#endif

namespace {

TEST(HashBytes, EqualsPlainXxh3OnEveryLengthAndAlignment)
{
    // Lengths around XXH3's internal thresholds (16, 128, 240 bytes, its 1 KiB stripes block)
    // and a whole page's size, at an aligned and an odd start.
    std::vector<unsigned char> bytes(112000 + 8);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<unsigned char>(i * 131 + (i >> 7));
    }
    for (std::size_t size : {0u, 1u, 3u, 16u, 17u, 128u, 129u, 240u, 241u, 1024u, 1025u, 10904u, 112000u}) {
        for (std::size_t start : {0u, 1u}) {
            EXPECT_EQ(hashBytes(bytes.data() + start, size), XXH3_64bits(bytes.data() + start, size))
                << size << " bytes from offset " << start;
        }
    }
}

#if defined(__x86_64__)
// Which parts of the extended register state are in use (XGETBV with ECX = 1); bit 2 is the
// upper halves of ymm0-15, bit 6 the upper halves of zmm0-15.
uint64_t extendedStateInUse()
{
    uint32_t low = 0;
    uint32_t high = 0;
    asm volatile("xgetbv" : "=a"(low), "=d"(high) : "c"(1));
    return (static_cast<uint64_t>(high) << 32) | low;
}

constexpr uint64_t upperVectorState = (1u << 2) | (1u << 6);

TEST(HashBytes, LeavesNoUpperVectorStateInUse)
{
    unsigned int eax = 0, ebx = 0, ecx = 0, edx = 0;
    const bool readable = __get_cpuid_count(0xd, 1, &eax, &ebx, &ecx, &edx) && (eax & (1u << 2)) != 0;
    if (!readable || !__builtin_cpu_supports("avx")) {
        GTEST_SKIP() << "this processor cannot report its vector state in use";
    }
    // The report must show a clean state right after vzeroupper, or it tells nothing here.
    asm volatile("vzeroupper");
    if ((extendedStateInUse() & upperVectorState) != 0) {
        GTEST_SKIP() << "this processor reports upper vector state even when it is clean";
    }
    std::vector<unsigned char> page(112000, 0x5a);
    // Long enough for the widest code path the library has.
    const uint64_t hash = hashBytes(page.data(), page.size());
    const uint64_t inUse = extendedStateInUse();
    EXPECT_EQ(inUse & upperVectorState, 0u) << "state in use: " << std::hex << inUse;
    EXPECT_EQ(hash, XXH3_64bits(page.data(), page.size()));
}
#endif

} // namespace
