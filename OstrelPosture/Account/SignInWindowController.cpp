#include "Account/SignInWindowController.hpp"

#include "App/PlaceholderWindow.hpp"

namespace ostrel {

SignInWindowController::SignInWindowController(QObject* parent) : QObject(parent) {}

void SignInWindowController::show(SessionModel&, bool, bool fixtureAnchor) {
    window_ = showPlaceholderWindow(QStringLiteral("Ostrel Posture"), QSize(widthPx, heightPx), fixtureAnchor);
}

}  // namespace ostrel
