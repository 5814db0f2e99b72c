#include "DesignSystem/HeldWithoutFocus.hpp"

#include <QString>
#include <QtGlobal>
#include <atomic>
#include <cstdio>

namespace ostrel {
namespace {

std::atomic<int> windowsHeld{0};
std::atomic<QtMessageHandler> nextHandler{nullptr};

// Qt's own words as it turns down the relay to a window that takes no keyboard.
bool refusesKeyboardToHeldWindow(QtMsgType type, const QString& message) {
    return type == QtWarningMsg && message.startsWith(QStringLiteral("requestActivate() called for ")) &&
           message.endsWith(QStringLiteral("which has Qt::WindowDoesNotAcceptFocus set."));
}

void passOn(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (windowsHeld.load() > 0 && refusesKeyboardToHeldWindow(type, message)) return;
    if (const QtMessageHandler next = nextHandler.load()) {
        next(type, context, message);
        return;
    }
    std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
}

}  // namespace

HeldWithoutFocus::HeldWithoutFocus() {
    // Installed once, at the first window held, in front of whatever handles messages then.
    static const bool installed = [] {
        nextHandler.store(qInstallMessageHandler(&passOn));
        return true;
    }();
    (void)installed;
    ++windowsHeld;
}

HeldWithoutFocus::~HeldWithoutFocus() {
    --windowsHeld;
}

}  // namespace ostrel
