/*
 * Captures camera frames on Linux through V4L2, with libv4l2 converting them to RGB24 and asking
 * for 640×480. V4L2Backend lists the /dev/videoN nodes that can capture and stream, probes a node
 * by opening it, and opens a V4L2Stream. The stream's configure must succeed before next is
 * called: it sets the format, picks a frame rate, maps the driver's buffers, queues them and turns
 * streaming on. next waits with poll, dequeues a buffer, copies one frame and queues the buffer
 * again. Raw ioctls bypass libv4l2 to learn the camera's own format and the frame intervals it
 * offers.
 */
#include <fcntl.h>
#include <libv4l2.h>
#include <linux/videodev2.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <regex>

#include "Engine/Devices/CaptureBackend.hpp"
#include "Foundation/Clock.hpp"
#include "Foundation/Numbers.hpp"

namespace ostrel {

namespace fs = std::filesystem;

// Reads the four bytes low byte first, so V4L2_PIX_FMT_RGB24 (packed from 'R','G','B','3') gives
// "RGB3". A byte of 0x80 or above becomes two UTF-8 bytes, so 0x80 is written as 0xC2 0x80.
std::string fourCC(std::uint32_t code) {
    // Each byte is the character of the same code point, written as UTF-8 (the big-endian flag of
    // some codes sets the high bit of the last byte).
    std::string text;
    for (int shift = 0; shift < 32; shift += 8) {
        auto byte = static_cast<unsigned char>((code >> shift) & 0xff);
        if (byte < 0x80) {
            text.push_back(static_cast<char>(byte));
        } else {
            text.push_back(static_cast<char>(0xc0 | (byte >> 6)));
            text.push_back(static_cast<char>(0x80 | (byte & 0x3f)));
        }
    }
    return text;
}

// Takes the lowest rate at or above fps, otherwise the highest rate, and nothing for an empty
// list. With rates {15, 30, 60}, fps 25 gives 30 and fps 90 gives 60.
std::optional<double> chooseFrameRate(const std::vector<double>& rates, double fps) {
    std::optional<double> atOrAbove;
    std::optional<double> highest;
    for (double rate : rates) {
        if (rate >= fps && (!atOrAbove || rate < *atOrAbove)) atOrAbove = rate;
        if (!highest || rate > *highest) highest = rate;
    }
    return atOrAbove ? atOrAbove : highest;
}

namespace {

// ioctl through libv4l2, repeated when interrupted; 0 or the errno value.
int xioctl(int fd, unsigned long request, void* arg) {
    int result;
    do {
        result = v4l2_ioctl(fd, request, arg);
    } while (result < 0 && errno == EINTR);
    // errno is read right after the failed call, before anything else can overwrite it.
    return result < 0 ? errno : 0;
}

// The same on the device itself, bypassing libv4l2's conversion (to learn the camera's own format).
int rawIoctl(int fd, unsigned long request, void* arg) {
    int result;
    do {
        result = ::ioctl(fd, request, arg);
    } while (result < 0 && errno == EINTR);
    return result < 0 ? errno : 0;
}

std::string textOf(const __u8* bytes, std::size_t size) {
    const char* text = reinterpret_cast<const char*>(bytes);
    // strnlen stops at the first NUL or at size, so a field that fills its whole array without a
    // terminator is still read within bounds.
    return std::string(text, strnlen(text, size));
}

bool isCaptureDevice(const v4l2_capability& cap) {
    // device_caps describes this node alone and is used when the driver reports it; otherwise the
    // whole device's capabilities are used. Streaming is required because the stream uses mmap
    // buffers.
    std::uint32_t caps = (cap.capabilities & V4L2_CAP_DEVICE_CAPS) ? cap.device_caps : cap.capabilities;
    return (caps & V4L2_CAP_VIDEO_CAPTURE) && (caps & V4L2_CAP_STREAMING);
}

// The name of the /dev/v4l/by-id link that leads to `device`, if any.
std::optional<std::string> byIdName(const fs::path& device) {
    std::error_code ec;
    // Both sides are canonicalised, so a by-id symlink matches when it resolves to the same node.
    // A missing by-id folder sets ec, and the loop then runs no iterations.
    fs::path target = fs::canonical(device, ec);
    if (ec) return std::nullopt;
    std::vector<std::string> names;
    for (const auto& link : fs::directory_iterator("/dev/v4l/by-id", ec)) {
        std::error_code linkError;
        if (fs::canonical(link.path(), linkError) == target && !linkError) names.push_back(link.path().filename());
    }
    if (names.empty()) return std::nullopt;
    // The smallest name is taken, so the result stays the same when several links lead to one
    // node.
    return *std::min_element(names.begin(), names.end());
}

class V4L2Stream final : public CaptureStream {
public:
    struct Buffer {
        // MAP_FAILED marks a slot that is not mapped, so the destructor unmaps only the buffers
        // that configure got to.
        void* start = MAP_FAILED;
        std::size_t length = 0;
    };

