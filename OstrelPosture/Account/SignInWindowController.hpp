#pragma once
#include <QObject>
#include <QWidget>

#include "DesignSystem/OpenWindows.hpp"

namespace ostrel {

class SessionModel;

// Shows the sign-in window: a new, decorated, fixed-size window per request, freed when it closes or with the
// controller. The controller only remembers the newest one; a window shown before stays open, and its form still
// closes it (and only it).
class SignInWindowController : public QObject {
    Q_OBJECT
public:
    static constexpr int widthPx = 420;
    static constexpr int heightPx = 560;
    // Screenshot placement: this far from the left and from the top of the first screen.
    static constexpr int fixtureLeftPx = 200;
    static constexpr int fixtureTopPx = 140;

    explicit SignInWindowController(QObject* parent = nullptr);

    // The newest window, while it is open.
    QWidget* window() const { return open_.newest(); }

    // Shows a new sign-in window, or the create-account form when `creating`.
    void show(SessionModel& session, bool creating = false, bool fixtureAnchor = false);

    // Frees every open window now, before the session they sign in goes.
    void freeOpenWindows() { open_.freeAll(); }

private:
    OpenWindows open_;
};

}  // namespace ostrel
