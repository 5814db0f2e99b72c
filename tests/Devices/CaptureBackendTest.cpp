#include "Engine/Devices/CaptureBackend.hpp"

#include <gtest/gtest.h>
#include <linux/videodev2.h>

namespace ostrel {
namespace {

TEST(CaptureBackend, FrameRateIsTheLowestAtOrAboveTheTarget) {
    struct Case {
        std::vector<double> rates;
        std::optional<double> chosen;
    };
    for (const Case& c : {Case{{30, 15, 7.5}, 7.5}, Case{{30, 15}, 15}, Case{{30, 10, 5}, 10}, Case{{7, 30}, 7},
                          Case{{5, 3}, 5}, Case{{}, std::nullopt}}) {
        EXPECT_EQ(chooseFrameRate(c.rates, 7), c.chosen);
    }
}

TEST(CaptureBackend, PixelFormatCodesReadAsFourCharacters) {
    EXPECT_EQ(fourCC(V4L2_PIX_FMT_YUYV), "YUYV");
    EXPECT_EQ(fourCC(V4L2_PIX_FMT_MJPEG), "MJPG");
    EXPECT_EQ(fourCC(V4L2_PIX_FMT_RGB24), "RGB3");
    // The big-endian flag sets the high bit of the last byte: "5" (0x35) becomes 0xB5, U+00B5.
    EXPECT_EQ(fourCC(V4L2_PIX_FMT_ARGB555X), "AR1\u00b5");
}

TEST(CaptureBackend, V4L2NodesAreVideoDevicesLowestFirst) {
    // Whatever cameras this machine has (none is needed): listed in order, each with an identifier.
    std::vector<CameraNode> nodes = CaptureBackend::v4l2()->captureNodes();
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        EXPECT_EQ(nodes[i].devicePath, "/dev/video" + std::to_string(nodes[i].index));
        EXPECT_FALSE(nodes[i].uniqueID.empty());
        if (i > 0) {
            EXPECT_LT(nodes[i - 1].index, nodes[i].index);
        }
    }
}

}  // namespace
}  // namespace ostrel
