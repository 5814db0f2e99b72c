#pragma once
#include <string>

#include <opencv2/core.hpp>

namespace ostrel {

// The description of an OpenCV failure as one line. OpenCV's own text ends in a line feed and may
// span several lines; our diagnostics are single lines.
std::string describeOpenCVError(const cv::Exception& error);

}  // namespace ostrel
