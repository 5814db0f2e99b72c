#pragma once
#include <functional>
#include <string>
#include <vector>

#include "Analytics/Analytics.hpp"

namespace ostrel::test {

// A sink that keeps what reached it, in order: the events, and a log of "send <name>" / "flush".
// `onSend` lets a test act while the sink is in the middle of a delivery.
class RecordingSink final : public AnalyticsSink {
public:
    void send(const AnalyticsEvent& event) override {
        events.push_back(event);
        log.push_back("send " + std::string(rawValue(event.name)));
        if (onSend) onSend(event);
    }
    void flush() override { log.push_back("flush"); }

    std::vector<AnalyticsEvent> events;
    std::vector<std::string> log;
    std::function<void(const AnalyticsEvent&)> onSend;
};

}  // namespace ostrel::test
