#pragma once
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

#include "App/CoalescedStep.hpp"
#include "Domain/Nudge.hpp"
#include "Domain/Settings.hpp"
#include "Engine/EngineUpdate.hpp"

namespace ostrel {

class AppSettings;
class L3NotificationController;
class NudgePanelController;
class PostureCoordinator;

// Where a nudge decision goes: the corner card, the unload flash, the desktop notification (true when it is on its
// way; false when notifications are not authorised).
struct NudgeTargets {
    std::function<void(const NudgeKind&)> showCard;
    std::function<void(double droppedKg)> showFlash;
    std::function<bool(const NudgeKind&, const QString& bodyText)> postNotification;
};

// Acts on one engine update: an l2 decision shows the card, an l3 decision posts the notification and shows the
// card when it cannot be posted; an unload amount then shows the flash (after the card, when both come together).
void routeNudge(const EngineUpdate& update, const NudgeTargets& targets);

// The corner card and the notification controller as nudge targets; a notification that the service later refuses
// shows the card for its kind. The card's four answers go to `recordOutcome`.
NudgeTargets nudgeTargets(NudgePanelController& panel, L3NotificationController& notifications,
                          std::function<void(NudgeOutcome)> recordOutcome);

// Routes every update the coordinator takes, not only the newest one at some later moment: a decision or an unload
// amount is carried by exactly one update, and none may be lost on the way to the screen.
class NudgeRouter final : public QObject {
    Q_OBJECT
public:
    NudgeRouter(PostureCoordinator& coordinator, NudgeTargets targets, QObject* parent = nullptr);

    // Routes the coordinator's newest update now, then every later one as it arrives.
    void start();

private:
    PostureCoordinator& coordinator_;
    NudgeTargets targets_;
};

// The nudge settings as the engine holds them, read from the settings model.
NudgeSettingsSnapshot nudgeSettingsOf(const AppSettings& settings);

// Sends the nudge settings and the quiet hours to the engine, at start and again after every turn of the event loop
// in which one of them changed: several changes in one turn give one push with the newest values.
class NudgeSettingsPush final : public QObject {
    Q_OBJECT
public:
    using Push = std::function<void(NudgeSettingsSnapshot, std::optional<QuietHours>)>;

    NudgeSettingsPush(AppSettings& settings, Push push, QObject* parent = nullptr);

    // Pushes once now and from then on after changes.
    void start();

private:
    void pushNow();

    AppSettings& settings_;
    Push push_;
    CoalescedStep step_{[this] { pushNow(); }};
};

}  // namespace ostrel
