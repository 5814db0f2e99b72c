#pragma once
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSystemTrayIcon>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "App/HeldActions.hpp"
#include "DesignSystem/Timer.hpp"
#include "Domain/Settings.hpp"
#include "Engine/EngineUpdate.hpp"
#include "Foundation/Clock.hpp"
#include "MenuBar/MenuBarPresentation.hpp"

class QMenu;
class QWidget;

namespace ostrel {

class AppSettings;
class PostureCoordinator;
// The page the status popover opens on; defined with the popover's views.
enum class PopoverRoute;

// The tray item: the burst glyph tinted by the posture zone with the day's number over it, a context menu of pause,
// resume, recalibration, dashboard, settings and quit, and the popover on a left click. It follows the coordinator's
// newest update and three settings (number kind, icon style, unit) once the composition has attached them; before
// that it shows the neutral look. Without a system tray the item stays hidden and the application runs on.
//
// The popover's and the fixture windows' contents come from factories the composition sets, so this class knows
// nothing of the popover's views; by default they are empty panels of the popover's size. Lives on the GUI thread.
class StatusItemController final : public QObject {
    Q_OBJECT

public:
    // Each opening of the popover makes its content anew.
    using PopoverContent = std::function<QWidget*(QWidget* parent)>;
    using FixtureContent = std::function<QWidget*(QWidget* parent, const EngineUpdate& update, PopoverRoute route)>;
    using FixturePeekContent = std::function<QWidget*(QWidget* parent, const EngineUpdate& update)>;

    struct Callbacks {
        std::function<void()> onRecalibrate;
        std::function<void()> onDashboard;
        std::function<void()> onSettings;
        // Set by the running application: takes every pause choice, with its end reckoned from the moment it was
        // chosen, to the engine once its parts are there, so that one chosen before keeps its place and its time.
        // Empty: a choice goes straight to the coordinator, and does nothing without one.
        std::function<void(EngineAction, PauseEnd)> onPause = {};
    };

    static constexpr int popoverWidthPx = 340;
    static constexpr int popoverHeightPx = 220;
    static constexpr int fixtureHeightPx = 600;
    static constexpr double pause15S = 900;
    static constexpr double pause1hS = 3600;

    // Builds the item in its neutral look and shows it when a tray exists.
    explicit StatusItemController(TimerFactory& timers = QtTimerFactory::shared(),
                                  const Clock& clock = SystemClock::shared(), QObject* parent = nullptr);
    ~StatusItemController() override;

    // Wiring by the composition, then observeLatest().
    void setCallbacks(Callbacks callbacks);
    void setAppSettings(AppSettings* settings);
    void setCoordinator(PostureCoordinator* coordinator);
    void setPopoverContent(PopoverContent content);
    void setFixtureContent(FixtureContent popover, FixturePeekContent peek);

    // Renders the coordinator's newest update now, and again after every change of it or of the three settings
    // (several changes before the re-render are covered by one). Without a coordinator nothing happens.
    void observeLatest();

    // Derives the update's presentation with the settings in force and renders it.
    void apply(const EngineUpdate& update);

    // The spoken label of a presentation, naming the number kind in force; also the item's tooltip.
    std::string accessibilityLabel(const MenuBarPresentation& presentation) const;

    // A tray exists, the icon is shown and the tray (or its status-notifier watcher) has taken it.
    bool isInstalledInMenuBar() const;

    // Fixture screens: apply the update, then show a fixed window at the fixture place with the popover's content for
    // the update (the popover's route, or its live-peek page). The popover variant reports the window's place.
    void showFixturePopover(const EngineUpdate& update, PopoverRoute route);
    void showFixturePeek(const EngineUpdate& update);

    const std::optional<MenuBarPresentation>& lastPresentation() const { return lastPresentation_; }
    QSystemTrayIcon& trayIcon() { return tray_; }
    QMenu& menu() { return *menu_; }
    // The open popover, or null.
    QWidget* popover() const { return popover_; }
    QWidget* fixtureWindow() const { return fixtureWindow_.get(); }

    // What a left click on the icon does: closes the open popover, else opens a fresh one at the icon.
    void togglePopover();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    // The tray icon was replaced (its number, state or style changed).
    void iconChanged();

private:
    MenuNumber numberKind() const;
    IconStyle iconStyle() const;
    WeightUnit settingsUnit() const;
    bool coordinatorPaused() const;

    void render(const MenuBarPresentation& presentation);
    void scheduleRender();
    void renderLatest();
    void rebuildMenu();
    void showFixtureWindow(const PopoverContent& makeContent);

    void pause(EngineAction choice, PauseEnd end);
    void resumeNow();

    TimerFactory& timers_;
    const Clock& clock_;
    QSystemTrayIcon tray_;
    std::unique_ptr<QMenu> menu_;
    std::optional<bool> menuBuiltPaused_;
    QPointer<QWidget> popover_;
    std::optional<Instant> popoverHiddenAt_;
    QRect popoverAnchor_;
    QRect popoverArea_;
    std::unique_ptr<QWidget> fixtureWindow_;
    QPointer<PostureCoordinator> coordinator_;
    QPointer<AppSettings> appSettings_;
    Callbacks callbacks_;
    PopoverContent popoverContent_;
    FixtureContent fixtureContent_;
    FixturePeekContent fixturePeekContent_;
    std::optional<MenuBarPresentation> lastPresentation_;
    // What the icon shows now; the icon is replaced only when this changes.
    std::optional<std::pair<MenuBarPresentation, IconStyle>> iconShown_;
    bool observing_ = false;
    bool renderPending_ = false;
};

}  // namespace ostrel
