/*
 * Shows one canned screen of the application in the real controllers and, when the PNG variable
 * names a folder, writes it as images and exits. runFixture looks the name up, calls
 * showFixtureScreen, and queues grabAndExit to run one turn of the event loop later.
 * showFixtureScreen dispatches on the screen's variant to the status item, the nudge panel or a
 * window controller, and the models it builds hang on the keeper. fixtureImages picks the tray
 * icon or the largest visible top-level window. writeFixtureImages encodes each image as PNG and
 * writes it, stopping at the first failure.
 */
#include "App/FixtureDisplay.hpp"

#include <fmt/format.h>
#include <QApplication>
#include <QBuffer>
#include <QWidget>

#include "Account/SessionModel.hpp"
#include "Account/SignInWindowController.hpp"
#include "App/LaunchMode.hpp"
#include "Dashboard/DashboardWindowController.hpp"
#include "Foundation/Calendar.hpp"
#include "Foundation/Clock.hpp"
#include "Foundation/Diagnose.hpp"
#include "Foundation/Result.hpp"
#include "MenuBar/StatusItemController.hpp"
#include "MenuBar/TrayPlacement.hpp"
#include "Nudge/NudgePanelController.hpp"
#include "Onboarding/OnboardingModel.hpp"
#include "Onboarding/OnboardingWindowController.hpp"
#include "Onboarding/TeachingCardWindow.hpp"
#include "Popover/PopoverRootView.hpp"
#include "Settings/AppSettings.hpp"
#include "Settings/SettingsStore.hpp"
#include "Settings/SettingsView/SettingsWindowController.hpp"

namespace ostrel {

namespace {

// The tray icon sizes the status item's fixture writes.
constexpr int trayImageSizesPx[] = {22, 48};

// The popover's view tree for a canned update: no peek preview, callbacks that do nothing, no hint.
QWidget* popoverRoot(QWidget* parent, const EngineUpdate& update, PopoverRoute route) {
    return new PopoverRootView({.update = update, .initialRoute = route}, parent);
}

void showSettings(const FixtureScreen::Settings& screen, FixtureHosts& hosts) {
    // A settings model of its own, over the real settings: its changes are stored like any other.
    auto* settings = new AppSettings(openApplicationSettings(), &hosts.keeper);
    // Only flags that are true are pushed; a false flag leaves whatever the stored setting already
    // holds.
    if (screen.launchAtLogin) settings->setLaunchAtLogin(true);
    if (screen.nudgesEnabled) settings->setNudgesEnabled(true);
    if (screen.notifyMeOptIn) settings->setNotifyMeOptIn(true);
    SettingsContext context;
    context.fixtureProfile = screen.profile;
    context.fixtureAccount = screen.account;
    // The same screen on every machine: no camera is asked for its name.
    context.defaultCameraName = [] { return std::optional<std::string>(); };
    hosts.settingsWindow.show(*settings, screen.tab, std::move(context), true);
}

void showOnboarding(const FixtureScreen::Onboarding& screen, FixtureHosts& hosts) {
    auto model = std::make_unique<OnboardingModel>(screen.entry);
    // Each flag and fixture value is passed on only when it tests true; otherwise the model keeps
    // its own state.
    if (screen.permissionDenied) model->setPermissionDenied(true);
    if (screen.cameraMissing) model->setFixtureCameraMissing(true);
    if (screen.kg) model->setFixtureKg(screen.kg);
    if (screen.tiltDeg) model->setFixtureTilt(screen.tiltDeg);
    // A settings model of its own, as for the settings screens: the footer's choices are stored like any other.
    auto* settings = new AppSettings(openApplicationSettings(), &hosts.keeper);
    QWidget* window = OnboardingWindowController::openWindow(std::move(model), *settings, true);
    // A top-level window has no owner; it goes with the keeper.
    QObject::connect(&hosts.keeper, &QObject::destroyed, [window = QPointer<QWidget>(window)] { delete window; });
    hosts.fixtureOnboardingWindow = window;
    // Reports the window's placement as an OSTREL_FIXTURE line.
    diagnose("OSTREL_FIXTURE", fixtureWindowText(window->geometry()));
}

// The visible top-level window of the fixture (menus and tooltips aside); the largest when there are several.
QWidget* shownWindow() {
    QWidget* found = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        const Qt::WindowType type = widget->windowType();
        // Hidden widgets, popups and tooltips are skipped; every other window type competes by
        // area.
        if (!widget->isVisible() || type == Qt::Popup || type == Qt::ToolTip) continue;
        const auto area = [](const QWidget* w) { return w->width() * w->height(); };
        // Only a strictly larger area replaces the current pick, so a tie keeps the earlier
        // widget; an 800x600 window (480000) beats a 640x480 one (307200).
        if (!found || area(widget) > area(found)) found = widget;
    }
    return found;
}

void grabAndExit(const std::filesystem::path& folder, const std::string& name, StatusItemController& statusItem) {
    const auto images = fixtureImages(name, statusItem);
    // When there is nothing to grab, the run exits with 1 before the folder is made.
    if (images.empty()) {
        diagnose("OSTREL_FIXTURE", "nothing to grab for " + name);
        QCoreApplication::exit(1);
        return;
    }
    const FileResult written = writeFixtureImages(folder, images);
    if (!written.ok()) diagnose("OSTREL_FIXTURE", written.error().message);
    // The exit code is 0 only when every image was written; a write failure is reported first.
    QCoreApplication::exit(written.ok() ? 0 : 1);
}

}  // namespace

