/*
 * Checks the presence detector, which samples a frame at most every two seconds of frame time and
 * answers whether someone is present and which check decided it: a dark-frame guard, a face search
 * or an upper-body search. Photos from test support give real faces and empty rooms. One test
 * wraps the real cascade searcher to record each search's cascade, region and size limits, and so
 * checks that the detector looks around the last face first and falls back to the whole frame.
 * Other tests pin down the sampling gate, the guard's pixel stride, the behaviour without
 * cascades, and two static helpers.
 */
#include "Engine/Devices/PresenceDetector.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "DevicesSupport.hpp"
#include "PresencePhotos.hpp"

namespace ostrel {
namespace {

ModelInputFrame frameAt(FrameBuffer image, double t) {
    // Frame time t seconds; the sampling gate works on this time, not on the wall clock.
    return {std::move(image), test::atSeconds(t)};
}

FrameBuffer filled(std::uint8_t value) {
    // Keeps only the image of a uniform frame; its timestamp is dropped.
    return test::uniformFrame(value, {}).rgb;
}

TEST(PresenceDetector, PersonInFrontOfTheCameraIsPresent) {
    PresenceDetector detector;
    auto sample = detector.sample(frameAt(test::facePhotoFrame(), 0));
    ASSERT_TRUE(sample.has_value());
    EXPECT_TRUE(sample->present);
    EXPECT_EQ(sample->kind, PresenceDetectorKind::face);
    EXPECT_GE(sample->confidence, Tuning::presenceMinConfidence);
    EXPECT_LE(sample->confidence, 1.0);
    // The sample is stamped with the frame's own time.
    EXPECT_EQ(sample->sampledAt, test::atSeconds(0));
}

TEST(PresenceDetector, AFaceIsFollowedWhileStillAndFoundAgainAfterMovingAcrossTheFrame) {
    // The footballer's face near the right edge, then near the left: each lies outside the region
    // searched first around the other.
    const FrameBuffer right = test::photoFrame("messi5.jpg", cv::Rect(75, 22, 240, 180));
    // The same photo cropped at two offsets moves the face across the frame.
    const FrameBuffer left = test::photoFrame("messi5.jpg", cv::Rect(165, 42, 240, 180));
    struct Step {
        const char* name;
        FrameBuffer image;
        bool present;
        PresenceDetectorKind kind;
    };
    const std::vector<Step> steps = {
        {"face on the right", right, true, PresenceDetectorKind::face},
        {"still there", right, true, PresenceDetectorKind::face},
        {"moved to the left", left, true, PresenceDetectorKind::face},
        {"back to the right", right, true, PresenceDetectorKind::face},
        {"gone: the empty room", test::photoFrame("home.jpg"), false, PresenceDetectorKind::humanBody},
        {"back again", left, true, PresenceDetectorKind::face},
    };
    // One detector for all steps, so each step sees what the steps before it found.
    PresenceDetector detector;
    double t = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        // Steps 2 s apart, so the gate lets every step take a sample.
        auto sample = detector.sample(frameAt(step.image, t += 2));
        ASSERT_TRUE(sample.has_value());
        EXPECT_EQ(sample->present, step.present);
        EXPECT_EQ(sample->kind, step.kind);
        if (step.present) {
            EXPECT_GE(sample->confidence, Tuning::presenceMinConfidence);
        }
    }
}

TEST(PresenceDetector, SearchesAroundTheLastFaceFirstAndTheWholeFrameWhenNothingIsThere) {
    using Search = PresenceDetector::Search;
    using Cascade = Search::Cascade;
    enum class Where { wholeFrame, aroundLastFace };
    struct Step {
        const char* name;
        FrameBuffer image;
        std::vector<std::pair<Cascade, Where>> searches;
    };
    // The same face near the right edge and near the left, each outside the region around the other.
    const FrameBuffer right = test::photoFrame("messi5.jpg", cv::Rect(75, 22, 240, 180));
    const FrameBuffer left = test::photoFrame("messi5.jpg", cv::Rect(165, 42, 240, 180));
    const std::vector<Step> steps = {
        {"first face", right, {{Cascade::face, Where::wholeFrame}}},
        {"still there: found around it alone", right, {{Cascade::face, Where::aroundLastFace}}},
        {"moved away from it", left, {{Cascade::face, Where::aroundLastFace}, {Cascade::face, Where::wholeFrame}}},
        {"gone: the empty room",
         test::photoFrame("home.jpg"),
         {{Cascade::face, Where::aroundLastFace}, {Cascade::face, Where::wholeFrame},
          {Cascade::upperBody, Where::wholeFrame}}},
        {"back after a sample without a face", left, {{Cascade::face, Where::wholeFrame}}},
    };
    struct Run {
        Search search;
        std::vector<PresenceDetector::Hit> hits;
    };
    std::vector<Run> runs;
    const PresenceDetector::Searcher cascades =
        PresenceDetector::cascadeSearcher(PresenceDetector::defaultCascadeFolder, PresenceDetector::Parameters{});
    ASSERT_TRUE(cascades);
    // Passes each search on to the real cascades and records the search with its hits.
    PresenceDetector detector(
        [&](const Search& search, const cv::Mat& half) {
            runs.push_back({search, cascades(search, half)});
            return runs.back().hits;
        },
        PresenceDetector::Parameters{});

    // The region every whole-frame search is expected to cover.
    const cv::Rect wholeFrame(0, 0, 192, 144);
    std::optional<cv::Rect> lastFace;  // the most confident face the cascades found in the sample before
    double t = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        runs.clear();
        ASSERT_TRUE(detector.sample(frameAt(step.image, t += 2)).has_value());
        // The number of searches must match exactly; for example the empty room takes three:
        // around the last face, the whole frame, then the upper-body cascade.
        ASSERT_EQ(runs.size(), step.searches.size());
        double bestConfidence = 0;
        std::optional<cv::Rect> found;
        for (std::size_t i = 0; i < runs.size(); ++i) {
            const Search& search = runs[i].search;
            EXPECT_EQ(search.cascade, step.searches[i].first) << i;
            if (step.searches[i].second == Where::wholeFrame) {
                EXPECT_EQ(search.region, wholeFrame) << i;
            } else {
                ASSERT_TRUE(lastFace);
                // The intersection equals the last face only when the region holds all of it.
                EXPECT_EQ(search.region & *lastFace, *lastFace) << "the region holds the last face";
                EXPECT_LT(search.region.area(), wholeFrame.area() / 2) << "and is a small part of the frame";
                EXPECT_LE(search.minSize.width, lastFace->width);
                EXPECT_GE(search.maxSize.width, lastFace->width);
            }
            // Upper-body hits never become the last face.
            if (search.cascade != Cascade::face) continue;
            for (const PresenceDetector::Hit& hit : runs[i].hits) {
                const double confidence = PresenceDetector::confidenceFromLevelWeight(hit.levelWeight);
                // Recomputes the detector's choice: the most confident face at or above the
                // minimum confidence becomes the next last face; with none, the next step expects
                // a whole-frame search, as in "back after a sample without a face".
                if (confidence >= Tuning::presenceMinConfidence && confidence > bestConfidence) {
                    bestConfidence = confidence;
                    found = hit.box;
                }
            }
        }
        lastFace = found;
    }
}

