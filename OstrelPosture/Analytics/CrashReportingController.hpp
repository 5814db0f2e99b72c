#pragma once
#include <QObject>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Analytics/Analytics.hpp"
#include "Analytics/ErrorValues.hpp"
#include "DesignSystem/Timer.hpp"
#include "Domain/Settings.hpp"
#include "Foundation/Clock.hpp"

namespace ostrel {

// One crash or hang diagnostic as the capture layer hands it over: the call stack as text, one frame
// ("<module file name> +0x<offset>") a line, and the OS text and application version recorded with it.
struct CrashDiagnostic {
    std::string callStack;
    std::string osVersion;
    std::string appVersion;
};

// The diagnostics delivered together; either list may be empty.
struct DiagnosticPayload {
    std::vector<CrashDiagnostic> crashes;
    std::vector<CrashDiagnostic> hangs;
};

// The "crash_report" event for one sanitised diagnostic; the payload size is the stack's UTF-8 bytes
// divided by 1024, remainder dropped, at least 1.
CrashReportPayload crashReportFor(const CrashPayload& payload);

// Reports the crashes and hangs of earlier runs: each diagnostic is sanitised, the user's stored choice
// (or, while it is "ask", one prompt per delivery) decides, and one "crash_report" event per diagnostic
// goes to the analytics hub. Only the hash and the size of a stack leave the machine. A prompt that gets no answer
// (the application quit beside it) stores and sends nothing, and the capture files stay for the next launch. Lives
// on the GUI thread.
class CrashReportingController : public QObject {
    Q_OBJECT
public:
    enum class CrashPromptChoice { send, alwaysSend, never };

    // The stored choice, read and written through the settings (the composition binds them).
    struct StoredChoice {
        std::function<CrashReportingChoice()> get;
        std::function<void(CrashReportingChoice)> set;
    };
    // Asks the user; the program shows a message box (askWithMessageBox), tests answer directly. None: no answer.
    using Prompt = std::function<std::optional<CrashPromptChoice>()>;

    CrashReportingController(StoredChoice choice, Analytics& analytics, std::string appVersion,
                             std::filesystem::path diagnosticsDir, Prompt prompt = &askWithMessageBox,
                             TimerFactory& timers = QtTimerFactory::shared(),
                             const Clock& clock = SystemClock::shared());
    ~CrashReportingController() override;

    // Once (later calls do nothing): hands the capture files of earlier runs to didReceive, deleting each
    // once its delivery is decided, whatever the choice; and starts the GUI thread's hang heartbeat.
    void start();
    // Sanitises crashes, then hangs, payload by payload, on the caller's thread, then delivers them all
    // together on the GUI thread (dropped if the controller is gone by then). Callable from any thread.
    void didReceive(const std::vector<DiagnosticPayload>& payloads);

    // The user's answer; none when the application's quit closed the question, which is no answer. Escape, "Never"
    // and the window manager's close answer "Never".
    static std::optional<CrashPromptChoice> askWithMessageBox();

private:
    void receive(const std::vector<DiagnosticPayload>& payloads, std::function<void()> afterDelivery);
    CrashPayload sanitize(CrashKind kind, const CrashDiagnostic& diagnostic) const;
    // Whether the delivery was decided: false only when the prompt got no answer.
    bool deliver(const std::vector<CrashPayload>& payloads);
    void send(const std::vector<CrashPayload>& payloads);

    StoredChoice choice_;
    Analytics& analytics_;
    std::string appVersion_;
    std::filesystem::path diagnosticsDir_;
    Prompt prompt_;
    TimerFactory& timers_;
    const Clock& clock_;
    bool started_ = false;
    std::unique_ptr<Timer> heartbeat_;
};

}  // namespace ostrel
