#pragma once
#include "Foundation/Uuid.hpp"

namespace ostrel::test {

// The run the event tests' events belong to; the event files write it in upper case.
inline const Uuid runID = *Uuid::parse("0f8e2c4a-9b1d-4e6f-a3c5-7d9e1b2f4a60");

}  // namespace ostrel::test
