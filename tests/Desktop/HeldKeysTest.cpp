// Keys held down in the application's windows on a desktop as users have it (run under scripts/with-desktop
// --window-manager): the X server repeats the held key, openbox gives the keyboard to the window below when the one
// in front closes. Return, Enter, Space and Escape act once for each time they are pressed.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#include "DesignSystem/FocusVisible.hpp"
#include "DesignSystem/HeldKeys.hpp"
#include "Grab.hpp"
#include "HeldKey.hpp"
#include "ManagedWindows.hpp"
#include "WaitUntil.hpp"
#include "WindowRigs.hpp"
#include "XInput.hpp"

namespace ostrel::test {
namespace {

// The repeats of a key held about a second. Qt reports each as a repeat, or as a release and a press, depending on
// how the server's events reach it; the outcome must not.
constexpr int repeatsHeld = 8;

// `window` on the screen with the keyboard, above `others`, as the window manager has them.
bool frontWithKeyboard(const QWidget* window, const std::vector<const QWidget*>& others = {}) {
    if (!window || QApplication::activeWindow() != window || !window->windowHandle() ||
        !window->windowHandle()->isExposed())
        return false;
    std::vector<xcb_window_t> below;
    for (const QWidget* other : others) below.push_back(windowOf(*other));
    return inFrontWithTheKeyboard(windowOf(*window), below);
}

// As the application sets up its keyboard handling at start-up.
void keyboardAsTheApplicationHasIt() {
    FocusVisible::instance();
    HeldKeys::shared();
}

// Return or Space held on Continue of the onboarding's first page: the page turns once, and "Turn on my camera" on
// the next page, which has the keyboard for the key's repeats and its release, is never clicked.
TEST(HeldKeysTest, ReturnOrSpaceHeldOnTheOnboardingsFirstPageTurnsOnePage) {
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "needs an X desktop: scripts/with-desktop";
    keyboardAsTheApplicationHasIt();
    for (const auto& [name, key] : {std::pair{"Return", Qt::Key_Return}, std::pair{"space", Qt::Key_Space}}) {
        SCOPED_TRACE(name);
        Opened<OnboardingWindowRig> onboarding;
        ASSERT_TRUE(waitUntil([&] { return frontWithKeyboard(onboarding.window); }, patienceMs));
        auto* proceed = findNamed<QAbstractButton>(*onboarding.window, QStringLiteral("footer-continue"));
        ASSERT_NE(proceed, nullptr);
        proceed->setFocus();

        int cameraRequests = 0;
        QPointer<QAbstractButton> watched;
        {
            // The camera page's button is watched before any key can reach it.
            HeldKey held(QString::fromLatin1(name), key, [&] {
                auto* request = onboarding.window->findChild<QAbstractButton*>(QStringLiteral("camera-request"));
                if (!request || request == watched) return;
                watched = request;
                QObject::connect(request, &QAbstractButton::clicked, [&cameraRequests] { ++cameraRequests; });
            });
            ASSERT_TRUE(held.awaitPresses(*onboarding.window, 1 + repeatsHeld)) << "the key's repeats never came";
            held.letGo();
        }
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_NE(onboarding.window->findChild<QWidget*>(QStringLiteral("onboarding-page-cameraPermission")), nullptr)
            << "the page did not turn once";
        EXPECT_EQ(cameraRequests, 0) << "the held key turned on the camera";
    }
}

// Escape held in Settings opened over the dashboard: Settings closes, the window manager gives the keyboard to the
// dashboard, and the key's repeats that reach it leave it open.
TEST(HeldKeysTest, EscapeHeldInSettingsOverTheDashboardClosesSettingsAlone) {
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "needs an X desktop: scripts/with-desktop";
    keyboardAsTheApplicationHasIt();
    Opened<DashboardWindowRig> dashboard;
    ASSERT_TRUE(waitUntil([&] { return frontWithKeyboard(dashboard.window); }, patienceMs));
    Opened<AskedSettingsWindowRig> settings;
    ASSERT_TRUE(waitUntil([&] { return frontWithKeyboard(settings.window, {dashboard.window}); }, patienceMs));

    HeldKey held(QStringLiteral("Escape"), Qt::Key_Escape);
    EXPECT_TRUE(held.awaitPresses(*dashboard.window, repeatsHeld)) << "the key's repeats never reached the dashboard";
    held.letGo();
    EXPECT_TRUE(!settings.window || !settings.window->isVisible()) << "Escape did not close Settings";
    EXPECT_TRUE(dashboard.window && dashboard.window->isVisible()) << "the held Escape closed the dashboard too";
}

}  // namespace
}  // namespace ostrel::test
