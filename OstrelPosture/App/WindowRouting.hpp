#pragma once
#include <QObject>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "App/HeldActions.hpp"
#include "App/StoredReadAhead.hpp"
#include "Dashboard/DashboardGathering.hpp"
#include "Domain/RunConditions.hpp"
#include "Foundation/Clock.hpp"
#include "Settings/SettingsView/SettingsContext.hpp"
#include "Settings/SettingsView/SettingsTab.hpp"

class QWidget;

namespace ostrel {

class AppSettings;
class CalibrationStore;
class ContextHintModel;
class DayStore;
class Executor;
class L3NotificationController;
class MCPInboxWatcher;
class PostureCoordinator;
class SessionModel;

// The application's window routes: settings on a tab, the dashboard, the recalibration guide, and re-opening. It
// decides what each window gets; the window controllers show it.
//
// A GUI-thread object. The parts it reads are asked for at each call, so routes taken before the composition has
// made them see none.
class WindowRouter final : public QObject {
    Q_OBJECT
public:
    // What the routes read, at the moment of each call.
    struct Parts {
        AppSettings& settings;
        std::function<PostureCoordinator*()> coordinator;
        std::function<DayStore*()> dayStore;
        // What the dashboard shows before the engine is there: the day as the coordinator will begin it.
        std::function<std::optional<EngineUpdate>()> startingUpdate = [] { return std::nullopt; };
        std::function<ContextHintModel*()> contextHint;
        std::function<MCPInboxWatcher*()> mcpInbox;
        std::function<SessionModel&()> session;
        L3NotificationController* l3Controller = nullptr;
        // The application worker: the store calls of the settings window run there.
        Executor& worker;
        // Where the windows read stored files before the engine can answer for them (the dashboard's days, the
        // calibration profile, the MCP audit log): not the worker, which may be busy loading the model for
        // seconds. The stores keep these reads apart from the engine's saves and the worker's calls.
        Executor& dayReads;
        // The calibration store, once the composition has made it; null before.
        std::function<std::shared_ptr<CalibrationStore>()> calibrationStore = [] { return nullptr; };
        // The support folder; none when the system names none.
        std::function<std::optional<std::filesystem::path>()> supportFolder;
        std::function<void()> switchAnalyticsOff;
        // After a successful calibration: stores the calibration's camera and displays and re-checks the hint.
        std::function<void()> onCalibrated;
        const Clock& clock = SystemClock::shared();
    };

    // The window controllers, as the routes call them.
    struct Presenters {
        std::function<void(AppSettings&, SettingsTab, SettingsContext)> showSettings;
        // The open settings windows take the engine's parts from a newer context.
        std::function<void(const SettingsContext&)> updateSettings = [](const SettingsContext&) {};
        std::function<void(const DashboardInputs&)> showDashboard;
        // New figures for the open dashboard window, where it stands; nothing once it was closed.
        std::function<void(const DashboardInputs&)> refreshDashboard = [](const DashboardInputs&) {};
        std::function<void(PostureCoordinator&, std::function<void()> onCalibrated)> showGuide;
        std::function<void(SessionModel&)> showSignIn;
        // The open onboarding window, or null.
        std::function<QWidget*()> onboardingWindow;
    };

    WindowRouter(Parts parts, Presenters presenters, QObject* parent = nullptr);
    ~WindowRouter() override;

    // A new settings window on `tab` with the context of this moment.
    void openSettings(SettingsTab tab);
    // A dashboard with the figures of the moment the stored days have been read: the coordinator's newest update
    // once the engine has published one by then, else today as the engine will take it up from the stored day.
    // Such an early dashboard, while it stays the open one, takes the engine's first update once the parts arrived.
    void openDashboard();
    // The recalibration guide over the coordinator. Asked for before the engine's parts arrived, from anywhere, it
    // is held and opens once they arrive.
    void openRecalibration();
    // Carries out `action` with the engine's parts: at once once they have arrived, else held until they do. The
    // router lives as long as the process, so a held action is carried out also when its window has been closed.
    void holdForEngine(EngineAction action, EngineWork work);
    // A pause choice from the tray, its end reckoned when it was chosen; carried out as held actions are.
    void pause(EngineAction choice, PauseEnd end);
    // The composition has made the engine's parts (the coordinator and the inbox watcher): the engine's side of
    // each action held for them is queued once, in the order taken, then open settings windows take the parts all
    // at once, and an early dashboard takes the engine's first update (at once when the engine has published
    // already). What a window loads from the engine through the parts (the profile) comes after the held actions'
    // engine work, so it shows a held delete. What a held action does once the engine has answered (the reset's
    // "all" audit entry) shows in every window that holds the parts by then: the watcher says the entry is written
    // and each MCP pane loads its list again, also one opened after the reset was asked for. Nothing
    // before the coordinator exists; calling it again hands over only what is new.
    void partsArrived();
    // The application quits: one line on standard error names the held actions that will not be carried out;
    // nothing when none is held.
    void reportHeldOnQuit() const;
    // Another copy asked this one to re-open: an open onboarding window comes forward, else a dashboard opens; while
    // a modal dialog is open, that dialog comes forward instead.
    void reopen();

    // Reads the stored calibration profile and the MCP audit log's newest entries once, off the GUI thread, so that
    // a Calibration or MCP pane opened before the engine shows them from its first frame. Nothing in this process
    // changes those files before the hand-over, after which the engine and the inbox watcher answer for them.
    void readStoredAhead();

    // The settings window's context as the routes hand it over. The engine's parts are in it only from the
    // hand-over on: until then every action that needs them is held, whichever window asks, so it runs once.
    SettingsContext settingsContext();

private:
    // Reads the stored days and hands the dashboard's inputs to `show`.
    void gatherDashboard(std::function<void(WindowRouter&, const DashboardInputs&)> show);
    // Read the stored profile and audit for a settings window that has no engine to ask yet.
    ReadStoredProfile storedProfileReader();
    ReadStoredAudit storedAuditReader();
    // The engine's first update: an early dashboard that is still the open one takes it.
    void followEngine();
    // The coordinator exists and holds an update the engine published.
    bool engineHasPublished();

    Parts parts_;
    Presenters presenters_;
    std::unique_ptr<DashboardGathering> gathering_;
    // What was asked of the engine before its parts arrived.
    HeldActions held_;
    bool partsHandedOver_ = false;
    // The stored files as read ahead; settings windows that ask before a read is in wait for that one read.
    StoredReadAhead<std::optional<CalibrationProfile>> profileReadAhead_;
    StoredReadAhead<std::vector<MCPAuditEntry>> auditReadAhead_;
    // The dashboard shown last was built before the engine published.
    bool dashboardBeforeEngine_ = false;
    bool followingEngine_ = false;
};

}  // namespace ostrel
