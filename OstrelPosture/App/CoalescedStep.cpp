/*
 * pending_ blocks further queued calls until the step runs; clearing it before step_() lets the
 * step trigger another run.
 */
#include "App/CoalescedStep.hpp"

namespace ostrel {

CoalescedStep::CoalescedStep(std::function<void()> step, QObject* parent) : QObject(parent), step_(std::move(step)) {}

void CoalescedStep::trigger() {
    if (pending_) return;
    pending_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            pending_ = false;
            step_();
        },
        Qt::QueuedConnection);
}

}  // namespace ostrel
