#include <stdlib.h>

#include <QApplication>

#include "App/BundleInfo.hpp"
#include "App/LaunchMode.hpp"
#include "App/Resources.hpp"
#include "App/SingleInstance.hpp"

int main(int argc, char** argv) {
    if (ostrel::prefersX11(ostrel::processEnvironment())) ::setenv("QT_QPA_PLATFORM", "xcb", 1);

    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    ostrel::registerApplicationFonts();

    // One copy per user. Every copy tries the lock, so an exempt copy that starts first still serves re-opens;
    // only a copy without a diagnostic switch or test-runner variable yields to the one holding it.
    const ostrel::Environment env = ostrel::processEnvironment();
    std::optional<ostrel::SingleInstance> instance;
    std::optional<pid_t> runningCopy;
    if (const auto folder = ostrel::singleInstanceFolder(ostrel::lookupIn(env))) {
        instance.emplace(*folder, ostrel::BundleInfo::identifier());
        if (instance->claim() == ostrel::SingleInstance::Claim::heldElsewhere &&
            !ostrel::liftsSingleInstanceRule(env)) {
            runningCopy = instance->activateRunningCopy();
        }
    }
    const ostrel::LaunchPath path = ostrel::chooseLaunchPath(env, runningCopy.has_value());
    if (path == ostrel::LaunchPath::yieldToRunningCopy) {
        // Before any status item exists: the running copy re-opens, this one leaves no trace.
        ostrel::writeYieldLine(*runningCopy);
        return 0;
    }

    // ---- The application delegate takes over here: it creates the status item, then follows `path` (camera
    // probe, fixture screen, or composition with the optional smoke check) and answers the holder's
    // activateRequested() with a re-open. Until it exists the program runs with nothing on screen.

    return QApplication::exec();
}
