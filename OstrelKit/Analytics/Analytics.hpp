#pragma once
#include <functional>
#include <memory>
#include <optional>

#include "Analytics/AnalyticsEvent.hpp"
#include "Analytics/EventPayloads.hpp"
#include "Domain/Account.hpp"
#include "Foundation/Executor.hpp"
#include "Foundation/Time.hpp"
#include "Foundation/Uuid.hpp"

namespace ostrel {

// Where recorded events go. Sinks are called only from jobs on the telemetry executor, one call at
// a time; they handle their own failures and report nothing back.
class AnalyticsSink {
public:
    virtual ~AnalyticsSink() = default;
    virtual void send(const AnalyticsEvent& event) = 0;
    // Pushes out whatever the sink has buffered.
    virtual void flush() = 0;
};

using RemoteSinkFactory = std::function<std::shared_ptr<AnalyticsSink>()>;

// The one entry point for analytics. Every event goes to the local sink, and to the remote sink
// only while analytics is enabled and a remote sink exists. All state is touched only by jobs on
// `executor` (the telemetry executor); the public operations post one job each and return at once,
// so they may be called from any thread. Code that already runs in a job on that executor (the
// error reporter) records synchronously through trackNow. Jobs hold the hub by reference: it must
// outlive the executor's queue (drain or destroy the executor first).
class Analytics {
public:
    // A remote sink is kept only when `enabled` is true; the account starts empty.
    Analytics(Executor& executor, std::shared_ptr<AnalyticsSink> local, std::shared_ptr<AnalyticsSink> remote,
              bool enabled, Uuid sessionID);
    Analytics(const Analytics&) = delete;
    Analytics& operator=(const Analytics&) = delete;

    // Records one event at `at`, stamped with this run's identifier.
    template <AnalyticsPayload P>
    void track(const P& payload, Instant at) {
        executor_.post([this, event = makeEvent(P::name, payloadParams(payload), at)] { deliver(event); });
    }

    // Switches analytics on or off; does nothing when the flag already has that value. Switching off
    // takes the remote sink away before anything else, so no later event reaches it: the remote still
    // receives the analytics_toggled event (enabled false) and one flush, and is then dropped.
    // Switching on makes a new remote through `remoteFactory` (none without a factory) and records
    // analytics_toggled (enabled true).
    void setEnabled(bool on, RemoteSinkFactory remoteFactory, Instant now);

    // Stores the signed-in account (or none); nothing is recorded and events never carry it.
    void identify(std::optional<AccountInfo> account);

    // Only from a job running on this hub's executor: records at once.
    template <AnalyticsPayload P>
    void trackNow(const P& payload, Instant at) {
        deliver(makeEvent(P::name, payloadParams(payload), at));
    }

    Executor& executor() const { return executor_; }
    const Uuid& sessionID() const { return sessionID_; }

    // Only from a job on the executor (or while it is idle).
    bool enabled() const { return enabled_; }
    bool hasRemote() const { return remote_ != nullptr; }
    const std::optional<AccountInfo>& account() const { return account_; }

private:
    AnalyticsEvent makeEvent(EventName name, AnalyticsParams params, Instant at) const;
    void deliver(const AnalyticsEvent& event);
    void switchOff(Instant now);
    void switchOn(const RemoteSinkFactory& remoteFactory, Instant now);

    Executor& executor_;
    std::shared_ptr<AnalyticsSink> local_;
    std::shared_ptr<AnalyticsSink> remote_;
    bool enabled_;
    Uuid sessionID_;
    std::optional<AccountInfo> account_;
};

}  // namespace ostrel
