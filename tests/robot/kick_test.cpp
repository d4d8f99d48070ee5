// Kicks, the blocking rule and landed hits.

#include <gtest/gtest.h>

#include <cmath>

#include "robot/motion.h"
#include "tests/support/motion_fixture.h"

namespace {

// Slack in degrees for angles worked out from rotated corners, where rounding rules out an exact
// match.
constexpr double angleTol = 1e-9;

// Walk cycles between the robots, as a match keeps it.
int16_t robotGap = 0;

// Every kick test starts with the robots in reach and leaves them so.
class Kick : public testing::Test {
protected:
    // LandedHitCountsOnlyInReach leaves the gap at 5, and HealthIsNotLimitedBelow needs 0 without
    // setting it, so the shared value is reset around each test.
    void SetUp() override { robotGap = 0; }
    void TearDown() override { robotGap = 0; }
};

// Straight-line distance. A turn about a hinge keeps it, so the leg test uses it to show that a
// part swung without stretching.
double distance(const Point3& a, const Point3& b) {
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

}  // namespace

// The caller owns the step counter: it starts at 1, kickStep advances it on each call, and 0 means
// the kick is over. With b = 4 the hit is reported on call 12 alone and the kick ends on call 24.
TEST_F(Kick, TakesSixDurationsAndTestsForAHitAtThreeOnly) {
    for (int16_t kind : {1, 2}) {
        for (int16_t b : {1, 2, 4, 5}) {
            for (int16_t thigh : {8, 10}) {
                SCOPED_TRACE(testing::Message() << "kind " << kind << " b " << b << " thigh " << thigh);
                Robot r = blockFigure();
                int16_t step = 1;
                int calls = 0;
                // The longest kick here takes 30 calls, so the cap of 100 only ends a kick whose
                // step never returns to 0.
                while (step != 0 && calls < 100) {
                    const bool hit = kickStep(r, 0, thigh, kind, b, step);
                    ++calls;
                    EXPECT_EQ(hit, calls == 3 * b) << "call " << calls;
                    // The last call is left out because it sets step to 0 instead of calls + 1.
                    if (calls < 6 * b) {
                        EXPECT_EQ(step, calls + 1);
                    }
                }
                EXPECT_EQ(calls, 6 * b);
            }
        }
    }
}

// Kind 1 is stopped by guard 3 alone and kind 2 by guard 2 alone; guards 0 and 1 stop neither.
TEST_F(Kick, BlockedOnlyByTheGuardAtItsHeight) {
    struct Case {
        int16_t kind;
        int16_t guard;
        bool lands;
    };
    const Case cases[] = {
        {1, 0, true}, {1, 1, true}, {1, 2, true},  {1, 3, false},
        {2, 0, true}, {2, 1, true}, {2, 2, false}, {2, 3, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " guard " << c.guard);
        Robot r = blockFigure();
        int16_t step = 1;
        // Kept apart from the full-extension result so that a blocked kick reporting its hit on
        // some other call still fails.
        bool anyHit = false;
        bool hitAtFullExtension = false;
        for (int call = 1; call <= 24 && step != 0; ++call) {
            const bool hit = kickStep(r, c.guard, 8, c.kind, 4, step);
            anyHit = anyHit || hit;
            // Half of the 24 calls, 3 * 4, is the one call that may report a hit.
            if (call == 12) {
                hitAtFullExtension = hit;
            }
        }
        EXPECT_EQ(hitAtFullExtension, c.lands);
        EXPECT_EQ(anyHit, c.lands);
    }
}

TEST_F(Kick, LiftsExtendsAndReturnsTheLegByItsAngle) {
    for (int16_t kind : {1, 2}) {
        for (int16_t thigh : {8, 10}) {
            SCOPED_TRACE(testing::Message() << "kind " << kind << " thigh " << thigh);
            // Full swing in degrees for the kind.
            const double q = kind == 1 ? 90.0 : 120.0;
            // Two calls per phase give a halfway point to check: call 1 has the thigh at 45 or 60
            // degrees, call 2 at 90 or 120.
            const int16_t b = 2;
            const int shin = thigh + 1;
            const Robot start = blockFigure();
            Robot r = start;
            int16_t step = 1;
            for (int call = 1; call <= 6 * b; ++call) {
                kickStep(r, 0, thigh, kind, b, step);
                if (call == 1) {
                    EXPECT_NEAR(swingAngle(r, thigh), q / 2, angleTol);
                    EXPECT_NEAR(swingAngle(r, shin), 0.0, angleTol);
                }
                if (call == b) {
                    // The thigh is up by q while the shin still hangs straight down.
                    EXPECT_NEAR(swingAngle(r, thigh), q, angleTol);
                    EXPECT_NEAR(swingAngle(r, shin), 0.0, angleTol);
                }
                if (call == 3 * b) {
                    // Full extension: the straight leg points q from its rest direction.
                    EXPECT_NEAR(swingAngle(r, thigh), q, angleTol);
                    EXPECT_NEAR(swingAngle(r, shin), q, angleTol);
                }
                // On call 10 the shin hangs straight down again, two calls before the kick ends.
                if (call == 5 * b) {
                    EXPECT_NEAR(swingAngle(r, shin), 0.0, angleTol);
                }
                // Joint 2 swings with the thigh about the hips.
                for (int c = 1; c <= 8; ++c) {
                    EXPECT_NEAR(distance(r.joints[2].axisFrom, r.parts[thigh].corners[c]),
                                distance(start.joints[2].axisFrom, start.parts[thigh].corners[c]), 1e-9);
                }
                for (int p = 1; p <= partCount; ++p) {
                    if (p != thigh && p != shin) {
                        EXPECT_TRUE(identicalPart(start, r, p)) << "part " << p << " call " << call;
                    }
                }
                for (int j = 1; j <= jointCount; ++j) {
                    // Joint 2 is the only joint allowed to move during the kick.
                    if (j != 2) {
                        EXPECT_TRUE(identicalJoint(start, r, j)) << "joint " << j << " call " << call;
                    }
                }
            }
            EXPECT_EQ(step, 0);
            EXPECT_TRUE(sameGeometry(start, r));
        }
    }
}

TEST_F(Kick, ShippedFigureLegReturnsAndOnlyTheKickingLegMoves) {
    for (int16_t kind : {1, 2}) {
        for (int16_t thigh : {8, 10}) {
            SCOPED_TRACE(testing::Message() << "kind " << kind << " thigh " << thigh);
            const Robot start = shippedFigure();
            Robot r = start;
            int16_t step = 1;
            int calls = 0;
            while (step != 0 && calls < 100) {
                kickStep(r, 0, thigh, kind, 4, step);
                ++calls;
                // Loading makes joint 7 equal to joint 2, as the robot tests check. A kick moves
                // joint 2 but must leave joint 7 and the hip joint 1 as they were.
                EXPECT_TRUE(identicalJoint(start, r, 7)) << "call " << calls;
                EXPECT_TRUE(identicalJoint(start, r, 1)) << "call " << calls;
                const int otherThigh = thigh == 8 ? 10 : 8;
                EXPECT_TRUE(identicalPart(start, r, otherThigh)) << "call " << calls;
                EXPECT_TRUE(identicalPart(start, r, otherThigh + 1)) << "call " << calls;
            }
            EXPECT_EQ(calls, 24);
            EXPECT_TRUE(sameGeometry(start, r));
        }
    }
}

// Step 0 is the resting state. The other arguments would start a valid kick, so the step alone
// holds it back.
TEST_F(Kick, StepZeroReturnsFalseAndChangesNothing) {
    Robot r = shippedFigure();
    const Robot before = r;
    int16_t step = 0;
    EXPECT_FALSE(kickStep(r, 0, 8, 1, 4, step));
    EXPECT_EQ(step, 0);
    EXPECT_TRUE(identicalGeometry(before, r));
}

TEST_F(Kick, LandedHitCountsOnlyInReach) {
    struct Case {
        int16_t gap;
        int16_t health;
        int16_t hitFlash;
    };
    // A landed hit takes 10 from the starting health of 200 and sets the flash to 2. At a gap of 1
    // or more neither value changes.
    const Case cases[] = {{0, 190, 2}, {1, 200, 0}, {5, 200, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gap);
        Robot target = blockFigure();
        robotGap = c.gap;
        landHit(target, robotGap);
        EXPECT_EQ(target.health, c.health);
        EXPECT_EQ(target.hitFlash, c.hitFlash);
    }
}

TEST_F(Kick, HealthIsNotLimitedBelow) {
    Robot target = blockFigure();
    target.health = 10;
    landHit(target, robotGap);
    EXPECT_EQ(target.health, 0);
    // Starting from 1 shows that a hit sets the flash to 2 rather than adding to it, which would
    // give 3.
    target.hitFlash = 1;
    landHit(target, robotGap);
    EXPECT_EQ(target.health, -10);
    EXPECT_EQ(target.hitFlash, 2);
}
