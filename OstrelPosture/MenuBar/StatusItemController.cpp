/*
 * Drives the tray icon, its context menu and the popover. The constructor builds the menu, hooks
 * tray clicks and shows a neutral icon. observeLatest then links the coordinator's and the
 * settings' change signals to scheduleRender, which folds them into one renderLatest per
 * event-loop turn. render sets the icon and tooltip only when they differ from what is shown. A
 * click toggles a popup anchored at the icon, and eventFilter stamps its hides and re-places it on
 * resize. setCoordinator and setAppSettings must come before observeLatest, which connects nothing
 * without a coordinator and watches settings only when they are set.
 */
#include "MenuBar/StatusItemController.hpp"

#include <fmt/format.h>
#include <QApplication>
#include <QCursor>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QEvent>
#include <QMenu>
#include <QPalette>
#include <QScreen>
#include <QVBoxLayout>
#include <QWidget>

#include "App/PostureCoordinator.hpp"
#include "Copy/Copy.hpp"
#include "DesignSystem/StyledLabel.hpp"
#include "DesignSystem/WindowPresentation.hpp"
#include "Foundation/Diagnose.hpp"
#include "MenuBar/BurstMarkRenderer.hpp"
#include "MenuBar/TrayPlacement.hpp"
#include "Settings/AppSettings.hpp"

namespace ostrel {
namespace {

// A press outside the open popover closes it before the tray reports the click on the icon; a click that arrives
// this soon after the popover hid is that same click and must not open it again.
constexpr double outsideClickWindowS = 0.3;
// bus.call blocks the GUI thread for up to this long while the watcher answers.
constexpr int watcherTimeoutMs = 500;

// Stands in when no content factory is set, sized like the popover so placement still works.
QWidget* emptyPanel(QWidget* parent) {
    auto* panel = new QWidget(parent);
    panel->setFixedSize(StatusItemController::popoverWidthPx, StatusItemController::popoverHeightPx);
    return panel;
}

// Asks the status-notifier watcher on the session bus which items it lists; only for trays that give no geometry.
bool statusNotifierWatcherListsOurItem() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return false;
    QDBusMessage get = QDBusMessage::createMethodCall(
        QStringLiteral("org.kde.StatusNotifierWatcher"), QStringLiteral("/StatusNotifierWatcher"),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << QStringLiteral("org.kde.StatusNotifierWatcher") << QStringLiteral("RegisteredStatusNotifierItems");
    const QDBusMessage reply = bus.call(get, QDBus::Block, watcherTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return false;
    // The property reply wraps the registered item names in a variant, which is unwrapped to a
    // string list.
    const QStringList entries = reply.arguments().first().value<QDBusVariant>().variant().toStringList();
    return watcherEntriesListProcess(entries, QCoreApplication::applicationPid(),
                                     [&bus](const QString& busName) -> std::optional<qint64> {
                                         // Each entry's bus name is mapped to the process that
                                         // owns it through the bus daemon; a name whose owner
                                         // can't be found gives none.
                                         const QDBusReply<uint> owner = bus.interface()->servicePid(busName);
                                         if (!owner.isValid()) return std::nullopt;
                                         return owner.value();
                                     });
}

// Glyph and number of the template style take the desktop's text colour.
QColor templateColour() {
    return QApplication::palette().color(QPalette::WindowText);
}

}  // namespace

StatusItemController::StatusItemController(TimerFactory& timers, const Clock& clock, QObject* parent)
    : QObject(parent), timers_(timers), clock_(clock), menu_(std::make_unique<QMenu>()) {
    menu_->setObjectName(QStringLiteral("statusMenu"));
    // The menu is rebuilt on each opening so its pause or resume items follow the current paused
    // state; the first build below fills it before the tray ever shows it.
    connect(menu_.get(), &QMenu::aboutToShow, this, &StatusItemController::rebuildMenu);
    rebuildMenu();
    tray_.setContextMenu(menu_.get());
    // A StatusNotifier tray reports the click past Qt's modal handling, as it triggers the menu's items.
    connect(&tray_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        // While a modal dialog is open, a click brings that dialog forward and leaves the popover
        // alone.
        if (reason == QSystemTrayIcon::Trigger && !bringModalDialogForward()) togglePopover();
    });
    // The neutral look gives the tray an icon before it is shown.
    render(MenuBarPresentation::neutral());
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        tray_.show();
    } else {
        diagnoseOnce("no-system-tray", "OSTREL", "no system tray — status item hidden");
    }
}

