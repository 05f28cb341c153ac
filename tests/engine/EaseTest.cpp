/*
 * Checks EvaluateEase, which turns an easing curve and a progress value into eased progress. A
 * table groups the curves into in, out and in-out triples, and a flattened list adds Linear for
 * the tests that loop over single curves. The tests back each other up: exact end points, known
 * values for chosen curves, symmetry within a triple, and the range of values between the ends. A
 * curve missing from the table is skipped by the loops, so a new one has to be entered there.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/Ease.h"

using namespace clearlot;

namespace {

struct EaseFamily {
    const char* name;
    Ease in, out, inOut;
};

// The table is built on the first call and shared by reference afterwards, so callers may loop
// over it without a copy.
const std::vector<EaseFamily>& Families() {
    static const std::vector<EaseFamily> f = {
        {"Sine", Ease::InSine, Ease::OutSine, Ease::InOutSine},
        {"Quad", Ease::InQuad, Ease::OutQuad, Ease::InOutQuad},
        {"Cubic", Ease::InCubic, Ease::OutCubic, Ease::InOutCubic},
        {"Quart", Ease::InQuart, Ease::OutQuart, Ease::InOutQuart},
        {"Quint", Ease::InQuint, Ease::OutQuint, Ease::InOutQuint},
        {"Expo", Ease::InExpo, Ease::OutExpo, Ease::InOutExpo},
        {"Circ", Ease::InCirc, Ease::OutCirc, Ease::InOutCirc},
        {"Elastic", Ease::InElastic, Ease::OutElastic, Ease::InOutElastic},
        {"Back", Ease::InBack, Ease::OutBack, Ease::InOutBack},
        {"Bounce", Ease::InBounce, Ease::OutBounce, Ease::InOutBounce},
    };
    return f;
}

// Linear has no in or out form and is added by hand, which makes 1 + 10 * 3 = 31 curves.
std::vector<Ease> AllEases() {
    std::vector<Ease> all{Ease::Linear};
    for (auto& f : Families()) all.insert(all.end(), {f.in, f.out, f.inOut});
    return all;
}

}  // namespace

TEST(Ease, EveryEaseStartsAtZeroAndEndsAtOne) {
    for (Ease e : AllEases()) {
        SCOPED_TRACE(static_cast<int>(e));
        // The ends are compared exactly, with no tolerance. The bare exponential 2^(10t - 10)
        // would give about 0.001 at t = 0 and fail, so such a curve has to treat its ends apart.
        EXPECT_EQ(EvaluateEase(e, 0.0f), 0.0f);
        EXPECT_EQ(EvaluateEase(e, 1.0f), 1.0f);
        // Progress outside [0, 1] holds at the ends instead of extrapolating.
        EXPECT_EQ(EvaluateEase(e, -0.5f), 0.0f);
        EXPECT_EQ(EvaluateEase(e, 1.5f), 1.0f);
    }
}

TEST(Ease, ReferenceValues) {
    struct Case {
        Ease ease;
        float t;
        double expected;
    };
    // Worked out by hand from the closed forms (pi/4 etc. to eight places).
    const Case cases[] = {
        {Ease::Linear, 0.3f, 0.3},
        {Ease::InQuad, 0.25f, 0.0625},
        {Ease::OutQuad, 0.5f, 0.75},
        {Ease::InOutQuad, 0.25f, 0.125},
        {Ease::InOutQuad, 0.75f, 0.875},
        {Ease::InCubic, 0.5f, 0.125},
        {Ease::OutCubic, 0.5f, 0.875},
        {Ease::InOutCubic, 0.25f, 0.0625},  // 4 t^3
        {Ease::InQuart, 0.5f, 0.0625},
        {Ease::InOutQuart, 0.75f, 0.96875},    // 1 - (0.5)^4 / 2
        {Ease::OutQuint, 0.5f, 0.96875},       // 1 - 1/32
        {Ease::InSine, 0.5f, 0.29289322},      // 1 - cos(pi/4)
        {Ease::OutSine, 1.0f / 3.0f, 0.5},     // sin(pi/6)
        {Ease::InOutSine, 0.25f, 0.14644661},  // (1 - cos(pi/4)) / 2
        {Ease::InExpo, 0.5f, 0.03125},         // 2^-5
        {Ease::OutExpo, 0.5f, 0.96875},
        {Ease::InOutExpo, 0.25f, 0.015625},     // 2^-5 / 2
        {Ease::InCirc, 0.6f, 0.2},              // 1 - sqrt(1 - 0.36)
        {Ease::OutCirc, 0.4f, 0.8},             // sqrt(1 - 0.36)
        {Ease::InOutCirc, 0.3f, 0.1},           // (1 - sqrt(1 - 0.36)) / 2
        {Ease::OutElastic, 0.1f, 1.25},         // 1 - 2^-1 cos(2pi/3), period 0.3
        {Ease::OutElastic, 0.15f, 1.35355339},  // 1 + 2^-1.5
        {Ease::InElastic, 0.9f, -0.25},
        {Ease::InOutElastic, 0.25f, 0.01196944},  // -(2^-5 sin(-6.125 * 2pi / 4.5)) / 2
        {Ease::InBack, 0.5f, -0.0876975},         // 2.70158/8 - 1.70158/4
        {Ease::OutBack, 0.5f, 1.0876975},
        {Ease::InOutBack, 0.25f, -0.09968184},  // c = 1.70158 * 1.525
        {Ease::OutBounce, 0.2f, 0.3025},        // 7.5625 t^2
        {Ease::OutBounce, 0.5f, 0.765625},      // second bounce
        {Ease::OutBounce, 0.9f, 0.988125},      // third bounce
        {Ease::OutBounce, 0.95f, 0.98453125},   // last bounce
        {Ease::InBounce, 0.5f, 0.234375},
        {Ease::InOutBounce, 0.25f, 0.1171875},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "ease " << static_cast<int>(c.ease) << " t=" << c.t);
        // The tolerance leaves room for single-precision results and for inputs such as 0.3f that
        // are not exact.
        EXPECT_NEAR(EvaluateEase(c.ease, c.t), c.expected, 2e-6);
    }
}

// Out is In played backwards, and InOut is In squeezed into the first half
// and Out into the second: a sign slip in any one formula breaks this.
TEST(Ease, FamiliesAreMirrorImagesOfTheirInEase) {
    for (const EaseFamily& f : Families()) {
        SCOPED_TRACE(f.name);
        // Repeated adding lets t drift slightly from multiples of 0.05. That does no harm, since
        // the identities below hold for whatever t is used.
        for (float t = 0.05f; t < 1.0f; t += 0.05f) {
            float in = EvaluateEase(f.in, t);
            // For Quad at t = 0.25, in is 0.0625 and out at 0.75 is 0.9375, which is 1 - 0.0625.
            EXPECT_NEAR(EvaluateEase(f.out, 1 - t), 1 - in, 1e-5) << "t=" << t;
            // Their InOut forms stretch the period or the overshoot to suit the half-length.
            if (f.in == Ease::InElastic || f.in == Ease::InBack) continue;
            // Again for Quad at t = 0.25: the in-out curve at 0.125 is 0.03125, half of 0.0625.
            EXPECT_NEAR(EvaluateEase(f.inOut, t / 2), in / 2, 1e-5) << "t=" << t;
            // The second half starts from 0.5: at 0.625 the Quad in-out curve is 0.71875, which is
            // 0.5 + 0.4375 / 2.
            EXPECT_NEAR(EvaluateEase(f.inOut, 0.5f + t / 2), 0.5f + EvaluateEase(f.out, t) / 2, 1e-5) << "t=" << t;
        }
        // Outside the inner loop, so Elastic and Back, skipped above, are still held to the
        // midpoint.
        EXPECT_NEAR(EvaluateEase(f.inOut, 0.5f), 0.5f, 1e-6);
    }
}

TEST(Ease, OnlyBackAndElasticLeaveTheUnitRange) {
    for (Ease e : AllEases()) {
        bool overshoots = e == Ease::InBack || e == Ease::OutBack || e == Ease::InOutBack || e == Ease::InElastic ||
                          e == Ease::OutElastic || e == Ease::InOutElastic;
        // Starting from 0 and 1 means that lo and hi move only when a sample leaves the unit
        // range.
        float lo = 0, hi = 1;
        for (int i = 1; i < 200; ++i) {
            float v = EvaluateEase(e, i / 200.0f);
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
        SCOPED_TRACE(static_cast<int>(e));
        // Leaving on one side is enough, as InBack dips below 0 while OutBack rises above 1. The
        // margin of 0.01 keeps rounding noise from counting as an overshoot.
        if (overshoots) EXPECT_TRUE(lo < -0.01f || hi > 1.01f);
        else {
            EXPECT_GE(lo, 0.0f);
            EXPECT_LE(hi, 1.0f);
        }
    }
}
