#pragma once
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Foundation/Result.hpp"
#include "Foundation/Time.hpp"

// The camera as the operating system offers it: V4L2 capture nodes read through libv4l2, which
// converts any camera format to packed RGB. A seam, so that the camera source can be driven by a
// scripted camera in tests.
namespace ostrel {

// One video capture node.
struct CameraNode {
    std::filesystem::path devicePath;  // "/dev/video0"
    int index = 0;                     // the number of the node, 0 for /dev/video0
    // The camera's stable identifier: the name of its /dev/v4l/by-id link, else "card@bus_info".
    std::string uniqueID;
    // The camera's own name (the card text of VIDIOC_QUERYCAP); empty when the node refuses to open.
    std::string name{};

    bool operator==(const CameraNode&) const = default;
};

// One picture as the camera delivered it, converted to packed RGB.
struct RawFrame {
    int width = 0;
    int height = 0;
    std::size_t bytesPerRow = 0;
    std::vector<std::uint8_t> rgb;
    Instant capturedAt{};  // the wall-clock time the frame was taken from the device
};

// A node opened and streaming. Destroying it stops streaming and closes the device.
class CaptureStream {
public:
    virtual ~CaptureStream() = default;
    // The camera's own pixel format as four characters, such as "YUYV" or "MJPG".
    virtual std::string pixelFormat() const = 0;
    // The next frame, waiting at most `timeoutS`; nothing when none came in time; the errno value of
    // a failure of the stream (ENODEV when the camera was unplugged).
    virtual Result<std::optional<RawFrame>, int> next(double timeoutS) = 0;
};

class CaptureBackend {
public:
    virtual ~CaptureBackend() = default;
    // The capture nodes present now, lowest-numbered first. A node that refuses to be opened is
    // listed too, so that a refusal can be told apart from having no camera.
    virtual std::vector<CameraNode> captureNodes() = 0;
    // The errno value of opening the node for capture, 0 when it opens (it is closed again at once).
    virtual int probe(const CameraNode& node) = 0;
    // Opens the node, asks for 640 x 480 RGB at the nearest offered rate at or above `fps`, and starts
    // streaming; the errno value of the step that failed (EBUSY: another application streams).
    virtual Result<std::unique_ptr<CaptureStream>, int> open(const CameraNode& node, double fps) = 0;

    // V4L2 through libv4l2.
    static std::shared_ptr<CaptureBackend> v4l2();
};

// The name of the camera capture starts with when none is chosen (the lowest-numbered node); nothing without a
// camera or when that camera gives no name.
std::optional<std::string> defaultCameraName(CaptureBackend& backend);

// The four characters of a V4L2 pixel-format code, least significant byte first ("YUYV"); each byte
// is the character of that code point.
std::string fourCC(std::uint32_t code);

// Of a camera's frame rates, the one to ask for: the lowest at or above `fps`, else the highest.
// Nothing when `rates` is empty.
std::optional<double> chooseFrameRate(const std::vector<double>& rates, double fps);

}  // namespace ostrel