StatusItemController::~StatusItemController() {
    // The popover is a top-level window with no parent, so nothing else deletes it while it is
    // still alive.
    if (popover_) delete popover_.data();
}

void StatusItemController::setCallbacks(Callbacks callbacks) {
    callbacks_ = std::move(callbacks);
}

void StatusItemController::setAppSettings(AppSettings* settings) {
    appSettings_ = settings;
}

void StatusItemController::setCoordinator(PostureCoordinator* coordinator) {
    coordinator_ = coordinator;
}

void StatusItemController::setPopoverContent(PopoverContent content) {
    popoverContent_ = std::move(content);
}

void StatusItemController::setFixtureContent(FixtureContent popover, FixturePeekContent peek) {
    fixtureContent_ = std::move(popover);
    fixturePeekContent_ = std::move(peek);
}

void StatusItemController::observeLatest() {
    if (!coordinator_) return;
    // Repeated calls connect nothing twice, but each one still renders the latest update at once.
    if (!observing_) {
        observing_ = true;
        connect(coordinator_, &PostureCoordinator::latestChanged, this, &StatusItemController::scheduleRender);
        if (appSettings_) {
            connect(appSettings_, &AppSettings::menuBarNumberChanged, this, &StatusItemController::scheduleRender);
            connect(appSettings_, &AppSettings::menuBarIconStyleChanged, this, &StatusItemController::scheduleRender);
            connect(appSettings_, &AppSettings::unitChanged, this, &StatusItemController::scheduleRender);
        }
    }
    renderLatest();
}

void StatusItemController::scheduleRender() {
    // Several signals in one turn, such as a unit and a number change together, give one render.
    if (renderPending_) return;
    renderPending_ = true;
    // The guarded pointer keeps a controller destroyed before the zero-delay timer fires from
    // being touched.
    timers_.singleShot(0, [self = QPointer<StatusItemController>(this)] {
        if (self) self->renderLatest();
    });
}

void StatusItemController::renderLatest() {
    renderPending_ = false;
    if (!coordinator_) return;
    apply(coordinator_->latest());
    // A paused state that changed since the menu was last built rebuilds it now, not only at the
    // next opening.
    if (menuBuiltPaused_ != coordinatorPaused()) rebuildMenu();
}

void StatusItemController::apply(const EngineUpdate& update) {
    // The previous presentation is passed so a live-load display keeps its number through frames
    // with no known load.
    render(MenuBarPresentation::derive(update, numberKind(), settingsUnit(), lastPresentation_));
}

void StatusItemController::render(const MenuBarPresentation& presentation) {
    // This is stored even when the icon stays the same, so the next derive always sees the latest
    // presentation.
    lastPresentation_ = presentation;
    const IconStyle style = iconStyle();
    // Rendering every size of the icon happens only when the presentation or the style changed; an
    // identical update emits no iconChanged.
    if (!iconShown_ || iconShown_->first != presentation || iconShown_->second != style) {
        tray_.setIcon(BurstMarkRenderer::icon(presentation, style, templateColour()));
        iconShown_ = std::pair{presentation, style};
        emit iconChanged();
    }
    const QString label = QString::fromStdString(accessibilityLabel(presentation));
    // The tooltip carries the spoken label and is set only when its text changes.
    if (tray_.toolTip() != label) tray_.setToolTip(label);
}

std::string StatusItemController::accessibilityLabel(const MenuBarPresentation& presentation) const {
    return ostrel::accessibilityLabel(presentation, numberKind());
}

MenuNumber StatusItemController::numberKind() const {
    // Without settings, the item shows fatigue, in colour, with the locale's unit.
    return appSettings_ ? appSettings_->menuBarNumber() : MenuNumber::fatigue;
}

