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

// The pipe's ends; -1 while no handler is installed. Only the handler and this file touch them.
int pipeRead = -1;
int pipeWrite = -1;

extern "C" void onQuitSignal(int) {
    noteQuitRequested();
    const int saved = errno;
    const char byte = 1;
    // A full pipe already holds a quit request; nothing more is needed.
    [[maybe_unused]] const ssize_t written = ::write(pipeWrite, &byte, 1);
    errno = saved;
}

}  // namespace

QuitSignals::QuitSignals(QObject* parent) : QObject(parent) {
    if (pipeWrite >= 0) return;  // one per process
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) {
        diagnose("OSTREL", "quit signals: no pipe");
        return;
    }
    pipeRead = ends[0];
    pipeWrite = ends[1];
    notifier_ = std::make_unique<QSocketNotifier>(pipeRead, QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, &QuitSignals::drain);
    struct sigaction action {};
    action.sa_handler = onQuitSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    installed_ = true;
    for (int signal : quitSignals) installed_ = ::sigaction(signal, &action, nullptr) == 0 && installed_;
}

QuitSignals::~QuitSignals() {
    if (!notifier_) return;
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (int signal : quitSignals) ::sigaction(signal, &action, nullptr);
    notifier_.reset();
    ::close(pipeRead);
    ::close(pipeWrite);
    pipeRead = pipeWrite = -1;
}

void QuitSignals::drain() {
    char bytes[16];
    while (::read(pipeRead, bytes, sizeof bytes) > 0) {
    }
    QCoreApplication::quit();
}

}  // namespace ostrel
