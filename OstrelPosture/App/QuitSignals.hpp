#pragma once
#include <QObject>
#include <memory>

class QSocketNotifier;

namespace ostrel {

// Turns SIGTERM, SIGINT and SIGHUP (logout, `kill`, Ctrl-C) into an ordinary quit of the event loop, so the
// application's quit path runs and the day is saved. The handler only writes one byte into a pipe; the GUI thread
// reads it through a socket notifier and calls QCoreApplication::quit().
//
// One per process, made after the application object and kept while the event loop runs; destroying it restores
// the default actions.
class QuitSignals final : public QObject {
    Q_OBJECT
public:
    explicit QuitSignals(QObject* parent = nullptr);
    ~QuitSignals() override;

    // False when the pipe or a handler could not be set up; the signals then keep their default action.
    bool installed() const { return installed_; }

private:
    void drain();

    std::unique_ptr<QSocketNotifier> notifier_;
    bool installed_ = false;
};

}  // namespace ostrel
