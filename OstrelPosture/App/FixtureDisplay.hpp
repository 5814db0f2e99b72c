#pragma once
#include <QImage>
#include <QObject>
#include <QPointer>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "App/FixtureScreens.hpp"
#include "Foundation/Files.hpp"

class QWidget;

namespace ostrel {

class DashboardWindowController;
class NudgePanelController;
class SettingsWindowController;
class SignInWindowController;
class StatusItemController;
class TeachingCardWindow;

// Where a fixture run shows its screen: the delegate's status item, nudge panel and window controllers, and its
// fixture members, which keep what a fixture makes for itself open for the rest of the run.
struct FixtureHosts {
    StatusItemController& statusItem;
    NudgePanelController& nudgePanel;
    SettingsWindowController& settingsWindow;
    SignInWindowController& signInWindow;
    std::unique_ptr<DashboardWindowController>& dashboardFixture;
    std::unique_ptr<TeachingCardWindow>& teachingCardFixture;
    QPointer<QWidget>& fixtureOnboardingWindow;
    // Owns the models a fixture builds for itself (settings, session, onboarding); the onboarding window goes with it.
    QObject& keeper;
};

// The developer switch that makes a fixture run write its screen as PNG files into the folder it names, then exit.
inline constexpr std::string_view fixturePngVariable = "OSTREL_FIXTURE_PNG";

// Shows the named fixture screen in the hosts; an unknown or empty name shows nothing. With the PNG switch set, one
// turn of the event loop later the screen is written and the application exits (0 when written, 1 when not).
void runFixture(std::string_view name, FixtureHosts hosts);

// Shows one screen. Popovers, the peek and the onboarding window report their place on standard error.
void showFixtureScreen(const FixtureScreen& screen, FixtureHosts hosts);

// The images a fixture run writes, by file name: the tray icon at 22 and 48 px for the status item's fixture, else
// the visible window (the largest one, should there be several). Empty when nothing is shown.
std::vector<std::pair<std::string, QImage>> fixtureImages(std::string_view name, StatusItemController& statusItem);

// Writes each image as "<folder>/<file name>" (PNG, 0600, replacing a file or link there without following it).
FileResult writeFixtureImages(const std::filesystem::path& folder,
                              const std::vector<std::pair<std::string, QImage>>& images);

}  // namespace ostrel
