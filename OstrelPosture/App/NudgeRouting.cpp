/*
 * Carries the engine's nudge decisions to the screen and the user's nudge settings back to the
 * engine. NudgeRouter follows the coordinator and passes each update to routeNudge, which picks
 * the card, the notification or the flash through the functions nudgeTargets builds over the panel
 * and the notification controller. NudgeSettingsPush joins six settings signals into one coalesced
 * step, so the engine gets a snapshot with the quiet hours at start and after changes.
 */
#include "App/NudgeRouting.hpp"

#include <QPointer>

#include "App/PostureCoordinator.hpp"
#include "Nudge/L2BannerView.hpp"
#include "Nudge/L3NotificationController.hpp"
#include "Nudge/NudgePanelController.hpp"
#include "Settings/AppSettings.hpp"

namespace ostrel {

void routeNudge(const EngineUpdate& update, const NudgeTargets& targets) {
    if (update.nudge) {
        // Only the L2 and L3 alternatives of the decision act; any other leaves the nudge unshown.
        if (const auto* l2 = std::get_if<NudgeDecision::L2>(&update.nudge->value)) {
            targets.showCard(l2->kind);
        } else if (const auto* l3 = std::get_if<NudgeDecision::L3>(&update.nudge->value)) {
            const QString body = QString::fromStdString(bodyTextForNotification(l3->kind));
            // A post that returns false shows the card of the same kind at once.
            if (!targets.postNotification(l3->kind, body)) targets.showCard(l3->kind);
        }
    }
    // The flash does not depend on the decision, so one update can show a card and then a flash.
    if (update.unloadedKg) targets.showFlash(*update.unloadedKg);
}

NudgeTargets nudgeTargets(NudgePanelController& panel, L3NotificationController& notifications,
                          std::function<void(NudgeOutcome)> recordOutcome) {
    // The answers carry nothing of the decision, so the same four serve every card; installing them before each
    // card also covers an l3 card when no l2 card came first.
    auto showCard = [panel = QPointer<NudgePanelController>(&panel), recordOutcome](const NudgeKind& kind) {
        // The QPointer turns null once the panel is destroyed, and the request is then dropped.
        if (!panel) return;
        panel->onNotNow = [recordOutcome] { recordOutcome(NudgeOutcome::notNow); };
        panel->onFalseAlarm = [recordOutcome] { recordOutcome(NudgeOutcome::falseAlarm); };
        panel->onClosed = [recordOutcome] { recordOutcome(NudgeOutcome::closed); };
        panel->onIgnored = [recordOutcome] { recordOutcome(NudgeOutcome::ignored); };
        panel->show(kind, false, false);
    };
    // A later refusal by the notification service goes through the same showCard, so its card gets
    // the answers too.
    notifications.onPostFailed = showCard;
    return {.showCard = showCard,
            .showFlash =
                [panel = QPointer<NudgePanelController>(&panel)](double droppedKg) {
                    if (panel) panel->showFlash(droppedKg, false);
                },
            .postNotification = [notifications = QPointer<L3NotificationController>(&notifications)](
                                    const NudgeKind& kind,
                                    const QString& body) { return notifications && notifications->post(kind, body); }};
}

NudgeRouter::NudgeRouter(PostureCoordinator& coordinator, NudgeTargets targets, QObject* parent)
    : QObject(parent), coordinator_(coordinator), targets_(std::move(targets)) {}

void NudgeRouter::start() {
    // The coordinator emits once per update it takes, on the GUI thread; a direct connection reads that very update.
    connect(&coordinator_, &PostureCoordinator::latestChanged, this,
            [this] { routeNudge(coordinator_.latest(), targets_); });
    // Also routes the update already held at start, so one taken before the connection is not
    // lost.
    routeNudge(coordinator_.latest(), targets_);
}

NudgeSettingsSnapshot nudgeSettingsOf(const AppSettings& settings) {
    return {.enabled = settings.nudgesEnabled(),
            .style = settings.nudgeStyle(),
            .cooldownMinutes = settings.cooldownMinutes(),
            .l3Enabled = settings.l3Enabled(),
            .teachingShown = settings.teachingCardShown()};
}

NudgeSettingsPush::NudgeSettingsPush(AppSettings& settings, Push push, QObject* parent)
    : QObject(parent), settings_(settings), push_(std::move(push)) {}

void NudgeSettingsPush::start() {
    // The quiet hours are not part of the snapshot but are pushed beside it, so their change
    // triggers the same step.
    for (auto signal :
         {&AppSettings::nudgesEnabledChanged, &AppSettings::nudgeStyleChanged, &AppSettings::cooldownMinutesChanged,
          &AppSettings::l3EnabledChanged, &AppSettings::teachingCardShownChanged, &AppSettings::quietHoursChanged})
        connect(&settings_, signal, &step_, &CoalescedStep::trigger);
    // The first push is made directly, not through the coalesced step.
    pushNow();
}

void NudgeSettingsPush::pushNow() {
    // Settings are read at push time, so a coalesced push carries the newest values of every
    // change in that turn.
    push_(nudgeSettingsOf(settings_), settings_.quietHours());
}

}  // namespace ostrel
