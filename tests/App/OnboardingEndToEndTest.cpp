// One onboarding from the first page to the last over the engine an end-to-end launch composes: the simulated
// frames, presence and runtime, real stores in a temporary folder, the real coordinator. The engine runs on a manual
// executor and a fake clock, so its ten-second hold takes no ten seconds.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <optional>

#include "App/EndToEndInputs.hpp"
#include "CoordinatedPipeline.hpp"
#include "DesignSystem/ManualTimers.hpp"
#include "Engine/Devices/EngineSelection.hpp"
#include "Grab.hpp"
#include "Onboarding/OnboardingModel.hpp"
#include "Onboarding/OnboardingWindowController.hpp"
#include "Settings/AppSettings.hpp"
#include "Settings/SettingsStore.hpp"
#include "Store/CalibrationStore.hpp"

namespace ostrel::test {
namespace {

// The engine an end-to-end launch composes when no model is there: the end-to-end inputs and the runtime chosen
// without a model, over the harness's stores in its temporary folder (the support folder here).
void endToEndParts(PipelineHarness& harness) {
    EndToEndInputs inputs = endToEndInputs(harness.executor, harness.clock);
    harness.camera = std::move(inputs.camera);
    harness.presence = std::move(inputs.presence);
    SelectedRuntime runtime = selectRuntime(std::nullopt, harness.dir.path() / "model-cache", inputs.scenario);
    EXPECT_TRUE(runtime.selection.is<EngineSelection::SimulatedNoModel>());
    harness.modelRuntime = std::move(runtime.runtime);
}

TEST(OnboardingEndToEndTest, FromPrivacyToDoneStoresBothChoicesAndTheBaseline) {
    // An end-to-end launch counts the camera as allowed, so monitoring starts before the onboarding opens.
    CoordinatedPipeline engine(false, endToEndParts);
    const std::filesystem::path calibrationFile = engine.harness.dir.path() / CalibrationStore::fileName;
    const QString settingsPath = QString::fromStdString((engine.harness.dir.path() / "settings.ini").string());
    AppSettings settings(openSettingsFile(settingsPath));

    FakeClock guiClock;
    ManualTimerFactory timers(guiClock);
    int finished = 0;
    int permissionResolved = 0;
    int calibrated = 0;
    OnboardingWindowController controller;
    controller.show(OnboardingStep::privacy, *engine.coordinator, settings,
                    {.onFinished = [&] { ++finished; },
                     .onPermissionResolved = [&] { ++permissionResolved; },
                     .onCalibrated = [&] { ++calibrated; }},
                    // End-to-end runs grant the camera without asking anyone: no consent store, no camera probe.
                    {.timers = &timers,
                     .endToEnd = true});
    const QPointer<QWidget> window = controller.window();
    ASSERT_TRUE(window);

    // Both sides move on together, a tenth of a second at a time: the engine's frames and answers, the GUI
    // thread's queued calls and the onboarding's timers.
    const auto run = [&](double seconds) {
        for (double left = seconds; left > 0; left -= 0.1) {
            engine.harness.executor.advance(0.1);
            QCoreApplication::sendPostedEvents();
            timers.advance(0.1);
        }
    };
    const struct {
        OnboardingStep page;
        double waitS;        // how long the user looks at the page first
        const char* button;  // what they press; none while the page moves on by itself
    } walk[] = {
        {OnboardingStep::privacy, 0, "footer-continue"},
        {OnboardingStep::cameraPermission, 0, "camera-request"},
        {OnboardingStep::units, 0, "unit-lb"},
        {OnboardingStep::units, 0, "footer-continue"},
        {OnboardingStep::frameCheck, 4, "frame-continue"},
        {OnboardingStep::baseline, 12, nullptr},
        {OnboardingStep::tryIt, 1, "slouch-skip"},
        {OnboardingStep::nudgesOptIn, 0, "option-nudges"},
        {OnboardingStep::nudgesOptIn, 0, "footer-continue"},
        {OnboardingStep::done, 0, "done-start"},
    };
    for (const auto& stop : walk) {
        SCOPED_TRACE(std::string(caseName(stop.page)) + " " + (stop.button ? stop.button : "(waits)"));
        ASSERT_TRUE(controller.model());
        ASSERT_EQ(controller.model()->step(), stop.page);
        run(stop.waitS);
        if (!stop.button) continue;
        auto* button = findNamed<QAbstractButton>(*window, QString::fromLatin1(stop.button));
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(button->isEnabled());
        button->click();
    }

    EXPECT_EQ(controller.window(), nullptr);
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(calibrated, 1);
    EXPECT_EQ(permissionResolved, 1);
    EXPECT_EQ(settings.unit(), WeightUnit::lb);
    EXPECT_TRUE(settings.nudgesEnabled());
    const auto stored = openSettingsFile(settingsPath);
    EXPECT_EQ(stored->value("ostrel.unit").toString(), "lb");
    EXPECT_EQ(stored->value("ostrel.nudgesOptIn").toString(), "true");
    ASSERT_TRUE(std::filesystem::is_regular_file(calibrationFile));
    const auto profile = CalibrationStore(calibrationFile).load();
    ASSERT_TRUE(profile.has_value());
    EXPECT_EQ(profile->source, BaselineSource::explicit_);
}

}  // namespace
}  // namespace ostrel::test
