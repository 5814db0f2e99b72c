#include "App/QuitSignals.hpp"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <array>
#include <cerrno>

#include "Foundation/Diagnose.hpp"
#include "Foundation/QuitRequest.hpp"

namespace ostrel {

namespace {

constexpr std::array quitSignals{SIGTERM, SIGINT, SIGHUP};

// The pipe's ends, -1 until installQuitSignals made them; they stay open to the process's end, as the handlers stay.
// Plain integers: nothing is done with them as the process ends.
int pipeRead = -1;
int pipeWrite = -1;
// Whether the first call installed every handler.
bool installed = false;

extern "C" void onQuitSignal(int) {
    noteQuitRequested();
    const int saved = errno;
    const char byte = 1;
    // A full pipe already holds a quit request; nothing more is needed.
    [[maybe_unused]] const ssize_t written = ::write(pipeWrite, &byte, 1);
    errno = saved;
}

}  // namespace

bool installQuitSignals() {
    if (pipeWrite >= 0) return installed;
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) {
        diagnose("OSTREL", "quit signals: no pipe");
        return false;
    }
    pipeRead = ends[0];
    pipeWrite = ends[1];
    struct sigaction action {};
    action.sa_handler = onQuitSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    installed = true;
    for (int signal : quitSignals) installed = ::sigaction(signal, &action, nullptr) == 0 && installed;
    if (!installed) diagnose("OSTREL", "quit signals: a handler could not be installed");
    return installed;
}

QuitSignals::QuitSignals(QObject* parent) : QObject(parent) {
    if (pipeRead < 0) return;
    notifier_ = std::make_unique<QSocketNotifier>(pipeRead, QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, &QuitSignals::drain);
}

// The handlers stay: a signal from here on is noted, and its byte waits in the pipe unread.
QuitSignals::~QuitSignals() = default;

void QuitSignals::drain() {
    char bytes[16];
    while (::read(pipeRead, bytes, sizeof bytes) > 0) {
    }
    QCoreApplication::quit();
}

}  // namespace ostrel
