#include <stdlib.h>
#include <unistd.h>

#include <cstdio>

#include <fmt/format.h>
#include <QApplication>
#include <string_view>

#include "Analytics/CrashCapture.hpp"
#include "App/AppDelegate.hpp"
#include "App/BundleInfo.hpp"
#include "App/DataFolderLock.hpp"
#include "App/FixtureScreens.hpp"
#include "App/LaunchMode.hpp"
#include "App/QuitSignals.hpp"
#include "App/SingleInstance.hpp"
#include "DesignSystem/AnswerGuard.hpp"
#include "DesignSystem/FocusVisible.hpp"
#include "DesignSystem/HeldKeys.hpp"
#include "DesignSystem/Resources.hpp"
#include "Engine/Devices/RuntimeBuild.hpp"
#include "Foundation/Diagnose.hpp"
#include "Foundation/QuitRequest.hpp"
#include "MCPShared/SupportFolder.hpp"
#include "Settings/SettingsFile.hpp"
#include "Settings/WriterCopies.hpp"

namespace {

// The launch and the run up to the settings' last saves; the process's status.
int run(int argc, char** argv) {
    // First in the launch, on the thread that becomes the GUI thread: a crash from here on leaves a report for
    // the next launch. Without a support folder nothing is captured, and the composition says why it stops.
    if (const auto support = ostrel::resolveSupportFolder()) {
        ostrel::installCrashCapture(*support / "diagnostics", ostrel::BundleInfo::version());
        // Before any save of the settings: the copies kept for other processes' writes are remembered there.
        ostrel::rememberWriterCopiesIn(*support);
    }

    if (ostrel::prefersX11(ostrel::processEnvironment())) ::setenv("QT_QPA_PLATFORM", "xcb", 1);

    // Each step of the launch that takes time is followed by a look at the quit asked for meanwhile: a launch that is
    // to end, ends before anything is shown or stored.
    QApplication app(argc, argv);
    if (ostrel::quitRequested()) return 0;
    QGuiApplication::setApplicationDisplayName(QString::fromUtf8(ostrel::BundleInfo::displayName));
    QApplication::setQuitOnLastWindowClosed(false);
    ostrel::registerApplicationFonts();
    if (ostrel::quitRequested()) return 0;
    // Keyboard use is followed from the first key on, in every window, whether it shows focus rings or not.
    ostrel::FocusVisible::instance();
    // A held Return, Enter, Space or Escape is one press in every window, from the first key on.
    ostrel::HeldKeys::shared();

    // One copy per user. Every copy tries the lock, so an exempt copy that starts first still serves re-opens;
    // only a copy without a diagnostic switch or test-runner variable yields to the one holding it.
    const ostrel::Environment env = ostrel::processEnvironment();
    if (const auto guardS = ostrel::lengthenedAnswerGuardS(env, ostrel::AnswerTiming::defaultGuardS))
        ostrel::AnswerTiming::process().guardS = *guardS;
    std::optional<ostrel::SingleInstance> instance;
    std::optional<pid_t> runningCopy;
    if (const auto folder = ostrel::singleInstanceFolder(ostrel::lookupIn(env))) {
        instance.emplace(*folder, ostrel::BundleInfo::identifier());
        if (instance->claim() == ostrel::SingleInstance::Claim::heldElsewhere &&
            !ostrel::liftsSingleInstanceRule(env)) {
            runningCopy = instance->activateRunningCopy();
            if (ostrel::quitRequested()) return 0;
            // The holder runs but does not answer (its socket gone, its listen failed): a second engine over the
            // same folder would write the same day files, snapshot and inbox.
            if (!runningCopy) {
                ostrel::writeUnreachableLine(instance->lockPath());
                return 1;
            }
        }
    }
    const ostrel::LaunchPath path = ostrel::chooseLaunchPath(env, runningCopy.has_value());
    if (path == ostrel::LaunchPath::yieldToRunningCopy) {
        // Before any status item exists: the running copy re-opens, this one leaves no trace.
        ostrel::writeYieldLine(*runningCopy);
        return 0;
    }
    // One engine per data folder as well: copies that found different runtime folders never see each other's
    // single-instance lock. The pointer is set exactly while this process holds the folder's lock: a lock that
    // cannot be made is said, and the launch goes on without it unless it requires it.
    std::unique_ptr<ostrel::ProcessLock> dataFolderLock;
    if (const ostrel::DataFolderLockNeed need = ostrel::dataFolderLockNeed(env, path);
        need != ostrel::DataFolderLockNeed::none) {
        // Without a support folder the composition says why it stops, before it empties or writes anything.
        if (const auto support = ostrel::resolveSupportFolder(ostrel::lookupIn(env))) {
            ostrel::DataFolderHold hold = ostrel::holdDataFolder(*support, need);
            if (hold.refused) return 1;
            dataFolderLock = std::move(hold.lock);
        }
    }
    if (ostrel::quitRequested()) return 0;

    int status = 0;
    {
        ostrel::AppDelegate delegate;
        delegate.setHoldsDataFolderLock(dataFolderLock != nullptr);
        // Quitting, by the session's logout, a signal or the menu, goes one way: the engine saves the day. A signal
        // that came since the last look above ends the event loop as soon as it runs.
        const ostrel::QuitSignals quitSignals;
        QObject::connect(&app, &QCoreApplication::aboutToQuit, &delegate,
                         &ostrel::AppDelegate::applicationWillTerminate);
        if (instance)
            QObject::connect(&*instance, &ostrel::SingleInstance::activateRequested, &delegate,
                             &ostrel::AppDelegate::reopen);
        // The launch handler runs once the event loop does.
        QMetaObject::invokeMethod(
            &delegate, [&delegate, path] { delegate.applicationDidFinishLaunching(path); }, Qt::QueuedConnection);
        status = QApplication::exec();
    }
    // The application's ending, once the delegate and its windows, whose last changes it saves, are gone and while
    // everything a save uses still stands: the settings saves still waiting get their last try.
    ostrel::finishSettingsAtExit();
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    // First of all: from here to the process's last step a quit signal asks for the quit instead of ending the process
    // where it stands.
    ostrel::installQuitSignals();

    // For the screenshot script: the names OSTREL_FIXTURE accepts, one a line.
    if (argc == 2 && std::string_view(argv[1]) == "--fixture-names") {
        for (std::string_view name : ostrel::fixtureNames()) fmt::print("{}\n", name);
        return 0;
    }

    const int status = run(argc, argv);
    // A model's build the quit did not wait for may still run: the process ends under it, without the exit's handlers
    // and the destructors of static objects, which the build may still use. What it leaves half made in the model cache
    // is removed at the cache's next opening.
    if (ostrel::RuntimeBuild::anyRunning()) {
        ostrel::diagnose("OSTREL", "quit while the posture model was loading — the next launch loads it again");
        std::fflush(nullptr);
        ::_exit(status);
    }
    return status;
}
