#pragma once
#include <string>
#include <variant>
#include <vector>

#include "App/SystemObservers.hpp"

namespace ostrel::test {

// A run event's case name, with the power state for lowPowerChanged ("lowPowerChanged(true)").
inline std::string eventName(const RunEvent& event) {
    static constexpr const char* names[] = {
        "presenceLost", "userPaused",         "pauseExpired",      "cameraOccupied", "lowPowerChanged",
        "calibrated",   "calibrationCleared", "presenceRegained",  "userResumed",    "cameraFreed",
        "cameraGone",   "permissionDenied",   "permissionGranted", "lidClosed",      "lidOpened",
        "screenLocked", "screenUnlocked"};
    static_assert(std::size(names) == std::variant_size_v<decltype(RunEvent::value)>);
    std::string name = names[event.value.index()];
    if (const auto* power = std::get_if<RunEvent::LowPowerChanged>(&event.value)) {
        name += power->on ? "(true)" : "(false)";
    }
    return name;
}

// What the system observers submitted, by name; take() hands over what came since the last take().
class EventLog {
public:
    SystemObservers::Submit submit() {
        return [this](const RunEvent& event) { names_.push_back(eventName(event)); };
    }
    std::vector<std::string> take() { return std::exchange(names_, {}); }
    const std::vector<std::string>& all() const { return names_; }

private:
    std::vector<std::string> names_;
};

}  // namespace ostrel::test
