#include "Nudge/NudgePanelController.hpp"

namespace ostrel {

NudgePanelController::NudgePanelController(TimerFactory& timers, QObject* parent) : QObject(parent), timers_(timers) {}

void NudgePanelController::show(const NudgeKind&, bool, bool) {}

void NudgePanelController::showFlash(double, bool) {}

}  // namespace ostrel
