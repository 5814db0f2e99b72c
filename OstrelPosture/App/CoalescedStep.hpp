#pragma once
#include <QObject>
#include <functional>

namespace ostrel {

// One step queued on the GUI thread for any number of triggers: the first trigger queues the step, later ones
// before it runs add nothing, so several changes in one turn of the event loop give one step that reads the
// newest values. Queued on this object: destroying it drops a step not yet run.
class CoalescedStep final : public QObject {
    Q_OBJECT
public:
    explicit CoalescedStep(std::function<void()> step, QObject* parent = nullptr);

    void trigger();

private:
    std::function<void()> step_;
    bool pending_ = false;
};

}  // namespace ostrel
