#include "Analytics/CrashReportingController.hpp"

#include <QCoreApplication>
#include <QMessageBox>
#include <QMetaObject>
#include <QPushButton>
#include <algorithm>
#include <utility>

#include "Analytics/CaptureFile.hpp"
#include "Analytics/CrashCapture.hpp"
#include "Analytics/CrashSanitiser.hpp"
#include "DesignSystem/AnswerGuard.hpp"
#include "DesignSystem/WindowPresentation.hpp"
#include "Foundation/RawNames.hpp"
#include "Foundation/Files.hpp"

namespace ostrel {

namespace {

// The frame lines of a call stack; a text that is not valid UTF-8 gives none.
std::vector<std::string> frameLines(const std::string& callStack) {
    const QByteArray bytes = QByteArray::fromStdString(callStack);
    if (QString::fromUtf8(bytes).toUtf8() != bytes) return {};  // ill-formed sequences do not survive the trip
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start <= callStack.size()) {
        std::size_t end = callStack.find('\n', start);
        if (end == std::string::npos) end = callStack.size();
        if (end > start) lines.push_back(callStack.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

}  // namespace

CrashReportPayload crashReportFor(const CrashPayload& payload) {
    CrashReportPayload report;
    report.kind = std::string(rawValue(payload.kind));
    report.os = payload.osVersion;
    report.appVersion = payload.appVersion;
    report.stackHash = payload.stackHash;
    report.payloadKb = std::max<std::int64_t>(1, static_cast<std::int64_t>(payload.sanitizedStack.size() / 1024));
    return report;
}

CrashReportingController::CrashReportingController(StoredChoice choice, Analytics& analytics, std::string appVersion,
                                                   std::filesystem::path diagnosticsDir, Prompt prompt,
                                                   TimerFactory& timers, const Clock& clock)
    : choice_(std::move(choice)),
      analytics_(analytics),
      appVersion_(std::move(appVersion)),
      diagnosticsDir_(std::move(diagnosticsDir)),
      prompt_(std::move(prompt)),
      timers_(timers),
      clock_(clock) {}

CrashReportingController::~CrashReportingController() {
    if (heartbeat_) stopHangHeartbeat();
}

void CrashReportingController::start() {
    if (started_) return;
    started_ = true;

    heartbeat_ = timers_.makeTimer();
    stampHangHeartbeat();
    heartbeat_->start(HangWatchdog::heartbeatIntervalS, true, [] { stampHangHeartbeat(); });
    if (QCoreApplication* app = QCoreApplication::instance()) {
        // A slow shutdown after the event loop has ended is no hang.
        connect(app, &QCoreApplication::aboutToQuit, this, [this] {
            heartbeat_->stop();
            stopHangHeartbeat();
        });
    }

    // Files that cannot be parsed are still reported, with no frames and what this run knows instead.
    const std::vector<CaptureFileEntry> entries = readCaptureFolder(diagnosticsDir_);
    if (entries.empty()) return;
    const std::string osText = currentOsText();
    DiagnosticPayload payload;
    std::vector<std::filesystem::path> handled;
    for (const CaptureFileEntry& entry : entries) {
        std::string callStack;
        for (const std::string& frame : entry.report.frames) callStack += frame + "\n";
        CrashDiagnostic diagnostic{std::move(callStack), entry.report.osVersion.value_or(osText),
                                   entry.report.appVersion.value_or(appVersion_)};
        (entry.report.kind == CrashKind::crash ? payload.crashes : payload.hangs).push_back(std::move(diagnostic));
        handled.push_back(entry.path);
    }
    receive({payload}, [handled = std::move(handled)] {
        for (const auto& path : handled) FileSystem::real().remove(path);
    });
}

void CrashReportingController::didReceive(const std::vector<DiagnosticPayload>& payloads) {
    receive(payloads, {});
}

void CrashReportingController::receive(const std::vector<DiagnosticPayload>& payloads,
                                       std::function<void()> afterDelivery) {
    std::vector<CrashPayload> collected;
    for (const DiagnosticPayload& payload : payloads) {
        for (const CrashDiagnostic& crash : payload.crashes) collected.push_back(sanitize(CrashKind::crash, crash));
        for (const CrashDiagnostic& hang : payload.hangs) collected.push_back(sanitize(CrashKind::hang, hang));
    }
    if (collected.empty()) return;
    QMetaObject::invokeMethod(
        this,
        [this, collected = std::move(collected), afterDelivery = std::move(afterDelivery)] {
            if (deliver(collected) && afterDelivery) afterDelivery();
        },
        Qt::QueuedConnection);
}

CrashPayload CrashReportingController::sanitize(CrashKind kind, const CrashDiagnostic& diagnostic) const {
    return sanitizeCrashStack(frameLines(diagnostic.callStack), diagnostic.osVersion, diagnostic.appVersion, kind,
                              clock_.now());
}

bool CrashReportingController::deliver(const std::vector<CrashPayload>& payloads) {
    switch (choice_.get()) {
        case CrashReportingChoice::always:
            send(payloads);
            return true;
        case CrashReportingChoice::never:
            return true;
        case CrashReportingChoice::ask:
            break;
    }
    const std::optional<CrashPromptChoice> answer = prompt_();
    if (!answer) return false;
    switch (*answer) {
        case CrashPromptChoice::send:
            send(payloads);
            break;
        case CrashPromptChoice::alwaysSend:
            choice_.set(CrashReportingChoice::always);
            send(payloads);
            break;
        case CrashPromptChoice::never:
            choice_.set(CrashReportingChoice::never);
            break;
    }
    return true;
}

void CrashReportingController::send(const std::vector<CrashPayload>& payloads) {
    for (const CrashPayload& payload : payloads) analytics_.track(crashReportFor(payload), clock_.now());
}

std::optional<CrashReportingController::CrashPromptChoice> CrashReportingController::askWithMessageBox() {
    QMessageBox box;
    box.setObjectName(QStringLiteral("crashReportPrompt"));
    box.setText(QStringLiteral("Ostrel quit unexpectedly last time. Send the crash report?"));
    box.setInformativeText(QStringLiteral(
        "It contains the stack trace and system version \u2014 never your camera view, posture data or stats."));
    // Action roles keep the buttons in this order; Escape clicks "Never".
    QPushButton* sendButton = box.addButton(QStringLiteral("Send"), QMessageBox::ActionRole);
    QPushButton* alwaysButton = box.addButton(QStringLiteral("Always send"), QMessageBox::ActionRole);
    QPushButton* neverButton = box.addButton(QStringLiteral("Never"), QMessageBox::ActionRole);
    box.setDefaultButton(sendButton);
    box.setEscapeButton(neverButton);
    // It arrives by itself at a launch and sends data away: a key typed for the program the user works in, or held
    // from before, never answers it. Above the application's windows, which wait for it.
    box.setWindowModality(Qt::ApplicationModal);
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    const auto* guard = new AnswerGuard(box);
    std::optional<CrashPromptChoice> answer;
    QObject::connect(&box, &QMessageBox::buttonClicked, &box, [&](QAbstractButton* button) {
        answer = button == sendButton     ? CrashPromptChoice::send
                 : button == alwaysButton ? CrashPromptChoice::alwaysSend
                                          : CrashPromptChoice::never;
    });
    showArrivedQuestion(box, nullptr, AnswerTiming::process().keyboard);
    box.exec();
    // "Never" is stored only on the user's act: the button, Escape (which clicks it), or the window manager's close,
    // which the guard lets through only once the question has been in front of the user, and which leaves the box's
    // escape button as the one clicked. Anything else is no answer, and the question comes again at the next launch:
    // the application's quit closing the box (a logout, SIGTERM, the tray's Quit) in the same way, or a quit that came
    // before the box's own loop began, which then ends at once with nothing clicked.
    if (!answer && box.clickedButton() == neverButton && !guard->closedByQuit()) answer = CrashPromptChoice::never;
    return answer;
}

}  // namespace ostrel
