#pragma once
#include <filesystem>
#include <stdexcept>
#include <string>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "Domain/ModelOutput.hpp"
#include "Engine/Devices/FrameConversion.hpp"

// Sample photos of Debian's opencv-doc package, turned into model frames.
namespace ostrel::test {

inline std::filesystem::path samplePhoto(const std::string& name) {
    return std::filesystem::path("/usr/share/doc/opencv-doc/examples/data") / name;
}

// The picture's `crop` (its centred 4:3 part when empty) scaled to a 384 x 288 RGB frame. Throws when
// the picture is missing (the package that ships it is not installed).
inline FrameBuffer pictureFrame(const std::filesystem::path& path, cv::Rect crop = {}) {
    cv::Mat bgr = cv::imread(path.string(), cv::IMREAD_COLOR);
    if (bgr.empty()) throw std::runtime_error("missing picture " + path.string());
    cv::Mat rgb;
    cv::cvtColor(bgr, rgb, cv::COLOR_BGR2RGB);
    if (crop.area() > 0) rgb = rgb(crop).clone();
    return FrameConversion::toModelFrame(rgb.data, rgb.cols, rgb.rows, rgb.step);
}

// A sample photo of opencv-doc as a frame (see pictureFrame).
inline FrameBuffer photoFrame(const std::string& name, cv::Rect crop = {}) {
    return pictureFrame(samplePhoto(name), crop);
}

// messi5.jpg cut to 4:3 around the player's face, so that the face spans about 63 px at 384 x 288.
inline FrameBuffer facePhotoFrame() {
    return photoFrame("messi5.jpg", cv::Rect(125, 22, 240, 180));
}

}  // namespace ostrel::test
