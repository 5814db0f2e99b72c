#pragma once
#include <filesystem>
#include <functional>
#include <optional>

#include "Domain/Account.hpp"
#include "Domain/Calibration.hpp"

namespace ostrel {

class PostureCoordinator;
class DayStore;
class L3NotificationController;
class MCPInboxWatcher;
class SessionModel;

// What the application hands to the settings window. The pointers do not own: the application keeps these objects
// for the whole process.
struct SettingsContext {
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
};

}  // namespace ostrel
