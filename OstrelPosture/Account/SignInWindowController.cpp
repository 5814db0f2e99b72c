#include "Account/SignInWindowController.hpp"

#include <QGuiApplication>
#include <QScreen>

#include "Account/SignInView.hpp"
#include "DesignSystem/CardHostingView.hpp"

namespace ostrel {

SignInWindowController::SignInWindowController(QObject* parent) : QObject(parent) {}

void SignInWindowController::show(SessionModel& session, bool creating, bool fixtureAnchor) {
    auto done = [controller = QPointer<SignInWindowController>(this)] {
        if (!controller || !controller->window_) return;
        controller->window_->close();
        controller->window_ = nullptr;
    };
    auto* window = new CardHostingView(new SignInView(session, std::move(done), creating));
    window->setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                           (fixtureAnchor ? Qt::WindowStaysOnTopHint : Qt::WindowFlags()));
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setFixedSize(widthPx, heightPx);

    QScreen* screen = QGuiApplication::primaryScreen();
    if (fixtureAnchor) {
        const QRect area = screen ? screen->geometry() : QRect();
        window->move(area.left() + fixtureLeftPx, area.top() + fixtureTopPx);
    } else if (screen) {
        const QRect area = screen->availableGeometry();
        window->move(area.center() - QPoint(widthPx / 2, heightPx / 2));
    }
    window->show();
    window->raise();
    window->activateWindow();
    window_ = window;
}

}  // namespace ostrel
