// Walking: the cycle's phases, the stride and the limits counted in walk cycles.

#include <gtest/gtest.h>

#include <algorithm>

#include "robot/motion.h"
#include "tests/support/motion_fixture.h"

namespace {

// Drives walkStep one call at a time on a test figure and checks what each call does to the pose,
// to the robot's retreatCount and to the shared robotGap. A walk starts with step at 1, and
// walkStep advances step itself until it returns to 0, which marks the end or a refusal. Both
// counters change at the first call, while the geometry is spread over the later phases, whose
// lengths depend on q. The fixture clears robotGap around each test, so a test that needs room for
// a forward walk must set it first.
constexpr double angleTol = 1e-9;

// Walk cycles between the robots, as a match keeps it.
int16_t robotGap = 0;

class Walk : public testing::Test {
protected:
    void SetUp() override { robotGap = 0; }
    void TearDown() override { robotGap = 0; }
};

// Plays one whole walk and returns the number of calls it took.
int walkCycle(Robot& r, int16_t direction, int16_t q) {
    // Starting at 1 asks for a new walk. A refused one sets step to 0 at once, so the result is
    // then 1 rather than 0.
    int16_t step = 1;
    int calls = 0;
    // The bound of 1000 turns a walk that never ends into a wrong count instead of a hanging test.
    while (step != 0 && calls < 1000) {
        walkStep(r, robotGap, direction, q, step);
        ++calls;
    }
    return calls;
}

}  // namespace

TEST_F(Walk, CycleLengthsAndCountsChangingAtTheFirstCall) {
    for (int16_t q : {1, 2, 3, 4}) {
        for (int16_t direction : {1, -1}) {
            SCOPED_TRACE(testing::Message() << "q " << q << " direction " << direction);
            Robot r = blockFigure();
            robotGap = 1;
            int16_t step = 1;
            walkStep(r, robotGap, direction, q, step);
            // The gap starts at 1 and changes by minus the direction: 1 - 1 = 0 forward, 1 + 1 = 2
            // backward. The figure's retreatCount also starts at 1 and changes the same way.
            const int16_t gapAfterFirst = direction == 1 ? 0 : 2;
            const int16_t retreatAfterFirst = direction == 1 ? 0 : 2;
            EXPECT_EQ(robotGap, gapAfterFirst);
            EXPECT_EQ(r.retreatCount, retreatAfterFirst);
            // The forward walk goes on although the gap it has just used up is now 0.
            int calls = 1;
            while (step != 0 && calls < 1000) {
                walkStep(r, robotGap, direction, q, step);
                ++calls;
                EXPECT_EQ(robotGap, gapAfterFirst);
                EXPECT_EQ(r.retreatCount, retreatAfterFirst);
            }
            // Forward has five phases of q calls. Backward has three phases of q calls and two
            // that take a single call whatever q is, so q = 3 gives 15 and 11, and q = 1 gives 5
            // both ways.
            EXPECT_EQ(calls, direction == 1 ? 5 * q : 3 * q + 2);
        }
    }
}

TEST_F(Walk, RefusedWalksMoveNothingAndCountNothing) {
    struct Case {
        int16_t direction;
        int16_t gap;
        int16_t retreat;
        bool refused;
    };
    // Forward is refused when the gap is 0, whatever the retreat count. Backward ignores the gap
    // and is refused at a retreat count of 11, so 10 is the last accepted value; a negative count
    // is accepted too.
    const Case cases[] = {
        {1, 0, 1, true},   {1, 1, 1, false},  {1, 0, 11, true}, {-1, 0, 11, true},
        {-1, 0, 10, false}, {-1, 3, 1, false}, {-1, 0, -2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "direction " << c.direction << " gap " << c.gap << " retreat " << c.retreat);
        Robot r = blockFigure();
        r.retreatCount = c.retreat;
        robotGap = c.gap;
        EXPECT_EQ(walkRefused(r, robotGap, c.direction), c.refused);
        // Copied after walkRefused has answered, so the comparison below covers walkStep alone.
        const Robot before = r;
        int16_t step = 1;
        walkStep(r, robotGap, c.direction, 3, step);
        if (c.refused) {
            EXPECT_EQ(step, 0);
            EXPECT_EQ(robotGap, c.gap);
            EXPECT_EQ(r.retreatCount, c.retreat);
            EXPECT_TRUE(identicalGeometry(before, r));
        } else {
            // With q = 3 one call cannot finish the cycle, so an accepted walk leaves step at 2,
            // ready for the second call.
            EXPECT_EQ(step, 2);
            EXPECT_EQ(robotGap, c.gap - c.direction);
            EXPECT_EQ(r.retreatCount, c.retreat - c.direction);
        }
    }
}