    // Owns fd from here on: the destructor closes it even when configure failed partway.
    explicit V4L2Stream(int fd) : fd_(fd) {}
    ~V4L2Stream() override {
        if (streaming_) {
            v4l2_buf_type type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
            xioctl(fd_, VIDIOC_STREAMOFF, &type);
        }
        for (Buffer& buffer : buffers_) {
            if (buffer.start != MAP_FAILED) v4l2_munmap(buffer.start, buffer.length);
        }
        v4l2_close(fd_);
    }

    // Format, rate, buffers and stream on; 0 or the errno value of the step that failed.
    int configure(double fps) {
        v4l2_capability cap{};
        if (int e = xioctl(fd_, VIDIOC_QUERYCAP, &cap)) return e;
        if (!isCaptureDevice(cap)) return ENODEV;

        v4l2_format format{};
        format.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        // The driver may adjust the size, so width and height are read back from the reply below.
        format.fmt.pix.width = 640;
        format.fmt.pix.height = 480;
        format.fmt.pix.pixelformat = V4L2_PIX_FMT_RGB24;
        format.fmt.pix.field = V4L2_FIELD_ANY;
        if (int e = xioctl(fd_, VIDIOC_S_FMT, &format)) return e;
        // libv4l2 could not supply RGB24 for this camera.
        if (format.fmt.pix.pixelformat != V4L2_PIX_FMT_RGB24) return EINVAL;
        width_ = static_cast<int>(format.fmt.pix.width);
        height_ = static_cast<int>(format.fmt.pix.height);
        // The stride is at least three bytes per pixel. With a width of 640 and a bytesperline of
        // 0, it is 1920.
        bytesPerRow_ = std::max<std::size_t>(format.fmt.pix.bytesperline, std::size_t{format.fmt.pix.width} * 3);

        v4l2_format native{};
        native.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        // Frame intervals are listed per native format, so this must run before setFrameRate. When
        // the query fails, RGB24 is assumed.
        nativeFormat_ = rawIoctl(fd_, VIDIOC_G_FMT, &native) == 0 ? native.fmt.pix.pixelformat : V4L2_PIX_FMT_RGB24;
        setFrameRate(fps);

        v4l2_requestbuffers request{};
        // Four buffers are asked for, and the driver may grant a different count. Fewer than two
        // is reported as ENOMEM.
        request.count = 4;
        request.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        request.memory = V4L2_MEMORY_MMAP;
        if (int e = xioctl(fd_, VIDIOC_REQBUFS, &request)) return e;
        if (request.count < 2) return ENOMEM;
        buffers_.resize(request.count);
        for (std::uint32_t i = 0; i < request.count; ++i) {
            v4l2_buffer buffer{};
            buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
            buffer.memory = V4L2_MEMORY_MMAP;
            buffer.index = i;
            if (int e = xioctl(fd_, VIDIOC_QUERYBUF, &buffer)) return e;
            // Each buffer is mapped at the offset the driver gave, then queued so the driver can
            // fill it. All of them are queued before STREAMON.
            void* start = v4l2_mmap(nullptr, buffer.length, PROT_READ | PROT_WRITE, MAP_SHARED, fd_, buffer.m.offset);
            if (start == MAP_FAILED) return errno;
            buffers_[i] = {start, buffer.length};
            if (int e = xioctl(fd_, VIDIOC_QBUF, &buffer)) return e;
        }
        v4l2_buf_type type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        if (int e = xioctl(fd_, VIDIOC_STREAMON, &type)) return e;
        // Set only after STREAMON succeeds, so the destructor sends STREAMOFF only for a stream
        // that started.
        streaming_ = true;
        return 0;
    }