IconStyle StatusItemController::iconStyle() const {
    return appSettings_ ? appSettings_->menuBarIconStyle() : IconStyle::color;
}

WeightUnit StatusItemController::settingsUnit() const {
    return appSettings_ ? appSettings_->unit() : weightUnitFromLocale();
}

bool StatusItemController::isInstalledInMenuBar() const {
    // The bus query is passed uncalled, leaving trayIconInstalled to decide whether the blocking
    // call is made at all.
    return trayIconInstalled(QSystemTrayIcon::isSystemTrayAvailable(), tray_.isVisible(), tray_.geometry(),
                             screenGeometries(), statusNotifierWatcherListsOurItem);
}

bool StatusItemController::coordinatorPaused() const {
    return coordinator_ && coordinator_->latest().runState.is<RunState::Paused>();
}

void StatusItemController::rebuildMenu() {
    const bool paused = coordinatorPaused();
    // Recorded so renderLatest can tell when the menu's pause items are out of date.
    menuBuiltPaused_ = paused;
    QMenu& menu = *menu_;
    // clear drops the old items, and with them their connections, before the new ones are added.
    menu.clear();
    const auto add = [&menu](std::string_view title, auto action) {
        QAction* item = menu.addAction(qstr(title));
        // Connecting with the menu as context ends each slot with the menu.
        QObject::connect(item, &QAction::triggered, &menu, action);
        return item;
    };
    // A StatusNotifier tray triggers the items over D-Bus, also while a modal dialog is open: an item that opens a
    // window then opens none, and the dialog waiting for its answer comes forward instead.
    const auto addWindow = [this, &add](std::string_view title, std::function<void()> Callbacks::*open) {
        return add(title, [this, open] {
            if (!bringModalDialogForward() && callbacks_.*open) (callbacks_.*open)();
        });
    };
    if (paused) {
        add(Copy::pausedResumeNow, [this] { resumeNow(); });
    } else {
        const auto pauseFor = [this](EngineAction choice, double seconds) {
            // The end is taken from the clock when the item is chosen, not when the menu was
            // built: the 15-minute item ends pause15S seconds after that moment.
            pause(choice, PauseEnd{PauseEnd::At{addSeconds(clock_.now(), seconds)}});
        };
        add(Copy::menuPause15m, [pauseFor] { pauseFor(EngineAction::pause15, pause15S); });
        add(Copy::menuPause1h, [pauseFor] { pauseFor(EngineAction::pause1h, pause1hS); });
        add(Copy::menuPauseTomorrow,
            [this] { pause(EngineAction::pauseTomorrow, PauseEnd{PauseEnd::UntilTomorrow{}}); });
    }
    menu.addSeparator();
    addWindow(Copy::recalibrate, &Callbacks::onRecalibrate);
    QAction* relief = menu.addAction(qstr(fmt::format("{}  {}", Copy::menuRelief, Copy::proSoonBadge)));
    // Relief is listed with its badge but disabled, so it can't be chosen.
    relief->setEnabled(false);
    menu.addSeparator();
    addWindow(Copy::menuDashboard, &Callbacks::onDashboard);
    addWindow(Copy::menuSettings, &Callbacks::onSettings)->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
    menu.addSeparator();
    // QKeySequence::Quit stands for the platform's own quit key.
    add(Copy::menuQuit, [] { QCoreApplication::quit(); })->setShortcut(QKeySequence::Quit);
}

void StatusItemController::pause(EngineAction choice, PauseEnd end) {
    // When an onPause callback is set, it alone gets the choice and the end, and the coordinator
    // is not called here.
    if (callbacks_.onPause) {
        callbacks_.onPause(choice, end);
    } else if (coordinator_) {
        coordinator_->pause(end);
    }
}

void StatusItemController::resumeNow() {
    if (coordinator_) coordinator_->resume();
}

