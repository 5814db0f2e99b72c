#pragma once
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "App/HeldActions.hpp"
#include "Domain/Account.hpp"
#include "Domain/Calibration.hpp"
#include "MCP/MCPAuditEntry.hpp"

class QFileDialog;
class QMessageBox;

namespace ostrel {

class Executor;
class PostureCoordinator;
class DayStore;
class L3NotificationController;
class MCPInboxWatcher;
class SessionModel;

// The modal questions of the settings window. Each gets the fully set-up dialog and runs it; tests answer them
// instead. The defaults run the dialog modally.
struct SettingsDialogs {
    // Runs the export's save dialog; QDialog::Accepted with a selected file means "write there".
    std::function<int(QFileDialog&)> runSave;
    // Runs a question whose answer deletes the user's data ("Delete all data?", "Delete account?"); the caller reads
    // the clicked button afterwards. The default answers no key or click until it has held the keyboard a while.
    std::function<void(QMessageBox&)> runAlert;

    static SettingsDialogs modal();
};

// Reads the calibration profile as stored, away from the GUI thread, and hands it to `done` on the GUI thread.
using ReadStoredProfile = std::function<void(std::function<void(std::optional<CalibrationProfile>)> done)>;
// Reads the newest entries of the MCP audit log as stored, newest first, away from the GUI thread, and hands them to
// `done` on the GUI thread.
using ReadStoredAudit = std::function<void(std::function<void(std::vector<MCPAuditEntry>)> done)>;

// What the application hands to the settings window; every field may be left empty (screenshot fixtures open the
// window without an engine). The pointers do not own: the application keeps these objects for the whole process.
struct SettingsContext {
    // How many of the audit log's newest entries the MCP pane shows.
    static constexpr int auditLimit = 10;

    PostureCoordinator* coordinator = nullptr;
    DayStore* dayStore = nullptr;
    std::optional<std::filesystem::path> eventsDirectory;
    std::optional<std::filesystem::path> daysDirectory;
    std::optional<CalibrationProfile> fixtureProfile;
    std::optional<AccountInfo> fixtureAccount;
    L3NotificationController* l3Controller = nullptr;
    MCPInboxWatcher* mcpInbox = nullptr;
    SessionModel* session = nullptr;
    std::function<void()> onSignIn = [] {};
    std::function<void()> onRecalibrate = [] {};
    std::optional<ContextMismatch> mismatch;
    // The running application, while its engine is on its way: holds an action that needs the engine's parts
    // until they arrive. Empty where no engine ever comes (screenshot fixtures): such actions do without it.
    HoldForEngine holdForEngine;

    // The application worker: day-store calls run there and their results come back on the GUI thread. Without
    // one they run at once on the GUI thread.
    Executor* worker = nullptr;
    // The running application before the engine's hand-over: what the Calibration pane shows until the engine
    // answers for the profile. Empty once the engine is there, and where no profile is ever stored (fixtures).
    ReadStoredProfile readStoredProfile;
    // Likewise the MCP pane's audit list, until the inbox watcher answers for it.
    ReadStoredAudit readStoredAudit;
    // Switches the running analytics hub off, so nothing more is sent this run once the user turns usage
    // analytics off. Empty: only the setting changes.
    std::function<void()> switchAnalyticsOff;
    // The default camera's own name; nothing when there is no camera or it gives no name. Empty: the capture
    // nodes are asked.
    std::function<std::optional<std::string>()> defaultCameraName;
    SettingsDialogs dialogs = SettingsDialogs::modal();
};

}  // namespace ostrel
