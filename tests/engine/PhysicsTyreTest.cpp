/*
 * Pins the tyre friction maths with plain numbers, without a runtime or a scene. The curve is
 * checked first, since the solver reads its grip from it. The solver's answers are then put back
 * into the equation they must satisfy, so no expected slip is written down by hand. Where that
 * equation has two stable answers, the starting slip has to decide between them.
 */
#include <gtest/gtest.h>

#include "engine/physics/TyreSolver.h"
#include "engine/physics/WheelFrictionCurve.h"

#include <cmath>

namespace engine {
namespace {

TEST(WheelFrictionCurve, RisesToTheExtremumFallsToTheAsymptote) {
    const WheelFrictionCurve c{0.2f, 1.2f, 0.8f, 0.6f, 1.0f};
    EXPECT_EQ(c.evaluate(0), 0);
    EXPECT_FLOAT_EQ(c.evaluate(0.2f), 1.2f);
    EXPECT_FLOAT_EQ(c.evaluate(0.8f), 0.6f);
    EXPECT_FLOAT_EQ(c.evaluate(5), 0.6f);
    EXPECT_FLOAT_EQ(c.evaluate(-0.2f), 1.2f) << "symmetric";
    EXPECT_NEAR(c.evaluate(0.01f), 0.01f * 2 * 1.2f / 0.2f, 0.01f) << "slip stiffness 2·value/slip";
    // Slip 0.5 is midway between 0.2 and 0.8, so the grip is the mean of 1.2 and 0.6.
    EXPECT_FLOAT_EQ(c.evaluate(0.5f), 0.9f) << "half way down at the middle of the fall";
    EXPECT_EQ(c.evaluate(NAN), 0);
    float previous = 0;
    for (float s = 0.005f; s <= 0.2f; s += 0.005f) {
        EXPECT_GE(c.evaluate(s), previous) << s;
        previous = c.evaluate(s);
    }
    for (float s = 0.2f; s <= 0.8f; s += 0.01f) {
        EXPECT_LE(c.evaluate(s), previous + 1e-6f) << s;
        previous = c.evaluate(s);
    }
    WheelFrictionCurve soft = c;
    soft.stiffness = 0.25f;
    // Stiffness scales the grip and leaves the slip positions alone: 1.2 · 0.25 = 0.3, still at
    // slip 0.2.
    EXPECT_FLOAT_EQ(soft.evaluate(0.2f), 0.3f);
    EXPECT_FLOAT_EQ(soft.peak(), 0.3f);
    soft.stiffness = -1;
    EXPECT_EQ(soft.evaluate(0.3f), 0) << "negative stiffness grips nothing";
}

// psi(u) = u + reach·curve(slip(u)) − |free| is zero at the answer.
float residual(const SlipProblem& p, float u) {
    // Magnitudes are used so that one formula serves both slip directions; the sign of u is
    // checked separately.
    return std::fabs(u) + p.reach * p.curve->evaluate(p.slipOf(u)) - std::fabs(p.freeSlip);
}

TEST(TyreSolver, EndSlipSatisfiesTheImplicitStep) {
    const WheelFrictionCurve forward{0.12f, 1.0f, 0.6f, 0.75f, 1.0f};
    const WheelFrictionCurve sideways{0.14f, 1.0f, 0.6f, 0.8f, 1.0f};
    struct Case {
        float freeSlip, startSlip, reach, speed;
        bool angle;
    } cases[] = {{0.5f, 0, 0.3f, 10, false},  {-2, -1, 3, 10, false}, {8, 0, 2.76f, 0.1f, false},
                 {0.05f, 0, 0.16f, 20, true}, {-1, 0, 0.2f, 3, true}, {1e-6f, 0, 5, 1, false}};
    for (const Case& c : cases) {
        SlipProblem p;
        p.freeSlip = c.freeSlip;
        p.startSlip = c.startSlip;
        p.reach = c.reach;
        p.speed = c.speed;
        p.angle = c.angle;
        p.curve = c.angle ? &sideways : &forward;
        const float u = solveSlipVelocity(p);
        EXPECT_LE(std::fabs(u), std::fabs(c.freeSlip)) << "never past zero slip";
        EXPECT_GE(u * c.freeSlip, 0) << "keeps the sign";
        // The tolerance grows with the size of the problem: a free slip of 8 with reach 2.76
        // allows about 1e-4.
        EXPECT_NEAR(residual(p, u), 0, 1e-5f * (std::fabs(c.freeSlip) + c.reach)) << c.freeSlip;
    }
    SlipProblem none;
    none.freeSlip = 2;
    none.reach = 0;
    none.curve = &forward;
    // With zero reach the friction term vanishes, so the free slip comes back unchanged.
    EXPECT_EQ(solveSlipVelocity(none), 2) << "no load, no grip";
    none.freeSlip = NAN;
    none.reach = 1;
    EXPECT_EQ(solveSlipVelocity(none), 0);
}

TEST(TyreSolver, GrippingStaysGrippingAndSpinningStaysSpinning) {
    // Demand between the sliding and the peak grip: two stable answers, picked by where the slip
    // was. The curve falls steeply at a low speed.
    const WheelFrictionCurve c{0.1f, 1.0f, 0.3f, 0.5f, 1.0f};
    SlipProblem p;
    // The demand of 1.6 lies between the sliding grip 2 · 0.5 = 1 and the peak 2 · 1 = 2. On the
    // flat tail the balance is u = 1.6 − 1 = 0.6.
    p.freeSlip = 1.6f;
    p.reach = 2;
    p.speed = 1;
    p.curve = &c;
    p.startSlip = 0;
    const float gripping = solveSlipVelocity(p);
    // Only the starting slip changes, so the different answer comes from it alone.
    p.startSlip = 1.5f;
    const float spinning = solveSlipVelocity(p);
    EXPECT_LT(gripping, 0.1f) << "stays under the peak slip";
    EXPECT_GT(spinning, 0.3f) << "stays past the asymptote";
    EXPECT_NEAR(residual(p, gripping), 0, 1e-4f);
    EXPECT_NEAR(residual(p, spinning), 0, 1e-4f);
}

}  // namespace
}  // namespace engine
