#include "Engine/Devices/OpenCVThreads.hpp"

#include <opencv2/core/utility.hpp>

namespace ostrel {

void runOpenCVOnCallingThread() {
    // Setting the count rebuilds OpenCV's worker pool: only when it differs.
    if (cv::getNumThreads() != 1) cv::setNumThreads(1);
}

}  // namespace ostrel
