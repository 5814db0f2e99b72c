// The composition's presenters over the real window controllers.
#include "App/WindowPresenters.hpp"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>
#include <functional>
#include <vector>

#include "Account/SessionModel.hpp"
#include "Account/SignInWindowController.hpp"
#include "Calibration/CalibrationGuideWindowController.hpp"
#include "CoordinatedPipeline.hpp"
#include "Dashboard/DashboardWindowController.hpp"
#include "Onboarding/OnboardingWindowController.hpp"
#include "Popover/PeekPreviewController.hpp"
#include "PreviewFrames.hpp"
#include "Settings/SettingsView/SettingsWindowController.hpp"
#include "SettingsRig.hpp"

namespace ostrel {
namespace {

struct PresenterRig {
    test::CoordinatedPipeline engine;
    PreviewFeed feed;
    bool cameraUsable = true;
    // The lambda reads cameraUsable each time it is called rather than copying it, so a test that
    // changes the flag after the rig is built still changes what the shared preview controller is
    // told about the camera.
    PeekPreviewController shared{&feed, [this] { return cameraUsable; }};
    // The presenters' preview getter hands out this pointer, so setting it to null lets a test
    // play the case where no shared picture has been composed yet, while shared itself stays
    // alive.
    PeekPreviewController* composed = &shared;
    SettingsWindowController settings;
    DashboardWindowController dashboard;
    CalibrationGuideWindowController guide;
    SignInWindowController signIn;
    OnboardingWindowController onboarding;
    // Members are built in declaration order, so the controllers above already exist when
    // windowPresenters takes references to them; moving this member above them would hand it
    // references to unbuilt objects.
    WindowRouter::Presenters presenters = windowPresenters({.settings = settings,
                                                            .dashboard = dashboard,
                                                            .guide = guide,
                                                            .signIn = signIn,
                                                            .onboarding = onboarding,
                                                            .preview = [this] { return composed; }});

    // The guide is shown with an empty completion, and the event loop is run once so work the
    // guide queues is done before the test reads its model.
    void openGuide() {
        presenters.showGuide(*engine.coordinator, [] {});
        QApplication::processEvents();
    }
    // Closing the guide's window and running the events that close posts lets that work finish
    // while the controllers and the feed are still alive, before the members are torn down.
    ~PresenterRig() {
        if (QWidget* window = guide.window()) window->close();
        QApplication::processEvents();
    }
};

// The guide must get its own running session on the rig's feed, as opposed to no picture or a
// session on some other feed.
TEST(WindowPresentersTest, TheGuideShowsTheSharedCameraPicture) {
    PresenterRig rig;
    rig.openGuide();
    ASSERT_NE(rig.guide.model(), nullptr);
    const std::shared_ptr<PreviewSession>& session = rig.guide.model()->previewSession();
    ASSERT_TRUE(session);
    EXPECT_EQ(session->feed(), &rig.feed);
    EXPECT_TRUE(session->running());
    // The guide keeps a picture of its own: the popover's session is not taken over.
    EXPECT_EQ(rig.shared.session(), nullptr);
}

// Each case breaks one of the two conditions the guide needs for a picture: a shared preview
// composed and a usable camera. Either one missing must leave the guide without a session.
TEST(WindowPresentersTest, TheGuideFollowsTheSharedCameraRule) {
    struct Case {
        const char* name;
        bool composed;
        bool usable;
    };
    for (const Case& c : {Case{"camera not usable", true, false}, Case{"no shared picture yet", false, true}}) {
        SCOPED_TRACE(c.name);
        // A fresh rig for each case, so state left by one case cannot carry into the next.
        PresenterRig rig;
        rig.cameraUsable = c.usable;
        if (!c.composed) rig.composed = nullptr;
        rig.openGuide();
        ASSERT_NE(rig.guide.model(), nullptr);
        EXPECT_EQ(rig.guide.model()->previewSession(), nullptr);
    }
}

// The controllers that let several windows be open at once free those still open when they go, so no window
// outlives its owner unowned.
TEST(WindowPresentersTest, WindowsStillOpenGoWithTheirController) {
    // Each opener shows one controller twice with different arguments and keeps a guarded pointer
    // to the window after each show; the controller is local, so it is destroyed when the opener
    // returns.
    const std::function<std::vector<QPointer<QWidget>>()> openTwice[] = {
        [] {
            test::SettingsRig rig;
            SettingsWindowController settings;
            std::vector<QPointer<QWidget>> shown;
            for (SettingsTab tab : {SettingsTab::general, SettingsTab::privacy}) {
                settings.show(rig.settings, tab, rig.context);
                shown.emplace_back(settings.window());
            }
            return shown;
        },
        [] {
            SessionModel session;
            SignInWindowController signIn;
            std::vector<QPointer<QWidget>> shown;
            for (bool creating : {false, true}) {
                signIn.show(session, creating);
                shown.emplace_back(signIn.window());
            }
            return shown;
        },
    };
    for (const auto& open : openTwice) {
        const std::vector<QPointer<QWidget>> shown = open();
        ASSERT_EQ(shown.size(), 2u);
        // Windows freed through deferred deletion only go when DeferredDelete events are sent, so
        // these are sent before checking; both pointers null shows the earlier window was freed as
        // well as the latest.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(shown[0].isNull());
        EXPECT_TRUE(shown[1].isNull());
        // Deleting through a null pointer does nothing, so this frees only a window that survived,
        // keeping it from spilling into the next opener's checks.
        for (const QPointer<QWidget>& window : shown) delete window.data();
    }
}

}  // namespace
}  // namespace ostrel
