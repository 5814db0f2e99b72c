#pragma once

namespace ostrel {

// Makes OpenCV run its work in the calling thread alone. OpenCV's setting is one for the whole
// process; every part of the engine that calls OpenCV applies it when built, so any program that
// builds the engine runs it this way. On a machine of eight cores OpenCV would spread each inference
// and each presence sample over seven workers, for 40 to 60 % more CPU time per inference against a
// few milliseconds of wall time that the engine's 430-ms stride does not need.
void runOpenCVOnCallingThread();

}  // namespace ostrel