void StatusItemController::togglePopover() {
    if (popover_ && popover_->isVisible()) {
        popover_->close();
        // close() sends a Hide event that stamps popoverHiddenAt_; clearing it lets the next click
        // open the popover at once.
        popoverHiddenAt_.reset();
        return;
    }
    // For example, a press outside hides the popover at t and the tray reports that click at t +
    // 0.1 s: it is swallowed. A click at t + 0.5 s opens the popover again.
    if (popoverHiddenAt_ && secondsBetween(*popoverHiddenAt_, clock_.now()) < outsideClickWindowS) {
        popoverHiddenAt_.reset();
        return;
    }
    // A popup that a press elsewhere hid was not closed, so it was not deleted either: the fresh one replaces it.
    if (popover_) popover_->deleteLater();
    // A parentless popup, so it has its own window and is placed in screen coordinates.
    auto* popup = new QWidget(nullptr, Qt::Popup | Qt::FramelessWindowHint);
    popup->setObjectName(QStringLiteral("statusPopover"));
    // Closing deletes it, which is why a popover hidden by a press outside must be deleted above
    // instead.
    popup->setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(popup);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The popup is always as large as its content asks, so a new page or face re-fits it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(popoverContent_ ? popoverContent_(popup) : emptyPanel(popup));
    popup->adjustSize();

    const QRect iconRect = tray_.geometry();
    // Trays that report no geometry give an empty rectangle; the cursor position, as a 1×1
    // rectangle, stands in as the anchor.
    popoverAnchor_ = iconRect.isEmpty() ? QRect(QCursor::pos(), QSize(1, 1)) : iconRect;
    const QScreen* screen = QGuiApplication::screenAt(popoverAnchor_.center());
    if (!screen) screen = QGuiApplication::primaryScreen();
    // Without any screen, the area is just the popup's own size at the anchor, so it stays where
    // it was anchored.
    popoverArea_ = screen ? screen->availableGeometry() : QRect(popoverAnchor_.topLeft(), popup->size());
    popup->move(popupOrigin(popoverAnchor_, popup->size(), popoverArea_));
    // The filter is installed before show so the first Hide and Resize events are seen.
    popup->installEventFilter(this);
    popover_ = popup;
    popup->show();
}

bool StatusItemController::eventFilter(QObject* watched, QEvent* event) {
    // Every hide is stamped, including one caused by a press outside, which togglePopover then
    // uses to swallow the tray's echo of that press.
    if (watched == popover_ && event->type() == QEvent::Hide) popoverHiddenAt_ = clock_.now();
    // A re-fitted popup stays at its anchor and on the screen.
    if (watched == popover_ && event->type() == QEvent::Resize) {
        popover_->move(popupOrigin(popoverAnchor_, popover_->size(), popoverArea_));
    }
    // Events are only watched here, never consumed.
    return QObject::eventFilter(watched, event);
}

void StatusItemController::showFixturePopover(const EngineUpdate& update, PopoverRoute route) {
    apply(update);
    showFixtureWindow(
        [&](QWidget* parent) { return fixtureContent_ ? fixtureContent_(parent, update, route) : emptyPanel(parent); });
    // The fixture window's geometry is written to diagnostics after it is shown.
    diagnose("OSTREL_FIXTURE", fixtureWindowText(fixtureWindow_->geometry()));
}

void StatusItemController::showFixturePeek(const EngineUpdate& update) {
    apply(update);
    showFixtureWindow([&](QWidget* parent) {
        return fixturePeekContent_ ? fixturePeekContent_(parent, update) : emptyPanel(parent);
    });
}

void StatusItemController::showFixtureWindow(const PopoverContent& makeContent) {
    // A frameless tool window that stays on top and doesn't take focus.
    auto window = std::make_unique<QWidget>(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    window->setObjectName(QStringLiteral("fixtureWindow"));
    window->setAttribute(Qt::WA_ShowWithoutActivating);
    QPalette palette = window->palette();
    palette.setColor(QPalette::Window, Qt::white);
    window->setPalette(palette);
    window->setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Content that can grow fills the height; content of a fixed height sits at the top.
    layout->addWidget(makeContent(window.get()), 1);
    layout->addStretch(0);
    window->setGeometry(fixtureWindowGeometry(QSize(popoverWidthPx, fixtureHeightPx), screenGeometries()));
    window->show();
    window->raise();
    // Moving the new window in destroys any earlier fixture window.
    fixtureWindow_ = std::move(window);
}

}  // namespace ostrel