    std::string pixelFormat() const override { return fourCC(nativeFormat_); }

    Result<std::optional<RawFrame>, int> next(double timeoutS) override {
        pollfd waiting{fd_, POLLIN, 0};
        // The timeout goes from seconds to milliseconds, so 0.5 becomes 500. A negative value
        // stays negative, and poll then waits without limit.
        int ready = ::poll(&waiting, 1, static_cast<int>(clampedTrunc<int>(timeoutS * 1000)));
        if (ready < 0) {
            // An interrupted or timed-out wait is no frame, not a failure, so the caller just
            // calls again.
            if (errno == EINTR) return std::optional<RawFrame>{};
            return failure(errno);
        }
        if (ready == 0) return std::optional<RawFrame>{};
        if (waiting.revents & (POLLERR | POLLHUP | POLLNVAL)) return failure(ENODEV);

        v4l2_buffer buffer{};
        buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        buffer.memory = V4L2_MEMORY_MMAP;
        if (int e = xioctl(fd_, VIDIOC_DQBUF, &buffer)) {
            // The descriptor is non-blocking, so EAGAIN means no buffer was ready after all.
            if (e == EAGAIN) return std::optional<RawFrame>{};
            return failure(e);
        }
        RawFrame frame{width_, height_, bytesPerRow_, {}, SystemClock::shared().now()};
        // One frame is rows times stride, so 480 × 1920 = 921600 bytes, padding included. Only
        // that many bytes are copied.
        const std::size_t needed = bytesPerRow_ * static_cast<std::size_t>(height_);
        if (buffer.index < buffers_.size() && buffer.bytesused >= needed) {
            const auto* start = static_cast<const std::uint8_t*>(buffers_[buffer.index].start);
            frame.rgb.assign(start, start + needed);
        }
        // The buffer is queued again whether or not it was copied, so the driver keeps every
        // buffer in rotation.
        if (int e = xioctl(fd_, VIDIOC_QBUF, &buffer)) return failure(e);
        // A short buffer (a damaged frame) is passed on empty; the source drops it.
        return std::optional<RawFrame>(std::move(frame));
    }

private:
    // A discrete interval of 1/30 gives denominator/numerator = 30 fps. A zero numerator is
    // skipped so nothing is divided by zero.
    void setFrameRate(double fps) {
        std::vector<double> rates;
        std::vector<v4l2_fract> intervals;
        v4l2_frmivalenum interval{};
        interval.pixel_format = nativeFormat_;
        interval.width = static_cast<std::uint32_t>(width_);
        interval.height = static_cast<std::uint32_t>(height_);
        for (interval.index = 0; rawIoctl(fd_, VIDIOC_ENUM_FRAMEINTERVALS, &interval) == 0; ++interval.index) {
            if (interval.type == V4L2_FRMIVAL_TYPE_DISCRETE) {
                if (interval.discrete.numerator == 0) continue;
                rates.push_back(static_cast<double>(interval.discrete.denominator) / interval.discrete.numerator);
                intervals.push_back(interval.discrete);
            } else {
                // A range: the slowest and fastest rates bound what may be asked for.
                const v4l2_fract& slow = interval.stepwise.max;
                // For a range, fps is clamped between the slowest and the fastest rate, and the
                // interval becomes 1000/ceil(rate·1000): 25 fps gives 1000/25000. The range is the
                // only entry, so enumeration stops.
                const v4l2_fract& fast = interval.stepwise.min;
                if (slow.numerator == 0 || fast.numerator == 0) break;
                double lowest = static_cast<double>(slow.denominator) / slow.numerator;
                double highest = static_cast<double>(fast.denominator) / fast.numerator;
                double rate = std::clamp(fps, lowest, highest);
                rates.push_back(rate);
                intervals.push_back(v4l2_fract{1000, clampedTrunc<std::uint32_t>(std::ceil(rate * 1000))});
                break;
            }
        }
        // rates and intervals are pushed in pairs, so the index of the chosen rate finds its
        // interval. When nothing was enumerated, the driver's rate is left as it is.
        auto chosen = chooseFrameRate(rates, fps);
        if (!chosen) return;
        auto at = std::find(rates.begin(), rates.end(), *chosen);
        v4l2_streamparm parm{};
        parm.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        parm.parm.capture.timeperframe = intervals[static_cast<std::size_t>(at - rates.begin())];
        xioctl(fd_, VIDIOC_S_PARM, &parm);  // a camera that keeps its own rate is paced in software
    }