void runFixture(std::string_view name, FixtureHosts hosts) {
    // The screen is built for the current time and the system calendar.
    const std::optional<FixtureScreen> screen =
        fixtureScreen(name, SystemClock::shared().now(), SystemCalendar::shared());
    const Environment env = processEnvironment();
    const auto pngFolder = env.find(fixturePngVariable);
    if (!screen) {
        // An unknown name leaves the bare status item; a screenshot run has nothing to wait for.
        if (pngFolder != env.end()) {
            diagnose("OSTREL_FIXTURE", "unknown fixture " + quotedText(name));
            // The exit is queued so that it runs inside the event loop; QCoreApplication::exit
            // called before the loop starts would not end it.
            QMetaObject::invokeMethod(
                qApp, [] { QCoreApplication::exit(1); }, Qt::QueuedConnection);
        }
        return;
    }
    showFixtureScreen(*screen, hosts);
    // An empty PNG variable counts as unset: the screen stays up and the run goes on.
    if (pngFolder == env.end() || pngFolder->second.empty()) return;
    QMetaObject::invokeMethod(
        qApp,
        [folder = std::filesystem::path(pngFolder->second), name = std::string(name), &statusItem = hosts.statusItem] {
            grabAndExit(folder, name, statusItem);
        },
        Qt::QueuedConnection);
}

void showFixtureScreen(const FixtureScreen& screen, FixtureHosts hosts) {
    // The status item gets two view builders: popoverRoot itself, which takes the route, and a
    // wrapper that always opens the peek route.
    hosts.statusItem.setFixtureContent(popoverRoot, [](QWidget* parent, const EngineUpdate& update) {
        return popoverRoot(parent, update, PopoverRoute::peek);
    });
    // std::visit with overloaded calls the lambda for the variant's current alternative; an
    // alternative without a matching lambda fails to compile.
    std::visit(overloaded{
                   [&](const FixtureScreen::MenuBar& s) { hosts.statusItem.apply(s.update); },
                   [&](const FixtureScreen::Popover& s) { hosts.statusItem.showFixturePopover(s.update, s.route); },
                   [&](const FixtureScreen::Peek& s) { hosts.statusItem.showFixturePeek(s.update); },
                   [&](const FixtureScreen::UnloadFlash& s) { hosts.nudgePanel.showFlash(s.droppedKg, true); },
                   [&](const FixtureScreen::NudgeCard& s) { hosts.nudgePanel.show(s.kind, true, s.hovered); },
                   [&](const FixtureScreen::TeachingCard&) {
                       // The window is held in the hosts' unique_ptr so it outlives this call;
                       // showing another such fixture replaces it and deletes the previous one.
                       hosts.teachingCardFixture = std::make_unique<TeachingCardWindow>();
                       hosts.teachingCardFixture->show(true);
                   },
                   [&](const FixtureScreen::Dashboard& s) {
                       hosts.dashboardFixture = std::make_unique<DashboardWindowController>();
                       hosts.dashboardFixture->show(s.update, s.yesterday, s.streak, true, s.now);
                   },
                   [&](const FixtureScreen::SignIn& s) {
                       // Owned by the keeper, as the settings and onboarding models are.
                       auto* session = new SessionModel(nullptr, &hosts.keeper);
                       hosts.signInWindow.show(*session, s.creating, true);
                   },
                   [&](const FixtureScreen::Settings& s) { showSettings(s, hosts); },
                   [&](const FixtureScreen::Onboarding& s) { showOnboarding(s, hosts); },
               },
               screen.value);
}

std::vector<std::pair<std::string, QImage>> fixtureImages(std::string_view name, StatusItemController& statusItem) {
    std::vector<std::pair<std::string, QImage>> images;
    // The status item's fixture writes the tray icon at each listed size with pixel ratio 1.0, as
    // menubar-watch-22.png and menubar-watch-48.png, whatever window is shown.
    if (name == "menubar-watch") {
        for (int sizePx : trayImageSizesPx)
            images.emplace_back(fmt::format("{}-{}.png", name, sizePx),
                                statusItem.trayIcon().icon().pixmap(QSize(sizePx, sizePx), 1.0).toImage());
        return images;
    }
    // Any other name grabs the largest visible window as "<name>.png", or yields nothing when none
    // is shown.
    if (QWidget* window = shownWindow()) images.emplace_back(std::string(name) + ".png", window->grab().toImage());
    return images;
}

FileResult writeFixtureImages(const std::filesystem::path& folder,
                              const std::vector<std::pair<std::string, QImage>>& images) {
    FileSystem& files = FileSystem::real();
    // The folder is made first; if that fails, its failure is returned before any image is
    // encoded.
    if (const FileResult made = files.createDirectories(folder); !made.ok()) return made;
    for (const auto& [fileName, image] : images) {
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        // An encoding failure is returned as EINVAL naming the file; images already written stay
        // in place.
        if (!image.save(&buffer, "PNG")) return failure(FileError{EINVAL, "cannot encode " + fileName + " as PNG"});
        const FileResult written =
            files.writeAtomically(folder / fileName, std::string_view(png.constData(), png.size()));
        // The first failed write ends the loop, so later images are not written.
        if (!written.ok()) return written;
    }
    return Unit{};
}

}  // namespace ostrel