TEST_F(Walk, TenBackwardWalksAcceptedTheEleventhRefused) {
    Robot r = blockFigure();
    const double startZ = r.joints[1].axisFrom.z;
    // retreatCount runs from 1 to 11 in ten walks, and the gap from 0 to 10. With q = 1 a backward
    // cycle takes 3 + 2 = 5 calls.
    for (int walk = 1; walk <= 10; ++walk) {
        EXPECT_EQ(walkCycle(r, -1, 1), 5) << "walk " << walk;
    }
    EXPECT_EQ(r.retreatCount, 11);
    EXPECT_EQ(robotGap, 10);
    // Each cycle moved the robot back by one heading length (20 along -z).
    EXPECT_NEAR(r.joints[1].axisFrom.z, startZ - 200, 1e-9);
    const Robot before = r;
    // The single call is the refusal itself: the count is already 11, so step drops to 0 without a
    // move.
    EXPECT_EQ(walkCycle(r, -1, 1), 1);
    EXPECT_EQ(r.retreatCount, 11);
    EXPECT_EQ(robotGap, 10);
    EXPECT_TRUE(identicalGeometry(before, r));
}

TEST_F(Walk, ForwardPastTheStartingLineAfterTheOpponentRetreats) {
    // Both robots share the one robotGap but keep their own retreatCount, so a retreat by the
    // first makes room for the second without touching the second's count.
    Robot first = blockFigure();
    Robot second = blockFigure();
    EXPECT_EQ(walkCycle(second, 1, 2), 1);  // in reach: refused
    EXPECT_EQ(walkCycle(first, -1, 2), 8);
    EXPECT_EQ(robotGap, 1);
    EXPECT_EQ(first.retreatCount, 2);
    EXPECT_EQ(walkCycle(second, 1, 2), 10);
    EXPECT_EQ(robotGap, 0);
    EXPECT_EQ(second.retreatCount, 0);
    EXPECT_EQ(first.retreatCount, 2);
    // Standing in front of its line, the robot has one more backward walk in hand.
    for (int walk = 1; walk <= 11; ++walk) {
        EXPECT_EQ(walkCycle(second, -1, 1), 5) << "walk " << walk;
    }
    EXPECT_EQ(second.retreatCount, 11);
    EXPECT_EQ(walkCycle(second, -1, 1), 1);
}

TEST_F(Walk, StrideMovesByAFractionOfTheHeadingInPhaseC) {
    struct Case {
        int16_t direction;
        int firstStrideCall;  // phase C's first call; it lasts q calls
    };
    // Phase C follows two phases of q calls forward, 2 + 2 = 4, so it begins at call 5. Backward
    // it follows one of q calls and one of a single call, 2 + 1 = 3, so it begins at call 4.
    const Case cases[] = {{1, 5}, {-1, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.direction);
        const int16_t q = 2;
        Robot r = blockFigure();
        robotGap = 1;
        const Robot start = r;
        // The block figure's heading is (0, 0, 20): each stride call moves 10 along it.
        const double perCall = 10.0 * c.direction;
        int16_t step = 1;
        int calls = 0;
        while (step != 0) {
            walkStep(r, robotGap, c.direction, q, step);
            ++calls;
            // Counts the stride calls made so far. Forward, call 4 gives 0, call 5 gives 1, call 6
            // gives 2, and later calls stay at 2. The cast is there because std::clamp needs all
            // three arguments of one type.
            const int strideCalls = std::clamp(calls - c.firstStrideCall + 1, 0, static_cast<int>(q));
            const double dz = strideCalls * perCall;
            // Two joints and a part corner are compared after every call, so joints and parts must
            // move together and stand still outside phase C.
            EXPECT_DOUBLE_EQ(r.joints[1].axisFrom.z, start.joints[1].axisFrom.z + dz) << "call " << calls;
            EXPECT_DOUBLE_EQ(r.joints[8].axisTo.z, start.joints[8].axisTo.z + dz) << "call " << calls;
            EXPECT_DOUBLE_EQ(r.parts[1].corners[1].z, start.parts[1].corners[1].z + dz) << "call " << calls;
            EXPECT_DOUBLE_EQ(r.joints[1].axisFrom.x, start.joints[1].axisFrom.x);
            EXPECT_DOUBLE_EQ(r.joints[1].axisFrom.y, start.joints[1].axisFrom.y);
        }
    }
}

