/*
 * Builds one sign-in window per request: a new SignInView inside a card host, given window flags
 * and a fixed size, then placed, presented and recorded as the newest open window. The form's done
 * callback finds its own window through a shared QPointer filled in once the window exists, so it
 * closes only that window, and nothing once that window is gone.
 */
#include "Account/SignInWindowController.hpp"

#include <QGuiApplication>
#include <QLayout>
#include <QPointer>
#include <QScreen>
#include <memory>

#include "Account/SignInView.hpp"
#include "DesignSystem/CardHostingView.hpp"
#include "DesignSystem/WindowPresentation.hpp"

namespace ostrel {

SignInWindowController::SignInWindowController(QObject* parent) : QObject(parent) {}

void SignInWindowController::show(SessionModel& session, bool creating, bool fixtureAnchor) {
    // Each window's form closes that window, also when a newer one was shown since.
    auto own = std::make_shared<QPointer<QWidget>>();
    auto done = [own] {
        if (QWidget* window = own->data()) window->close();
    };
    auto* window = new CardHostingView(new SignInView(session, std::move(done), creating));
    *own = window;
    window->setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                           (fixtureAnchor ? Qt::WindowStaysOnTopHint : Qt::WindowFlags()));
    window->setAttribute(Qt::WA_DeleteOnClose);
    closeOnEscape(*window);
    // The window is the form's size: 420 x 560, taller when the form's texts need it.
    window->layout()->setSizeConstraint(QLayout::SetFixedSize);

    QScreen* screen = QGuiApplication::primaryScreen();
    if (fixtureAnchor) {
        // With no primary screen the empty QRect has left and top 0, so the window goes to 200,
        // 140.
        const QRect area = screen ? screen->geometry() : QRect();
        window->move(area.left() + fixtureLeftPx, area.top() + fixtureTopPx);
    } else if (screen) {
        const QRect area = screen->availableGeometry();
        // Centres by the nominal 420 x 560 (offset 210, 280), so a taller form sits lower than
        // centre.
        window->move(area.center() - QPoint(widthPx / 2, heightPx / 2));
    }
    presentWindow(*window);
    open_.add(*window);
}

}  // namespace ostrel
