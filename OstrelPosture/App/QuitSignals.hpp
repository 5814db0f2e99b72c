#pragma once
#include <QObject>
#include <memory>

class QSocketNotifier;

namespace ostrel {

// Makes SIGTERM, SIGINT and SIGHUP (logout, `kill`, Ctrl-C) a request to quit rather than the end of the process where
// it stands: the handler notes the request (quitRequested) and writes one byte into a pipe. First thing in main, so
// that no moment of the launch meets the default action, and kept to the process's last step, so that a second signal
// during the last saves neither ends the process nor drops the change those saves still hold. The steps of the launch
// that take time look at the request; once the event loop runs, QuitSignals turns the pipe's byte into its quit.
// False when the pipe or a handler could not be set up (said on standard error): the signals then keep their default
// action. Once per process; later calls do nothing and answer as the first did.
bool installQuitSignals();

// Turns a quit signal into QCoreApplication::quit() once the event loop runs, a signal that came before it included
// (its byte waits in the pipe). Made once the application object exists, after installQuitSignals.
class QuitSignals final : public QObject {
    Q_OBJECT
public:
    explicit QuitSignals(QObject* parent = nullptr);
    ~QuitSignals() override;

private:
    void drain();

    std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace ostrel
