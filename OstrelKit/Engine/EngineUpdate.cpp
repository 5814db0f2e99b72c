/*
 * Fills the newer update's missing nudge and unload signals from the unread one.
 */
#include "Engine/EngineUpdate.hpp"

namespace ostrel {

void EngineUpdateCarry::operator()(const EngineUpdate& unread, EngineUpdate& newer) const {
    if (!newer.nudge) newer.nudge = unread.nudge;
    if (!newer.unloadedKg) newer.unloadedKg = unread.unloadedKg;
}

}  // namespace ostrel