TEST(PresenceDetector, EmptyScenesAreNotPresent) {
    struct Case {
        std::string name;
        FrameBuffer image;
        PresenceDetectorKind kind;
    };
    std::vector<Case> cases = {
        {"home.jpg", test::photoFrame("home.jpg"), PresenceDetectorKind::humanBody},
        {"left01.jpg (face hidden behind a board)", test::photoFrame("left01.jpg"), PresenceDetectorKind::humanBody},
        {"uniform grey", filled(128), PresenceDetectorKind::humanBody},
        {"all black", filled(0), PresenceDetectorKind::brightnessGuard},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        PresenceDetector detector;
        auto sample = detector.sample(frameAt(std::move(c.image), 5));
        ASSERT_TRUE(sample.has_value());
        // Absent samples carry confidence 0; the black frame is stopped by the guard, while
        // uniform grey passes it and the upper-body search decides.
        EXPECT_EQ(*sample, (PresenceSample{false, c.kind, 0, test::atSeconds(5)}));
    }
}

TEST(PresenceDetector, SamplesAtMostEveryTwoSecondsOfFrameTime) {
    PresenceDetector detector;
    std::vector<double> sampled;
    // Frames every 0.5 s from 0 to 6 give 13 frames; samples come at exactly 2 s gaps.
    for (double t = 0; t < 6.1; t += 0.5) {
        if (detector.sample(frameAt(filled(0), t))) sampled.push_back(t);
    }
    EXPECT_EQ(sampled, (std::vector<double>{0, 2, 4, 6}));
    // A little before the last sample (jitter) takes no sample; far before it (the clock was set
    // back) samples and restarts the gate from there.
    EXPECT_FALSE(detector.sample(frameAt(filled(0), 4.5)).has_value());
    // Exactly 2 s before the last sample at 6 s still takes no sample.
    EXPECT_FALSE(detector.sample(frameAt(filled(0), 4.0)).has_value());
    // 106 s before the last sample: sampled, and the gate restarts from -100.
    EXPECT_TRUE(detector.sample(frameAt(filled(0), -100)).has_value());
    // Only 1.5 s after the restarted gate, so no sample.
    EXPECT_FALSE(detector.sample(frameAt(filled(0), -98.5)).has_value());
    EXPECT_TRUE(detector.sample(frameAt(filled(0), -98)).has_value());
}

