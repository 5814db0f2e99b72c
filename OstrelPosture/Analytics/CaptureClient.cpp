/*
 * Delivers analytics events to the capture service's batch endpoint. capture writes each event as
 * JSON text and queues it. sendBatch moves the whole queue into inFlight_, wraps it with the key,
 * gzips it and posts it. finished either drops the batch or puts it back at the queue's front with
 * a backoff timer. reply_, retryTimer_ and the queue together gate sendBatch, so at most one
 * request is outstanding and nothing goes out while a retry waits. The flush timer, the size
 * trigger and flush() all go through sendBatch.
 */
#include "Analytics/CaptureClient.hpp"

#include <QCoreApplication>
#include <QHostAddress>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QThread>
#include <algorithm>
#include <cmath>
#include <utility>

#include "Analytics/Gzip.hpp"
#include "Foundation/Uuid.hpp"

namespace ostrel {

namespace {

// The name is compared case-insensitively; any other host must be an IP literal in a loopback
// range, so a name that only resolves to loopback is refused.
bool isLoopbackHost(const QString& host) {
    if (host.compare(QStringLiteral("localhost"), Qt::CaseInsensitive) == 0) return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

// {"api_key":..,"batch":[..]}: the events are already JSON text, so the batch is put together as text.
std::optional<std::string> batchBody(const std::string& apiKey, const std::vector<std::string>& events) {
    // The key goes through the serializer so quotes or backslashes in it are escaped, while events
    // are pasted verbatim. Key k with events {"a":1} and {"b":2} gives
    // {"api_key":"k","batch":[{"a":1},{"b":2}]}.
    auto key = OstrelJSON::serialize(OstrelJSON::Json(apiKey));
    if (!key) return std::nullopt;
    std::string body = "{\"api_key\":" + key.value() + ",\"batch\":[";
    for (std::size_t i = 0; i < events.size(); ++i) {
        if (i > 0) body += ',';
        body += events[i];
    }
    body += "]}";
    return body;
}

}  // namespace

std::optional<QUrl> captureBatchUrl(std::string_view host) {
    if (host.empty()) return std::nullopt;
    QUrl url(QString::fromUtf8(host.data(), static_cast<qsizetype>(host.size())), QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty()) return std::nullopt;
    const QString scheme = url.scheme().toLower();
    if (scheme != QStringLiteral("https") && !(scheme == QStringLiteral("http") && isLoopbackHost(url.host()))) {
        return std::nullopt;
    }
    QString path = url.path();
    while (path.endsWith(QLatin1Char('/'))) path.chop(1);
    url.setPath(path + QStringLiteral("/batch/"));
    // Any query or fragment given with the host is dropped.
    url.setQuery(QString());
    url.setFragment(QString());
    return url;
}

double captureRetryDelayS(int failures) {
    constexpr double firstS = 5.0, maxS = 300.0;
    if (failures <= 1) return firstS;
    // One failure gives 5 s, two 10, three 20, and seven would give 320, which is capped at 300;
    // counts of 0 or less are treated as 1.
    return std::min(maxS, firstS * std::pow(2.0, std::min(failures - 1, 16)));
}

CaptureClient::CaptureClient(TimerFactory& timers, QObject* parent)
    : QObject(parent), flushTimer_(timers.makeTimer()), retryTimer_(timers.makeTimer()) {
    flushTimer_->start(flushIntervalS, true, [this] { sendBatch(); });
}

CaptureClient::~CaptureClient() {
    // reply_ is a QPointer and is null once the reply is gone. Disconnecting before abort keeps
    // the abort's finished signal away from a client being destroyed.
    if (reply_) {
        reply_->disconnect(this);
        reply_->abort();
    }
}

void CaptureClient::setup(std::string apiKey, QUrl batchUrl) {
    apiKey_ = std::move(apiKey);
    batchUrl_ = std::move(batchUrl);
}

void CaptureClient::identify(std::string distinctID) {
    distinctID_ = std::move(distinctID);
}

void CaptureClient::capture(const CaptureEvent& event) {
    // The distinct id is the one current at capture time, not at send time, and each event gets a
    // fresh random UUID.
    OstrelJSON::Json json = {{"distinct_id", distinctID_},
                             {"event", event.name},
                             {"properties", event.properties},
                             {"timestamp", OstrelJSON::formatDate(event.capturedAt)},
                             {"uuid", Uuid::random().toLowerString()}};
    auto text = OstrelJSON::serialize(json);
    // A failed serialization drops only this event.
    if (!text) return;
    // The queue is trimmed from the front, so past 1000 events the oldest go.
    queued_.push_back(std::move(text.value()));
    while (queued_.size() > maxQueuedEvents) queued_.pop_front();
    // The 20th queued event triggers a send, still subject to sendBatch's own gates.
    if (queued_.size() >= flushAtEvents) sendBatch();
}

void CaptureClient::flush() {
    sendBatch();
}

void CaptureClient::sendBatch() {
    // Events wait in the queue until setup provides both a key and a valid URL.
    if (reply_ || retryTimer_->isActive() || queued_.empty() || apiKey_.empty() || !batchUrl_.isValid()) return;
    // The whole queue moves, not just 20 events, so one batch may hold up to 1000.
    inFlight_.assign(std::make_move_iterator(queued_.begin()), std::make_move_iterator(queued_.end()));
    queued_.clear();
    auto body = batchBody(apiKey_, inFlight_);
    auto compressed = body ? gzipCompress(*body) : std::nullopt;
    if (!compressed) {  // cannot happen with valid JSON text; the batch could never be sent, so it goes
        inFlight_.clear();
        return;
    }
    QNetworkRequest request(batchUrl_);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    request.setRawHeader(QByteArrayLiteral("Content-Encoding"), QByteArrayLiteral("gzip"));
    request.setTransferTimeout(requestTimeoutMs);
    // A redirect would resend the batch somewhere we did not choose; it counts as a final answer instead.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    QNetworkReply* reply =
        network_.post(request, QByteArray(compressed->data(), static_cast<qsizetype>(compressed->size())));
    // finished clears reply_ again, which reopens sendBatch.
    reply_ = reply;
    connect(reply, &QNetworkReply::finished, this, [this, reply] { finished(reply); });
}

void CaptureClient::finished(QNetworkReply* reply) {
    // deleteLater rather than delete, because the reply is still emitting finished and is read
    // below.
    reply->deleteLater();
    reply_ = nullptr;
    // The status is 0 when the reply carries no HTTP status, that is, no answer was received.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const bool retry = status == 0 || status >= 500;  // no answer at all (network, TLS, timeout) or a server fault
    if (retry) {
        // Returned events go in front of those captured meanwhile, keeping capture order; trimming
        // then drops the returned events first.
        queued_.insert(queued_.begin(), std::make_move_iterator(inFlight_.begin()),
                       std::make_move_iterator(inFlight_.end()));
        while (queued_.size() > maxQueuedEvents) queued_.pop_front();
        inFlight_.clear();
        // The count rises before the delay is computed, so the first failure waits 5 s. sendBatch
        // refuses while this timer is active, so flush and the size trigger also wait.
        retryTimer_->start(captureRetryDelayS(++failures_), false, [this] { sendBatch(); });
    } else {
        inFlight_.clear();
        failures_ = 0;
        // Events captured during the request may already reach the threshold, so they are sent
        // without waiting for the flush timer.
        if (queued_.size() >= flushAtEvents) sendBatch();
    }
    Q_EMIT requestFinished();
}

CaptureClient& CaptureClient::shared() {
    // Built once. Off the GUI thread, construction runs on the application thread through a
    // blocking queued call, so the client and its network manager belong to that thread. Without
    // an application, it is built on the calling thread.
    static CaptureClient* client = [] {
        CaptureClient* made = nullptr;
        auto make = [&made] { made = new CaptureClient(QtTimerFactory::shared()); };
        QCoreApplication* app = QCoreApplication::instance();
        if (app && QThread::currentThread() != app->thread()) {
            QMetaObject::invokeMethod(app, make, Qt::BlockingQueuedConnection);
        } else {
            make();
        }
        return made;
    }();
    return *client;
}

}  // namespace ostrel
