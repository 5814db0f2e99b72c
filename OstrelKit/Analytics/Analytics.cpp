/*
 * Implements the analytics hub. Each public call copies its arguments into a job posted on the
 * executor, and only that job reads or changes the flag, the remote sink or the account. deliver
 * is the shared end point used by track's jobs, by trackNow and by switchOn, so the toggled-on
 * event is routed like any other.
 */
#include "Analytics/Analytics.hpp"

#include <utility>

namespace ostrel {

Analytics::Analytics(Executor& executor, std::shared_ptr<AnalyticsSink> local, std::shared_ptr<AnalyticsSink> remote,
                     bool enabled, Uuid sessionID)
    : executor_(executor),
      local_(std::move(local)),
      remote_(enabled ? std::move(remote) : nullptr),
      enabled_(enabled),
      sessionID_(sessionID) {}

void Analytics::setEnabled(bool on, RemoteSinkFactory remoteFactory, Instant now) {
    executor_.post([this, on, factory = std::move(remoteFactory), now] {
        // The comparison runs inside the job, against the flag as earlier queued jobs left it: two
        // posts of true in a row switch on once and record one analytics_toggled event.
        if (on == enabled_) return;
        if (on)
            switchOn(factory, now);
        else
            switchOff(now);
    });
}

void Analytics::identify(std::optional<AccountInfo> account) {
    executor_.post([this, account = std::move(account)]() mutable { account_ = std::move(account); });
}

AnalyticsEvent Analytics::makeEvent(EventName name, AnalyticsParams params, Instant at) const {
    return AnalyticsEvent{name, std::move(params), sessionID_, at};
}

void Analytics::deliver(const AnalyticsEvent& event) {
    local_->send(event);
    if (enabled_ && remote_) remote_->send(event);
}

void Analytics::switchOff(Instant now) {
    // The flag and the remote go first, so that nothing recorded from here on can leave the machine.
    enabled_ = false;
    std::shared_ptr<AnalyticsSink> detached = std::move(remote_);
    remote_ = nullptr;
    AnalyticsEvent event = makeEvent(AnalyticsToggledPayload::name, payloadParams(AnalyticsToggledPayload{false}), now);
    local_->send(event);
    if (detached) {
        // The detached sink is reached directly because deliver would now skip it, enabled_ being
        // false.
        detached->send(event);
        detached->flush();
    }
}

void Analytics::switchOn(const RemoteSinkFactory& remoteFactory, Instant now) {
    enabled_ = true;
    remote_ = remoteFactory ? remoteFactory() : nullptr;
    trackNow(AnalyticsToggledPayload{true}, now);
}

}  // namespace ostrel
