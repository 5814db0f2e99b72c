/*
 * Renders every onboarding page as a still picture, with fixed load and tilt readings and no
 * engine, over settings stored in a temporary file. Each case builds a model at its step, sets the
 * permission-denied and missing-camera flags, shows a view and grabs it. It then checks the
 * picture's size, the canvas colour and the footer hairline, and writes it under the case's name.
 */
#include <gtest/gtest.h>

#include <QApplication>

#include "DesignSystem/OstColor.hpp"
#include "Grab.hpp"
#include "Onboarding/OnboardingModel.hpp"
#include "Onboarding/OnboardingView.hpp"
#include "Settings/AppSettings.hpp"
#include "Settings/SettingsStore.hpp"
#include "TempDir.hpp"

namespace ostrel {
namespace {

// The gallery's pages: no engine, fixture values where a page shows readings.
TEST(OnboardingScreenTest, Pages) {
    struct Case {
        const char* name;
        OnboardingStep step;
        bool denied = false;
        bool noCamera = false;
    };
    // The two extra variants set the flags positionally, with denied first and noCamera second.
    const Case cases[] = {
        {"ob-1", OnboardingStep::privacy},
        {"ob-2", OnboardingStep::cameraPermission},
        {"ob-2-denied", OnboardingStep::cameraPermission, true},
        {"ob-3", OnboardingStep::units},
        {"ob-4", OnboardingStep::frameCheck},
        {"ob-4-nocamera", OnboardingStep::frameCheck, false, true},
        {"ob-5", OnboardingStep::baseline},
        {"ob-6", OnboardingStep::tryIt},
        {"ob-7", OnboardingStep::nudgesOptIn},
        {"ob-8", OnboardingStep::done},
    };
    test::TempDir dir;
    AppSettings settings(openSettingsFile(QString::fromStdString((dir.path() / "settings.ini").string())));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OnboardingModel model(c.step, {.unit = WeightUnit::kg});
        model.setPermissionDenied(c.denied);
        model.setFixtureCameraMissing(c.noCamera);
        model.setFixtureKg(15.0);
        model.setFixtureTilt(23);
        OnboardingView view(model, settings);
        view.show();
        // Runs the pending layout and show events so the grab sees the laid-out page.
        QApplication::processEvents();
        const QImage image = test::grabWidget(view);
        EXPECT_EQ(image.size(), QSize(620, 540));
        // The canvas colour at the top corner, and the footer's hairline above the footer.
        EXPECT_TRUE(test::colourNear(test::pixelAt(image, 3, 3), OstColor::sand25));
        // The footer's top edge in view coordinates is the row where the hairline is expected.
        const int hairlineY = view.footer()->mapTo(&view, QPoint(0, 0)).y();
        EXPECT_TRUE(test::colourNear(test::pixelAt(image, 300, hairlineY), OstColor::sand150));
        test::writeScreen(image, c.name);
    }
}

}  // namespace
}  // namespace ostrel