    int fd_;
    bool streaming_ = false;
    int width_ = 0;
    int height_ = 0;
    std::size_t bytesPerRow_ = 0;
    std::uint32_t nativeFormat_ = 0;
    std::vector<Buffer> buffers_;
};

class V4L2Backend final : public CaptureBackend {
public:
    // Only names that are exactly "video" plus digits are kept, and the digits become the index.
    std::vector<CameraNode> captureNodes() override {
        static const std::regex videoName("video([0-9]+)");
        std::vector<CameraNode> nodes;
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator("/dev", ec)) {
            std::smatch match;
            std::string name = entry.path().filename();
            if (!std::regex_match(name, match, videoName)) continue;
            CameraNode node{entry.path(), std::stoi(match[1]), {}, {}};
            // The node is opened directly, only to read its capabilities, and closed at once.
            int fd = ::open(node.devicePath.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
            std::string cardAtBus;
            if (fd >= 0) {
                v4l2_capability cap{};
                bool capture = rawIoctl(fd, VIDIOC_QUERYCAP, &cap) == 0 && isCaptureDevice(cap);
                ::close(fd);
                if (!capture) continue;
                node.name = textOf(cap.card, sizeof cap.card);
                cardAtBus = node.name + "@" + textOf(cap.bus_info, sizeof cap.bus_info);
            } else if (errno != EACCES && errno != EPERM) {
                continue;
            }
            // The uniqueID is the by-id link name, otherwise "card@bus", otherwise the device path
            // when the card could not be read.
            node.uniqueID =
                byIdName(node.devicePath).value_or(cardAtBus.empty() ? node.devicePath.string() : cardAtBus);
            nodes.push_back(std::move(node));
        }
        // Sorting is numeric, so video2 comes before video10 whatever order /dev lists them in.
        std::sort(nodes.begin(), nodes.end(),
                  [](const CameraNode& a, const CameraNode& b) { return a.index < b.index; });
        return nodes;
    }

    // Only checks that the node opens. Returns 0 or the errno value, such as EACCES.
    int probe(const CameraNode& node) override {
        int fd = ::open(node.devicePath.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) return errno;
        ::close(fd);
        return 0;
    }

    Result<std::unique_ptr<CaptureStream>, int> open(const CameraNode& node, double fps) override {
        // Opened through libv4l2 so its format conversion applies. The stream owns fd at once, so
        // a failed configure closes it when the stream is destroyed.
        int fd = v4l2_open(node.devicePath.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) return failure(errno);
        auto stream = std::make_unique<V4L2Stream>(fd);
        if (int e = stream->configure(fps)) return failure(e);
        return std::unique_ptr<CaptureStream>(std::move(stream));
    }
};

}  // namespace

std::optional<std::string> defaultCameraName(CaptureBackend& backend) {
    std::vector<CameraNode> nodes = backend.captureNodes();
    // The lowest-numbered node is used. A node listed without a name, such as one refused for
    // permission, gives nothing.
    if (nodes.empty() || nodes.front().name.empty()) return std::nullopt;
    return nodes.front().name;
}

std::shared_ptr<CaptureBackend> CaptureBackend::v4l2() {
    return std::make_shared<V4L2Backend>();
}

}  // namespace ostrel
