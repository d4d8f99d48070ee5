// Start pose, guard changes and punches.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "robot/motion.h"
#include "tests/support/motion_fixture.h"

namespace {

// Angles are compared in degrees with this tolerance, which leaves room for rounding and nothing
// more.
constexpr double angleTol = 1e-9;

double distance(const Point3& a, const Point3& b) {
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

// Distances from both points of a joint to every corner of a part: fixed while they move together.
std::vector<double> jointToPart(const Robot& r, int joint, int part) {
    std::vector<double> d;
    for (int c = 1; c <= 8; ++c) {
        d.push_back(distance(r.joints[joint].axisFrom, r.parts[part].corners[c]));
        d.push_back(distance(r.joints[joint].axisTo, r.parts[part].corners[c]));
    }
    return d;
}

// Each shoulder stays on its upper arm and each elbow on both parts of its arm, whatever
// the arms do (the forearm turns about the elbow, which keeps its distances to it).
void expectJointsRideWithArms(const Robot& before, const Robot& after) {
    // Each pair is a joint and a part. The arm with upper part 4 and forearm 5 has shoulder joint
    // 3 and elbow joint 5; the arm with parts 6 and 7 has joints 4 and 6. The elbows appear twice
    // because they must stay with both parts.
    const int pairs[][2] = {{3, 4}, {5, 4}, {5, 5}, {4, 6}, {6, 6}, {6, 7}};
    for (const auto& pr : pairs) {
        const std::vector<double> a = jointToPart(before, pr[0], pr[1]);
        const std::vector<double> b = jointToPart(after, pr[0], pr[1]);
        // Both lists are filled in the same order, so equal places belong to the same joint point
        // and corner.
        for (size_t i = 0; i < a.size(); ++i) {
            EXPECT_NEAR(a[i], b[i], 1e-9) << "joint " << pr[0] << " part " << pr[1];
        }
    }
}

// Swing of the forearm relative to its upper arm (block figure, all in the y-z plane).
double elbowBend(const Robot& r, int upperArm) {
    // The forearm's number is its upper arm's plus one. Taking the upper arm's swing away leaves
    // the elbow's own turn: when the shoulder alone moves, both swings change alike and the result
    // stays the same.
    return swingAngle(r, upperArm + 1) - swingAngle(r, upperArm);
}

// Checks the parts and joints outside the two arms, which are parts 4 to 7 and joints 3 to 6.
// Together with expectJointsRideWithArms it shows that a move turned the arms and nothing else.
void expectUntouchedBesideArms(const Robot& before, const Robot& after) {
    for (int p : {1, 2, 3, 8, 9, 10, 11}) {
        EXPECT_TRUE(identicalPart(before, after, p)) << "part " << p;
    }
    for (int j : {1, 2, 7, 8}) {
        EXPECT_TRUE(identicalJoint(before, after, j)) << "joint " << j;
    }
}

}  // namespace

TEST(StartPose, BendsRaisesAndTurnsBothArmsInward) {
    const Robot rest = blockFigure();
    Robot r = rest;
    // Both guards start from 0, so the 2 expected below has to be set by setStartPose.
    r.guard = 0;
    r.savedGuard = 0;
    setStartPose(r);

    EXPECT_EQ(r.guard, 2);
    EXPECT_EQ(r.savedGuard, 2);
    // The y axis points down, which is why the shoulder height further on is a negative number.
    const Point3 down{0, 1, 0};
    const double sin25 = std::sin(25 * degreesToRadians);
    const double cos25 = std::cos(25 * degreesToRadians);
    for (int upper : {4, 6}) {
        SCOPED_TRACE(upper);
        const Point3 u = partDirection(r, upper);
        const Point3 f = partDirection(r, upper + 1);
        // 55 degrees up at the shoulder, forearm bent 90 degrees at the elbow.
        EXPECT_NEAR(angleBetween(u, down), 55.0, angleTol);
        EXPECT_NEAR(angleBetween(u, f), 90.0, angleTol);
        // Turned inward by 25 degrees: the first arm towards +x, the second towards -x.
        const double inward = upper == 4 ? 25.0 : -25.0;
        // atan2 of x and z gives the heading about the vertical axis: 0 is straight towards +z and
        // positive angles lean towards +x. Upper arm and forearm must share it, since the inward
        // turn takes the arm as a whole.
        EXPECT_NEAR(std::atan2(u.x, u.z) / degreesToRadians, inward, angleTol);
        EXPECT_NEAR(std::atan2(f.x, f.z) / degreesToRadians, inward, angleTol);
    }
    // The shoulders turn only about the torso's back edges (x -20 and 20, z -10).
    EXPECT_NEAR(r.joints[3].axisTo.x, -20 + 10 * sin25, 1e-9);
    EXPECT_NEAR(r.joints[3].axisTo.y, -75, 1e-9);
    // The point lies 10 from the torso edge it turns about. Straight ahead it would be at x -20
    // and z 0; after 25 degrees it is at about x -15.77 and z -0.94. The height stays, as the turn
    // is about an upright axis.
    EXPECT_NEAR(r.joints[3].axisTo.z, -10 + 10 * cos25, 1e-9);
    EXPECT_NEAR(r.joints[4].axisFrom.x, 20 - 10 * sin25, 1e-9);
    EXPECT_NEAR(r.joints[4].axisFrom.y, -75, 1e-9);
    EXPECT_NEAR(r.joints[4].axisFrom.z, -10 + 10 * cos25, 1e-9);
    expectUntouchedBesideArms(rest, r);
}

TEST(StartPose, ElbowsAndShouldersStayOnTheirArms) {
    const Robot rest = blockFigure();
    Robot r = rest;
    setStartPose(r);
    // The start pose raises, bends and turns the arms, and a joint left behind in one of these
    // moves would change its distances.
    expectJointsRideWithArms(rest, r);
}

// The first call brings the figure into the guard, and the second must then leave it alone.
// Comparing after the first call keeps the change of guard itself out of the test.
TEST(SetGuard, SameGuardChangesNothingAtAll) {
    for (int16_t g : {1, 2, 3}) {
        SCOPED_TRACE(g);
        Robot r = shippedFigure();
        setGuard(r, g);
        const Robot before = r;
        setGuard(r, g);
        EXPECT_EQ(r.guard, g);
        EXPECT_TRUE(identicalGeometry(before, r));
    }
}

TEST(SetGuard, TurnsShouldersAndElbowsByTheGuardTable) {
    struct Case {
        int16_t from;
        int16_t to;
        double shoulders;
        double elbows;
    };
    // The turns in degrees add up along the way: 1 to 2 and 2 to 3 give -30 - 30 = -60 at the
    // shoulders and 0 - 50 = -50 at the elbows, as in 1 to 3. The way back has the signs reversed.
    const Case cases[] = {
        {1, 2, -30, 0}, {1, 3, -60, -50}, {2, 1, 30, 0}, {2, 3, -30, -50}, {3, 1, 60, 50}, {3, 2, 30, 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to);
        Robot r = blockFigure();
        setGuard(r, c.from);
        ASSERT_EQ(r.guard, c.from);
        const Robot before = r;
        setGuard(r, c.to);
        EXPECT_EQ(r.guard, c.to);
        for (int upper : {4, 6}) {
            // Differences are compared, so the angles the figure holds in its first guard do not
            // matter.
            EXPECT_NEAR(swingAngle(r, upper) - swingAngle(before, upper), c.shoulders, angleTol) << upper;
            EXPECT_NEAR(elbowBend(r, upper) - elbowBend(before, upper), c.elbows, angleTol) << upper;
        }
        expectJointsRideWithArms(before, r);
        expectUntouchedBesideArms(before, r);
    }
}

TEST(SetGuard, GuardRoundTripsReturnTheArms) {
    // The figure starts in guard 2. On the tour 3, 1, 3 the shoulders turn by -30 + 60 - 60 = -30
    // and the elbows by -50 + 50 - 50 = -50, the same as going to 3 directly.
    const std::vector<std::vector<int16_t>> tours = {{3, 1, 3}, {1, 3, 2}, {1, 2}, {3, 2}, {3, 1, 2}};
    for (const auto& tour : tours) {
        const Robot start = shippedFigure();
        Robot r = start;
        for (int16_t g : tour) {
            setGuard(r, g);
        }
        EXPECT_EQ(r.guard, tour.back());
        // A tour that ends in guard 2 is back where it began, so it can be compared with the
        // starting figure as well.
        if (tour.back() == 2) {
            EXPECT_TRUE(sameGeometry(start, r));
        }
        // Whichever tour led here, the same guard gives the same pose.
        Robot direct = start;
        setGuard(direct, tour.back());
        EXPECT_TRUE(sameGeometry(direct, r));
    }
}

// With duration c, calls 1 to c push the arm out, calls c + 1 to 2c bring it back, one more
// restores the guard and the last sets the step to 0. Duration 3 therefore takes 8 calls, with the
// hit in call 3. An opponent in guard 1 blocks it.
TEST(Punch, TakesTwoDurationsPlusTwoCallsAndHitsOnlyAtFullReach) {
    for (int16_t c : {1, 2, 3, 7}) {
        for (int16_t arm : {4, 6}) {
            for (int16_t opponentGuard : {0, 1, 2, 3}) {
                SCOPED_TRACE(testing::Message() << "c " << c << " arm " << arm << " guard " << opponentGuard);
                Robot r = blockFigure();
                int16_t step = 1;
                int calls = 0;
                // punchStep moves the step on by itself through the reference; the limit of 100
                // ends the loop if it never comes back to 0.
                while (step != 0 && calls < 100) {
                    const bool hit = punchStep(r, opponentGuard, arm, c, step);
                    ++calls;
                    EXPECT_EQ(hit, calls == c && opponentGuard != 1) << "call " << calls;
                    // The last call is left out because it sets the step to 0 instead of counting
                    // on.
                    if (calls < 2 * c + 2) {
                        EXPECT_EQ(step, calls + 1);
                    }
                }
                EXPECT_EQ(calls, 2 * c + 2);
            }
        }
    }
}

TEST(Punch, DurationOneThrustsReturnsRestoresAndEnds) {
    for (int16_t arm : {4, 6}) {
        SCOPED_TRACE(arm);
        const int16_t other = arm == 4 ? 6 : 4;
        const Robot start = blockFigure();
        Robot r = start;
        int16_t step = 1;

        // With duration 1 a single call makes the whole thrust, 50 degrees at the shoulder and -90
        // at the elbow, and so is also the call that hits.
        EXPECT_TRUE(punchStep(r, 2, arm, 1, step));
        EXPECT_EQ(step, 2);
        EXPECT_NEAR(swingAngle(r, arm), 50.0, angleTol);
        EXPECT_NEAR(elbowBend(r, arm), -90.0, angleTol);
        EXPECT_TRUE(identicalPart(start, r, other));
        EXPECT_TRUE(identicalPart(start, r, other + 1));
        expectJointsRideWithArms(start, r);
        expectUntouchedBesideArms(start, r);

        EXPECT_FALSE(punchStep(r, 2, arm, 1, step));
        EXPECT_EQ(step, 3);
        EXPECT_TRUE(sameGeometry(start, r));

        // Taken after the arm is back. The robot was in guard 2 from the start, so the call that
        // restores the guard has nothing to turn, and the last call changes the step alone.
        Robot returned = r;
        EXPECT_FALSE(punchStep(r, 2, arm, 1, step));
        EXPECT_EQ(step, 4);
        EXPECT_EQ(r.guard, 2);
        EXPECT_TRUE(identicalGeometry(returned, r));

        EXPECT_FALSE(punchStep(r, 2, arm, 1, step));
        EXPECT_EQ(step, 0);
        EXPECT_TRUE(identicalGeometry(returned, r));
    }
}

TEST(Punch, StepZeroReturnsFalseAndChangesNothing) {
    Robot r = shippedFigure();
    setGuard(r, 3);
    // The saved guard differs from the current one, so a step of 0 that still restored the guard
    // would show.
    r.savedGuard = 1;
    const Robot before = r;
    int16_t step = 0;
    EXPECT_FALSE(punchStep(r, 0, 4, 3, step));
    EXPECT_EQ(step, 0);
    EXPECT_EQ(r.guard, 3);
    EXPECT_EQ(r.savedGuard, 1);
    EXPECT_TRUE(identicalGeometry(before, r));
}

TEST(Punch, FromTheLowGuardGoesThroughTheMiddleAndBack) {
    const int16_t c = 2;
    Robot r = blockFigure();
    setGuard(r, 3);
    const Robot low = r;
    Robot middle = low;
    setGuard(middle, 2);
    int16_t step = 1;

    punchStep(r, 0, 4, c, step);
    EXPECT_EQ(r.guard, 2);
    EXPECT_EQ(r.savedGuard, 3);
    // Middle guard first (shoulders +30, elbows +50), then the first half of the thrust.
    EXPECT_NEAR(swingAngle(r, 4) - swingAngle(low, 4), 30.0 + 25.0, angleTol);
    // Half of the thrust's -90 at the elbow is -45, which together with the 50 of the guard change
    // leaves 5 degrees.
    EXPECT_NEAR(elbowBend(r, 4) - elbowBend(low, 4), 50.0 - 45.0, angleTol);
    // The other arm takes part in the guard change but not in the thrust.
    EXPECT_NEAR(swingAngle(r, 6) - swingAngle(low, 6), 30.0, angleTol);
    EXPECT_NEAR(elbowBend(r, 6) - elbowBend(low, 6), 50.0, angleTol);

    // Calls 2 to 4 finish the thrust and take it back. The arms are then in the middle guard, not
    // yet in the low one they came from.
    for (int call = 2; call <= 2 * c; ++call) {
        punchStep(r, 0, 4, c, step);
    }
    EXPECT_EQ(r.guard, 2);
    EXPECT_TRUE(sameGeometry(middle, r));

    punchStep(r, 0, 4, c, step);  // call 2c + 1
    EXPECT_EQ(r.guard, 3);
    EXPECT_TRUE(sameGeometry(low, r));
    EXPECT_EQ(step, 2 * c + 2);
    punchStep(r, 0, 4, c, step);
    EXPECT_EQ(step, 0);
}

TEST(Punch, ShippedFigureArmsReturnToTheirGuard) {
    for (int16_t arm : {4, 6}) {
        for (int16_t guard : {1, 2, 3}) {
            SCOPED_TRACE(testing::Message() << "arm " << arm << " guard " << guard);
            Robot r = shippedFigure();
            setGuard(r, guard);
            const Robot start = r;
            int16_t step = 1;
            int calls = 0;
            while (step != 0 && calls < 100) {
                punchStep(r, 0, arm, 3, step);
                ++calls;
            }
            // Duration 3 gives 2 * 3 + 2 = 8 calls, whichever guard the punch starts from:
            // changing to the middle guard and back takes no extra call.
            EXPECT_EQ(calls, 8);
            EXPECT_EQ(r.guard, guard);
            EXPECT_TRUE(sameGeometry(start, r));
        }
    }
}
