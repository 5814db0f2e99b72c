// The application's side of analytics and crash reporting: delivery over the network and the crash capture.
// The events themselves and their sinks live in OstrelKit/Analytics.
#pragma once
#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <cstddef>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "DesignSystem/Timer.hpp"
#include "Foundation/OstrelJSON.hpp"
#include "Foundation/Time.hpp"

class QNetworkReply;

namespace ostrel {

// One event as the capture client queues it.
struct CaptureEvent {
    std::string name;
    OstrelJSON::Json properties = OstrelJSON::Json::object();
    Instant capturedAt;
};

// The ingestion address for a configured host: "<host>/batch/". The host must be https; plain http is
// accepted only for a loopback host (127.0.0.0/8, ::1, localhost), which the tests use. Nothing for an
// empty, unparsable or refused host.
std::optional<QUrl> captureBatchUrl(std::string_view host);

// Seconds to wait before the next attempt after `failures` failed attempts in a row (1 or more):
// 5 s, doubling, at most 5 min.
double captureRetryDelayS(int failures);

// Our small client of the product-analytics service. Events wait in a bounded queue (the oldest go
// first when it is full) and leave as one gzip-compressed JSON batch per request: every 30 s, as soon
// as 20 are queued, or on flush(). One request is in flight at a time. Network errors and 5xx answers
// put the batch back in front of the queue and try again after a growing delay; any other answer
// (2xx included) is final for that batch, so a 4xx drops it. TLS peers are always verified: this
// client never ignores an SSL error. Nothing is written to disk and nothing is logged, the key least
// of all.
//
// Lives on the GUI thread, like its network manager: every member function must be called there.
// Other threads reach it through queued calls (see PostHogSink).
class CaptureClient : public QObject {
    Q_OBJECT
public:
    static constexpr std::size_t maxQueuedEvents = 1000;
    static constexpr std::size_t flushAtEvents = 20;
    static constexpr double flushIntervalS = 30.0;
    static constexpr int requestTimeoutMs = 30'000;

    explicit CaptureClient(TimerFactory& timers = QtTimerFactory::shared(), QObject* parent = nullptr);
    ~CaptureClient() override;

    // Sets the project key and the batch address used from the next request on.
    void setup(std::string apiKey, QUrl batchUrl);
    // Every later capture is filed under this identifier.
    void identify(std::string distinctID);
    // Queues one event; an event whose properties cannot be written as JSON (a non-finite number) is dropped.
    void capture(const CaptureEvent& event);
    // Sends what is queued now, unless a request is in flight or a retry is already waiting.
    void flush();

    // The process-wide client. Made on the GUI thread at first use and never destroyed, so calls queued
    // to it from other threads always find it.
    static CaptureClient& shared();

Q_SIGNALS:
    // A request has ended, whatever its outcome.
    void requestFinished();

private:
    void sendBatch();
    void finished(QNetworkReply* reply);

    QNetworkAccessManager network_;
    std::string apiKey_;
    QUrl batchUrl_;
    std::string distinctID_;
    std::deque<std::string> queued_;  // each event already written as JSON
    std::vector<std::string> inFlight_;
    QPointer<QNetworkReply> reply_;
    int failures_ = 0;
    std::unique_ptr<Timer> flushTimer_;
    std::unique_ptr<Timer> retryTimer_;
};

}  // namespace ostrel
