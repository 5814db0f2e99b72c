#pragma once
#include <QGuiApplication>
#include <QString>
#include <QtGlobal>
#include <mutex>
#include <string>
#include <vector>

namespace ostrel::test {

// Records every Qt warning, critical and fatal message while it lives, and hands every message on to the handler
// it replaced, which comes back when the trap goes. In normal use a Qt warning on standard error is a fault.
//
// The offscreen platform that the tests run on lacks a few window operations (raise, keyboard grab, size hints)
// and says so on every popup; the desktop's platform has them, so those lines are not ours and are not recorded.
class QtWarningTrap {
public:
    // One at a time: the handler it installs finds it through a static.
    QtWarningTrap() {
        active_ = this;
        previous_ = qInstallMessageHandler(&QtWarningTrap::handle);
    }
    ~QtWarningTrap() {
        qInstallMessageHandler(previous_);
        active_ = nullptr;
    }
    QtWarningTrap(const QtWarningTrap&) = delete;
    QtWarningTrap& operator=(const QtWarningTrap&) = delete;

    std::vector<std::string> warnings() const {
        std::lock_guard lock(mutex_);
        return warnings_;
    }

private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message) {
        QtWarningTrap* trap = active_;
        if (type == QtWarningMsg || type == QtCriticalMsg || type == QtFatalMsg) {
            const bool offscreenGap = QGuiApplication::platformName() == QStringLiteral("offscreen") &&
                                      message.startsWith(QStringLiteral("This plugin does not support"));
            if (!offscreenGap) {
                std::lock_guard lock(trap->mutex_);
                trap->warnings_.push_back(message.toStdString());
            }
        }
        if (trap->previous_) trap->previous_(type, context, message);
    }

    static inline QtWarningTrap* active_ = nullptr;
    QtMessageHandler previous_ = nullptr;
    mutable std::mutex mutex_;
    std::vector<std::string> warnings_;
};

}  // namespace ostrel::test
