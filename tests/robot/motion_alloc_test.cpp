// The motions run inside the frame loop, which must not touch the heap: count every
// allocation made while whole motions play out.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "robot/motion.h"
#include "tests/support/motion_fixture.h"

namespace {
std::atomic<long> allocations{0};
// Holds the probe allocation so that it cannot be optimised away.
int* volatile probe = nullptr;
}  // namespace

// Kept out of line so that no caller sees new paired with free.
__attribute__((noinline)) void* operator new(std::size_t size) {
    ++allocations;
    if (void* p = std::malloc(size == 0 ? 1 : size)) {
        return p;
    }
    throw std::bad_alloc();
}

__attribute__((noinline)) void operator delete(void* p) noexcept {
    std::free(p);
}

__attribute__((noinline)) void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

TEST(MotionAllocations, WholeMotionsAllocateNothing) {
    Robot r = shippedFigure();
    Robot opponent = shippedFigure();
    int16_t robotGap = 1;
    const long before = allocations.load();
    for (int16_t g : {1, 3, 2}) {
        setGuard(r, g);
    }
    int16_t step = 1;
    while (step != 0) {
        punchStep(r, opponent.guard, 4, 3, step);
    }
    step = 1;
    while (step != 0) {
        if (kickStep(r, opponent.guard, 10, 2, 4, step)) {
            landHit(opponent, robotGap);
        }
    }
    for (int16_t direction : {1, -1}) {
        step = 1;
        while (step != 0) {
            walkStep(r, robotGap, direction, 3, step);
        }
    }
    const long made = allocations.load() - before;
    // The count is live: the same counter sees an allocation made on purpose.
    probe = new int(7);
    EXPECT_EQ(allocations.load() - before, made + 1);
    delete probe;
    probe = nullptr;
    EXPECT_EQ(made, 0);
}
