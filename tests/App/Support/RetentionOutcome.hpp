#pragma once
// What came of a launch's deletion of old days, as the launch says it when asked to (OSTREL_DEBUG_RETENTION): the
// deletion waits for the settings to settle, well after the rest of the start-up.
#include <string>

#include "AppProcess.hpp"
#include "WaitUntil.hpp"

namespace ostrel::test {

// The start of the line that says it.
inline constexpr const char* retentionOutcome = "OSTREL_RETENTION: ";

// Asks the launch to say it; before start().
inline void watchRetention(AppProcess& app) {
    app.env.insert("OSTREL_DEBUG_RETENTION", "1");
}

// Ten minutes and a few seconds: a launch that much later on the wall clock than one that read a keep period finds it
// held long enough to delete by it.
inline constexpr int tenMinutesOnS = 600 + 5;

// Runs the launch as a test copy whose wall clock is `laterS` seconds ahead of the system's; before start().
inline void launchLater(AppProcess& app, int laterS) {
    if (laterS == 0) return;
    app.env.insert("OSTREL_TEST", "1");
    app.env.insert("OSTREL_CLOCK_SHIFT_S", QString::number(laterS));
}

// Waits until the started launch has said it; false if it ended first or never did.
inline bool waitForRetention(AppProcess& app) {
    const auto said = [&] { return app.standardError().find(retentionOutcome) != std::string::npos; };
    waitUntil([&] { return said() || app.process.state() == QProcess::NotRunning; }, 60000);
    return said();
}

}  // namespace ostrel::test
