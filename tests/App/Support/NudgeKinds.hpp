#pragma once
#include "Domain/Nudge.hpp"

namespace ostrel::test {

// A load lead as the engine sends it: 15.2 kg on the neck, the weight of a watermelon.
inline const NudgeKind kLoadLead{NudgeKind::LoadLead{15.2, ReferenceObject::watermelon}};

}  // namespace ostrel::test
