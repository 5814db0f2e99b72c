/*
 * Turns each analytics event into a capture event and hands every client call to the client's own
 * thread as a queued call, so the sink never touches the client directly. The factory queues setup
 * and identify before it returns the sink, and queued calls to one object run in posting order, so
 * events follow setup.
 */
#include "Analytics/PostHogSink.hpp"

#include <QMetaObject>
#include <utility>

#include "Foundation/RawNames.hpp"

namespace ostrel {

PostHogSink::PostHogSink(CaptureClient& client, const Clock& clock) : client_(client), clock_(clock) {}

void PostHogSink::send(const AnalyticsEvent& event) {
    CaptureEvent captured{std::string(rawValue(event.name)), OstrelJSON::Json::object(), clock_.now()};
    // Parameters go in first, so the session_id set next overwrites any parameter of that name.
    for (const auto& [key, value] : event.params) captured.properties[key] = toJson(value);
    captured.properties["session_id"] = event.sessionID.toString();
    // The job holds the client's pointer, not the sink, so it still runs if the sink is gone.
    CaptureClient* client = &client_;
    QMetaObject::invokeMethod(
        client, [client, captured = std::move(captured)] { client->capture(captured); }, Qt::QueuedConnection);
}

void PostHogSink::flush() {
    CaptureClient* client = &client_;
    QMetaObject::invokeMethod(
        client, [client] { client->flush(); }, Qt::QueuedConnection);
}

std::shared_ptr<AnalyticsSink> makePostHogSink(std::string_view apiKey, std::string_view host,
                                               const std::string& distinctID, CaptureClient& client,
                                               const Clock& clock) {
    // An empty key or a refused host returns null before anything is queued to the client.
    if (apiKey.empty()) return nullptr;
    auto batchUrl = captureBatchUrl(host);
    if (!batchUrl) return nullptr;
    CaptureClient* target = &client;
    QMetaObject::invokeMethod(
        target,
        [target, key = std::string(apiKey), url = *batchUrl, distinctID] {
            target->setup(key, url);
            target->identify(distinctID);
        },
        Qt::QueuedConnection);
    return std::make_shared<PostHogSink>(client, clock);
}

}  // namespace ostrel
