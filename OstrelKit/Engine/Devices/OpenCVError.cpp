/*
 * Turns an OpenCV exception's text into one line: line breaks become spaces, and trailing spaces
 * are dropped.
 */
#include "Engine/Devices/OpenCVError.hpp"

#include <algorithm>

namespace ostrel {

std::string describeOpenCVError(const cv::Exception& error) {
    std::string text = error.what();
    std::replace_if(
        text.begin(), text.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

}  // namespace ostrel
