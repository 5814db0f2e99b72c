#pragma once
#include <memory>
#include <string>
#include <string_view>

#include "Analytics/Analytics.hpp"
#include "Analytics/CaptureClient.hpp"
#include "Foundation/Clock.hpp"

namespace ostrel {

// The remote analytics sink: hands each event to the capture client, with the event's parameters as its
// properties plus "session_id" (the run identifier, upper-case), which replaces a parameter of that name.
// The capture time is the moment the sink is called; the event's own timestamp is not passed on.
//
// send() and flush() are called on the telemetry executor's thread; the client lives on the GUI thread,
// so both only queue a call to it and return. The client must outlive every call of the sink (the shared
// client lives for the whole process).
class PostHogSink final : public AnalyticsSink {
public:
    PostHogSink(CaptureClient& client, const Clock& clock);
    void send(const AnalyticsEvent& event) override;
    void flush() override;

private:
    CaptureClient& client_;
    const Clock& clock_;
};

// The sink, with the client set up for the project key and the host and identified as `distinctID`; nothing
// when the key or the host is empty or the host is refused (see captureBatchUrl). Nothing is reported either
// way. The composition passes the build's key and host and the device identifier.
std::shared_ptr<AnalyticsSink> makePostHogSink(std::string_view apiKey, std::string_view host,
                                               const std::string& distinctID,
                                               CaptureClient& client = CaptureClient::shared(),
                                               const Clock& clock = SystemClock::shared());

}  // namespace ostrel