TEST(PresenceDetector, DarkFrameGuardLooksAtEverySixteenthPixel) {
    struct Case {
        std::string name;
        std::size_t brightPixel;
        bool guarded;
    };
    // Pixel 16 is visited, pixel 17 is not.
    for (const Case& c : {Case{"bright pixel visited", 16, false}, Case{"bright pixel skipped", 17, true}}) {
        SCOPED_TRACE(c.name);
        FrameBuffer image = filled(0);
        // Brightens one pixel to 24 on all three channels; the guard sees it only if it visits
        // that pixel.
        for (int k = 0; k < 3; ++k) image.rgb[c.brightPixel * 3 + k] = 24;
        PresenceDetector detector;
        auto sample = detector.sample(frameAt(image, 0));
        ASSERT_TRUE(sample.has_value());
        // Pixel 16 is visited, so the guard lets the frame through; with pixel 17 the frame still
        // reads as dark.
        EXPECT_EQ(sample->kind == PresenceDetectorKind::brightnessGuard, c.guarded);
        EXPECT_FALSE(sample->present);
    }
}

TEST(PresenceDetector, FramesWithoutUsablePixelsGetTheGuardSample) {
    // No bytes at all, and 1000 bytes for a 384 by 288 frame: both give the guard sample with
    // confidence 0.
    for (FrameBuffer image : {FrameBuffer{384, 288, {}}, FrameBuffer{384, 288, std::vector<std::uint8_t>(1000, 200)}}) {
        PresenceDetector detector;
        EXPECT_EQ(detector.sample(frameAt(image, 1)),
                  (PresenceSample{false, PresenceDetectorKind::brightnessGuard, 0, test::atSeconds(1)}));
    }
}

TEST(PresenceDetector, WithoutCascadesNoSampleIsTakenAndOneLineSaysWhy) {
    test::TempDir empty;
    struct Case {
        const char* what;
        std::function<std::unique_ptr<PresenceDetector>()> make;
        std::string line;
    };
    const std::vector<Case> cases = {
        {"a folder without the cascades", [&] { return std::make_unique<PresenceDetector>(empty.path()); },
         "OSTREL_PRESENCE: cascades missing in " + empty.path().string() + ", presence is not sampled\n"},
        {"no search given",
         [] {
             // An empty searcher, so no cascade search can run.
             return std::make_unique<PresenceDetector>(PresenceDetector::Searcher{}, PresenceDetector::Parameters{});
         },
         "OSTREL_PRESENCE: no cascade search was given, presence is not sampled\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto detector = c.make();
        testing::internal::CaptureStderr();
        EXPECT_FALSE(detector->sample(frameAt(test::facePhotoFrame(), 0)).has_value());
        EXPECT_FALSE(detector->sample(frameAt(filled(128), 2)).has_value());
        // Two refused samples write the line once.
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.line);
        // The dark-frame guard needs no cascade.
        EXPECT_EQ(detector->sample(frameAt(filled(0), 4))->kind, PresenceDetectorKind::brightnessGuard);
    }
}

TEST(PresenceDetector, LuminanceStatistics) {
    using Stats = PresenceDetector::LuminanceStats;
    std::vector<std::uint8_t> two = {30, 30, 30, 0, 0, 0, 90, 90, 90};
    EXPECT_EQ(PresenceDetector::luminanceStats({}, 16), Stats{});
    // Two bytes make no whole pixel, so the stats are all zero, as for no bytes.
    EXPECT_EQ(PresenceDetector::luminanceStats(std::vector<std::uint8_t>{10, 20}, 16), Stats{});
    // One pixel of 10, 20, 30 reads 20, with 0 in the middle field.
    EXPECT_EQ(PresenceDetector::luminanceStats(std::vector<std::uint8_t>{10, 20, 30}, 16), (Stats{20, 0, 20}));
    // Stride 2 visits pixels 0 and 2: brightness 30 and 90.
    EXPECT_EQ(PresenceDetector::luminanceStats(two, 2), (Stats{60, 30, 90}));
}

TEST(PresenceDetector, LevelWeightMapsOntoZeroToOne) {
    // The values fit the logistic 1 / (1 + e^-w): weight 0 gives 0.5, -0.85 gives about 0.2995,
    // and 6 gives about 0.9975.
    EXPECT_DOUBLE_EQ(PresenceDetector::confidenceFromLevelWeight(0), 0.5);
    EXPECT_NEAR(PresenceDetector::confidenceFromLevelWeight(-0.85), 0.3, 0.001);
    EXPECT_GT(PresenceDetector::confidenceFromLevelWeight(6), 0.99);
    EXPECT_LT(PresenceDetector::confidenceFromLevelWeight(-6), 0.01);
}

}  // namespace
}  // namespace ostrel
