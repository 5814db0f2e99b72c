#pragma once
#include <QObject>
#include <QPointer>
#include <QWidget>

namespace ostrel {

class SessionModel;

// Owns the sign-in window. (Placeholder: an empty window of the sign-in window's size.)
class SignInWindowController : public QObject {
    Q_OBJECT
public:
    static constexpr int widthPx = 420;
    static constexpr int heightPx = 560;

    explicit SignInWindowController(QObject* parent = nullptr);

    QWidget* window() const { return window_; }

    // Shows a new sign-in window, or the create-account form when `creating`.
    void show(SessionModel& session, bool creating = false, bool fixtureAnchor = false);

private:
    QPointer<QWidget> window_;
};

}  // namespace ostrel
