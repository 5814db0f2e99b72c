/*
 * Builds, places and shows a bare top-level window of fixed size that deletes itself when closed,
 * either at a fixed offset from the first screen or centred on the primary screen's available
 * area.
 */
#include "App/PlaceholderWindow.hpp"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace ostrel {

QWidget* showPlaceholderWindow(const QString& title, QSize size, bool fixtureAnchor) {
    auto* window = new QWidget(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowTitle(title);
    window->setFixedSize(size);
    const QList<QScreen*> screens = QGuiApplication::screens();
    if (fixtureAnchor) {
        // With no screen listed, the offset counts from (0, 0), so the window lands at (200, 140).
        const QPoint top = screens.isEmpty() ? QPoint() : screens.first()->geometry().topLeft();
        window->move(top + QPoint(200, 140));
    } else if (QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame(QPoint(), size);
        frame.moveCenter(screen->availableGeometry().center());
        window->move(frame.topLeft());
    }
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}

}  // namespace ostrel
