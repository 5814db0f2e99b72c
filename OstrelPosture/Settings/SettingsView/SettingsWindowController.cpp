/*
 * Opens each settings window as a new CardHostingView around a new SettingsView, then sets its
 * flags, size and position and focuses its current tab before presenting it and adding it to the
 * open-window list. attach walks the windows that list reports as live and passes the newer
 * context to the SettingsView inside each one.
 */
#include "Settings/SettingsView/SettingsWindowController.hpp"

#include <QAbstractButton>
#include <QGuiApplication>
#include <QScreen>

#include "Copy/Copy.hpp"
#include "DesignSystem/CardHostingView.hpp"
#include "DesignSystem/OpenWindows.hpp"
#include "DesignSystem/WindowPresentation.hpp"
#include "Settings/SettingsView/SettingsView.hpp"

namespace ostrel {

SettingsWindowController::SettingsWindowController(QObject* parent) : QObject(parent) {}

void SettingsWindowController::show(AppSettings& settings, SettingsTab tab, SettingsContext context,
                                    bool fixtureAnchor) {
    auto* view = new SettingsView(settings, tab, std::move(context));
    auto* window = new CardHostingView(view);
    window->setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                           (fixtureAnchor ? Qt::WindowStaysOnTopHint : Qt::WindowFlags()));
    // Closing the window deletes it, and the view inside goes with it.
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setObjectName(QStringLiteral("settings-window"));
    closeOnEscape(*window);
    window->setWindowTitle(QString::fromUtf8(Copy::setTitle.data(), static_cast<qsizetype>(Copy::setTitle.size())));
    window->setFixedSize(widthPx, heightPx);
    const QList<QScreen*> screens = QGuiApplication::screens();
    if (fixtureAnchor) {
        // With no screens listed, the offset is taken from the origin, so the window lands at
        // (200, 140).
        const QPoint top = screens.isEmpty() ? QPoint() : screens.first()->geometry().topLeft();
        window->move(top + QPoint(200, 140));
    } else if (QScreen* screen = QGuiApplication::primaryScreen()) {
        // The frame is centred on the available geometry, which leaves out areas the system
        // reserves. The 720 × 470 frame's top-left becomes the move target.
        QRect frame(QPoint(), QSize(widthPx, heightPx));
        frame.moveCenter(screen->availableGeometry().center());
        window->move(frame.topLeft());
    }
    // The window opens with the keyboard on the selected tab, not on the first tab, where Qt would put it.
    if (QAbstractButton* selected = view->tabButton(tab)) selected->setFocus(Qt::OtherFocusReason);
    presentWindow(*window);
    // The window joins the open list only after it is presented, and from then on it is the
    // newest.
    open_.add(*window);
}

void SettingsWindowController::attach(const SettingsContext& newer) {
    for (QWidget* window : open_.live())
        if (auto* view = window->findChild<SettingsView*>()) view->attach(newer);
}

}  // namespace ostrel
