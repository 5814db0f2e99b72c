#include "Engine/Devices/FrameConversion.hpp"

#include <gtest/gtest.h>

#include <array>
#include <functional>

#include "DevicesSupport.hpp"

namespace ostrel {
namespace {

using Pixel = std::array<std::uint8_t, 3>;

// A packed RGB picture whose pixels a function gives, with `padding` spare bytes after each row.
std::vector<std::uint8_t> picture(int width, int height, const std::function<Pixel(int x, int y)>& pixel,
                                  std::size_t padding = 0) {
    std::vector<std::uint8_t> bytes;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            Pixel p = pixel(x, y);
            bytes.insert(bytes.end(), p.begin(), p.end());
        }
        bytes.insert(bytes.end(), padding, 0);
    }
    return bytes;
}

Pixel at(const FrameBuffer& frame, int x, int y) {
    std::size_t i = (std::size_t(y) * frame.width + x) * 3;
    return {frame.rgb[i], frame.rgb[i + 1], frame.rgb[i + 2]};
}

constexpr Pixel red{255, 0, 0};
constexpr Pixel blue{0, 0, 255};
constexpr Pixel white{255, 255, 255};
constexpr Pixel green{0, 255, 0};

TEST(FrameConversion, CentredCropIsFourByThree) {
    struct Case {
        int width, height;
        FrameConversion::Crop crop;
    };
    for (const Case& c : {Case{640, 480, {0, 0, 640, 480}}, Case{1280, 720, {160, 0, 960, 720}},
                          Case{480, 640, {0, 140, 480, 360}}, Case{384, 288, {0, 0, 384, 288}}}) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        EXPECT_EQ(FrameConversion::centredCrop(c.width, c.height), c.crop);
    }
}

TEST(FrameConversion, WholeFourByThreePictureIsScaledKeepingColourOrder) {
    // Left half red, right half blue.
    auto bytes = picture(640, 480, [](int x, int) { return x < 320 ? red : blue; });
    FrameBuffer frame = FrameConversion::toModelFrame(bytes.data(), 640, 480, 640 * 3);
    ASSERT_EQ(frame.width, 384);
    ASSERT_EQ(frame.height, 288);
    ASSERT_EQ(frame.rgb.size(), 331'776u);
    EXPECT_EQ(at(frame, 0, 0), red);
    EXPECT_EQ(at(frame, 190, 144), red);   // 190 / 0.6 = 316.7 in the source
    EXPECT_EQ(at(frame, 194, 144), blue);  // 323.3
    EXPECT_EQ(at(frame, 383, 287), blue);
}

TEST(FrameConversion, WideAndTallPicturesAreCroppedWithoutMargin) {
    struct Case {
        int width, height;
        std::function<Pixel(int, int)> pixel;  // white inside the expected crop, green outside
    };
    std::vector<Case> cases = {
        {1280, 720, [](int x, int) { return x >= 160 && x < 1120 ? white : green; }},
        {480, 640, [](int, int y) { return y >= 140 && y < 500 ? white : green; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        auto bytes = picture(c.width, c.height, c.pixel);
        FrameBuffer frame = FrameConversion::toModelFrame(bytes.data(), c.width, c.height, std::size_t(c.width) * 3);
        for (int y : {0, 143, 287}) {
            for (int x : {0, 191, 383}) EXPECT_EQ(at(frame, x, y), white) << x << "," << y;
        }
    }
}

TEST(FrameConversion, PaddedRowsAreSkipped) {
    auto bytes = picture(
        640, 480, [](int, int y) { return y < 240 ? red : blue; }, 64);
    FrameBuffer frame = FrameConversion::toModelFrame(bytes.data(), 640, 480, 640 * 3 + 64);
    EXPECT_EQ(at(frame, 383, 0), red);
    EXPECT_EQ(at(frame, 0, 287), blue);
}

// Arrival times k / rate for `seconds`; returns the times accepted by a 7 fps pacer.
std::vector<double> paced(double arrivalRate, double seconds, double fps = 7) {
    FramePacer pacer(fps);
    std::vector<double> accepted;
    for (int k = 0; k < arrivalRate * seconds; ++k) {
        double t = k / arrivalRate;
        if (pacer.accept(test::atSeconds(t))) accepted.push_back(t);
    }
    return accepted;
}

TEST(FramePacer, SevenFramesASecondFromCommonCameraRates) {
    for (double rate : {7.5, 10.0, 15.0, 30.0}) {
        SCOPED_TRACE(rate);
        std::vector<double> accepted = paced(rate, 10);
        // 70 frames in 10 s (the due times move by 1/7 s), never two closer than one arrival apart.
        EXPECT_GE(accepted.size(), 69u);
        EXPECT_LE(accepted.size(), 71u);
        for (int second = 0; second < 10; ++second) {
            auto inSecond = std::count_if(accepted.begin(), accepted.end(),
                                          [&](double t) { return t >= second && t < second + 1 - 1e-9; });
            EXPECT_NEAR(inSecond, 7, 1) << "second " << second;
        }
    }
}

TEST(FramePacer, FramesTenthOfASecondApartKeepSevenOfTen) {
    // Unlike a gate on the time since the last accepted frame (which keeps every second one, 5 a
    // second), the schedule keeps 7 of every 10.
    std::vector<double> accepted = paced(10, 1);
    EXPECT_EQ(accepted, (std::vector<double>{0, 0.2, 0.3, 0.5, 0.6, 0.8, 0.9}));
}

TEST(FramePacer, FallingBehindRestartsTheScheduleAndClockStepsBackAreTakenIn) {
    FramePacer pacer(7);
    EXPECT_TRUE(pacer.accept(test::atSeconds(0)));
    EXPECT_TRUE(pacer.accept(test::atSeconds(5)));     // long pause: restart from here
    EXPECT_FALSE(pacer.accept(test::atSeconds(5.1)));  // not a burst of catching up
    EXPECT_TRUE(pacer.accept(test::atSeconds(5.15)));
    EXPECT_TRUE(pacer.accept(test::atSeconds(-3600)));  // the wall clock stepped back an hour
    EXPECT_FALSE(pacer.accept(test::atSeconds(-3599.9)));
    EXPECT_TRUE(pacer.accept(test::atSeconds(-3599.85)));
}

}  // namespace
}  // namespace ostrel
