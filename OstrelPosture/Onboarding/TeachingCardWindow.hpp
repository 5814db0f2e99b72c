#pragma once
#include <QObject>

namespace ostrel {

// Owns the one-time teaching card, created without a window. (Placeholder: shows nothing yet.)
class TeachingCardWindow : public QObject {
    Q_OBJECT
public:
    explicit TeachingCardWindow(QObject* parent = nullptr);

    void show(bool fixtureAnchor = false);
};

}  // namespace ostrel
