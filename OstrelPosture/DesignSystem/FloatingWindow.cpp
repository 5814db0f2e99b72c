#include "DesignSystem/FloatingWindow.hpp"

#include <QEvent>
#include <QGuiApplication>
#include <QPainterPath>
#include <QRegion>
#include <QWidget>
#include <cstdlib>
#include <string>
#include <xcb/xcb.h>

#include "DesignSystem/Shapes.hpp"
#include "DesignSystem/XServer.hpp"

namespace ostrel {
namespace {

std::optional<bool>& compositesOverride() {
    static std::optional<bool> value;
    return value;
}

// A compositing manager owns the selection "_NET_WM_CM_S<n>" of each X screen it composites.
bool x11Composites(xcb_connection_t& connection) {
    const int screens = xcb_setup_roots_length(xcb_get_setup(&connection));
    for (int screen = 0; screen < screens; ++screen) {
        const xcb_atom_t selection = xAtom(connection, "_NET_WM_CM_S" + std::to_string(screen), true);
        if (selection == XCB_ATOM_NONE) continue;  // never interned: no manager ever claimed it
        xcb_get_selection_owner_reply_t* owner =
            xcb_get_selection_owner_reply(&connection, xcb_get_selection_owner(&connection, selection), nullptr);
        if (!owner) continue;
        const bool owned = owner->owner != XCB_WINDOW_NONE;
        std::free(owner);
        if (owned) return true;
    }
    return false;
}

// Keeps the window's mask on its card's shape through every resize.
class CardShape final : public QObject {
public:
    CardShape(QWidget& window, double cornerRadiusPx) : QObject(&window), cornerRadiusPx_(cornerRadiusPx) {
        window.installEventFilter(this);
        apply(window);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Resize) apply(static_cast<QWidget&>(*watched));
        return false;
    }

private:
    void apply(QWidget& window) const {
        const QPainterPath shape = continuousRoundedPath(QRectF(window.rect()), cornerRadiusPx_);
        window.setMask(QRegion(shape.toFillPolygon().toPolygon()));
    }

    double cornerRadiusPx_;
};

// Frameless, above normal windows, a tool window that never takes the keyboard focus.
void setFloatingKind(QWidget& window) {
    window.setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus |
                          Qt::NoDropShadowWindowHint);
    window.setAttribute(Qt::WA_ShowWithoutActivating);
    window.setFocusPolicy(Qt::NoFocus);
}

}  // namespace

void makeCardWindow(QWidget& window, double cornerRadiusPx) {
    setFloatingKind(window);
    if (desktopComposites()) {
        window.setAttribute(Qt::WA_TranslucentBackground);
    } else {
        // Opaque: the card fills the window, and the mask takes the corners away.
        new CardShape(window, cornerRadiusPx);
    }
}

bool desktopComposites() {
    if (compositesOverride()) return *compositesOverride();
    if (xcb_connection_t* connection = xConnection()) return x11Composites(*connection);
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

void overrideDesktopComposites(std::optional<bool> composites) {
    compositesOverride() = composites;
}

}  // namespace ostrel
