#pragma once
#include <QMargins>
#include <QWidget>

namespace ostrel {

// The content view of the dashboard, onboarding, recalibration guide, settings and sign-in windows: it carries one
// root view over its whole area, with no inset on any edge (no room kept for a title bar or margins).
class CardHostingView : public QWidget {
    Q_OBJECT
public:
    // Takes ownership of `rootView`.
    explicit CardHostingView(QWidget* rootView, QWidget* parent = nullptr);

    QWidget* rootView() const { return rootView_; }

    // Always zero on all four edges.
    QMargins safeAreaInsets() const { return {}; }

private:
    QWidget* rootView_;
};

}  // namespace ostrel
