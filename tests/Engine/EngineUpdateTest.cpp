/*
 * Tests two small accessors on engine results: displayFrame picks which posture frame to show, and
 * InferenceStep::output exposes the model output only in the Output case.
 */
#include <gtest/gtest.h>

#include "Engine/EngineUpdate.hpp"

namespace ostrel {
namespace {

// Builds a known frame whose zone is computed from its load, so the load and the zone agree.
PostureFrame knownFrame(double loadKg) {
    DerivedFrame d;
    d.loadKg = loadKg;
    d.zone = zoneForKg(loadKg);
    return PostureFrame{d};
}

PostureFrame unknownFrame() {
    return PostureFrame{UnknownFrame{UnknownReason::briefAbsence, 0, false, {}}};
}

TEST(EngineUpdateTest, DisplayFramePrefersTheHeldFrame) {
    struct Case {
        const char* name;
        std::optional<PostureFrame> frame;
        std::optional<PostureFrame> held;
        std::optional<PostureFrame> expected;
    };
    // The held frame wins whenever one is present, even over a known current frame. With no held
    // frame the current frame is shown, and with neither, nothing is.
    const Case cases[] = {
        {"frame only", knownFrame(14), std::nullopt, knownFrame(14)},
        {"neither", std::nullopt, std::nullopt, std::nullopt},
        {"both", knownFrame(14), knownFrame(12), knownFrame(12)},
        {"unknown frame, known held frame", unknownFrame(), knownFrame(12), knownFrame(12)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EngineUpdate u;
        u.frame = c.frame;
        u.heldFrame = c.held;
        EXPECT_EQ(u.displayFrame(), c.expected);
    }
}

// output() gives a pointer to the Output alternative and null for Warming and Failed, so a caller
// must check it before dereferencing.
TEST(EngineUpdateTest, InferenceStepGivesItsOutputOnlyWhenItHasOne) {
    ModelOutput out;
    out.framesInWindow = 16;
    InferenceStep produced{InferenceStep::Output{out}};
    ASSERT_NE(produced.output(), nullptr);
    EXPECT_EQ(produced.output()->framesInWindow, 16);

    InferenceStep warming{InferenceStep::Warming{7}};
    EXPECT_EQ(warming.output(), nullptr);
    EXPECT_TRUE(warming.is<InferenceStep::Warming>());

    InferenceStep failed{InferenceStep::Failed{OstError::modelSimEncode()}};
    EXPECT_EQ(failed.output(), nullptr);
    // A failed step keeps its error; modelSimEncode carries the code OST-MDL201.
    EXPECT_EQ(std::get<InferenceStep::Failed>(failed.value).error.code, "OST-MDL201");
}

}  // namespace
}  // namespace ostrel