TEST_F(Walk, LegAnglesThroughTheCycle) {
    struct Case {
        int16_t direction;
        int call;
        double firstThigh;
        double firstShin;
        double secondThigh;
        double secondShin;
    };
    // q = 2; forward phases end at calls 2, 4, 6, 8, 10, backward at 2, 3, 5, 7, 8.
    const Case cases[] = {
        {1, 1, 0, 0, 15, -5},   {1, 2, 0, 0, 30, -10},    {1, 3, 0, 0, 30, 10},     {1, 4, 0, 0, 30, 30},
        {1, 5, -20, -20, 15, 15}, {1, 6, -40, -40, 0, 0},  {1, 7, -20, -40, 0, 0},   {1, 8, 0, -40, 0, 0},
        {1, 9, 0, -20, 0, 0},   {1, 10, 0, 0, 0, 0},      {-1, 1, 0, 0, -15, -15},  {-1, 2, 0, 0, -30, -30},
        {-1, 3, 0, 0, -30, -30}, {-1, 4, 20, 20, -15, -15}, {-1, 5, 40, 40, 0, 0},   {-1, 6, 20, 20, 0, 0},
        {-1, 7, 0, 0, 0, 0},    {-1, 8, 0, 0, 0, 0},
    };
    // Each row replays the walk from a fresh figure up to its call, so a wrong angle in one row
    // does not carry into the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "direction " << c.direction << " call " << c.call);
        Robot r = blockFigure();
        robotGap = 1;
        int16_t step = 1;
        for (int call = 1; call <= c.call; ++call) {
            // A walk that ended early would make the remaining calls do nothing, and the angles
            // could still match, so this stops the test first.
            ASSERT_NE(step, 0);
            walkStep(r, robotGap, c.direction, 2, step);
        }
        EXPECT_NEAR(swingAngle(r, 8), c.firstThigh, angleTol);
        EXPECT_NEAR(swingAngle(r, 9), c.firstShin, angleTol);
        EXPECT_NEAR(swingAngle(r, 10), c.secondThigh, angleTol);
        EXPECT_NEAR(swingAngle(r, 11), c.secondShin, angleTol);
        // In the last rows all angles are 0, as before the walk, so only step shows that the cycle
        // is over. Backward, call 7 already has the legs straight and call 8 ends the walk.
        const bool last = c.call == (c.direction == 1 ? 10 : 8);
        EXPECT_EQ(step == 0, last);
    }
}

TEST_F(Walk, ShippedFigureCycleReturnsTheLegsRelativeToTheBody) {
    for (int16_t direction : {1, -1}) {
        SCOPED_TRACE(direction);
        Robot r = shippedFigure();
        robotGap = 1;
        Robot expected = r;
        // The axis of joint 8 gives the heading, and a whole cycle must equal moving the untouched
        // figure by that vector once, reversed for a backward walk.
        const Joint heading = r.joints[8];
        moveRobot(expected, (heading.axisTo.x - heading.axisFrom.x) * direction,
                  (heading.axisTo.y - heading.axisFrom.y) * direction,
                  (heading.axisTo.z - heading.axisFrom.z) * direction);
        EXPECT_EQ(walkCycle(r, direction, 3), direction == 1 ? 15 : 11);
        EXPECT_TRUE(sameGeometry(expected, r));
    }
}

TEST_F(Walk, StepZeroDoesNothing) {
    Robot r = shippedFigure();
    // A gap of 1 would allow a forward walk, so it is step 0 that keeps everything still here and
    // not a refusal.
    robotGap = 1;
    const Robot before = r;
    int16_t step = 0;
    walkStep(r, robotGap, 1, 3, step);
    EXPECT_EQ(step, 0);
    EXPECT_EQ(robotGap, 1);
    EXPECT_EQ(r.retreatCount, 1);
    EXPECT_TRUE(identicalGeometry(before, r));
}
