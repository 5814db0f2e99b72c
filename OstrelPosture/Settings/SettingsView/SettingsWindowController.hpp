#pragma once
#include <QObject>
#include <QPointer>
#include <QWidget>

#include "Settings/SettingsView/SettingsContext.hpp"
#include "Settings/SettingsView/SettingsTab.hpp"

namespace ostrel {

class AppSettings;

// Owns the settings window. (Placeholder: an empty window of the settings window's size and title.)
class SettingsWindowController : public QObject {
    Q_OBJECT
public:
    static constexpr int widthPx = 720;
    static constexpr int heightPx = 470;

    explicit SettingsWindowController(QObject* parent = nullptr);

    QWidget* window() const { return window_; }

    // Builds a new settings window on every call, on `tab`, centred unless placed for a screenshot; activates it
    // and keeps it as `window()`.
    void show(AppSettings& settings, SettingsTab tab, SettingsContext context, bool fixtureAnchor = false);

private:
    QPointer<QWidget> window_;
};

}  // namespace ostrel
